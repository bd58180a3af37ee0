#pragma once
// Reading and writing pictures as BMP or PNG files, chosen by the file name's extension.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/image.h"

namespace artwork {

/// A picture read from a file, or the reason it could not be read.
struct ImageFileResult {
  std::optional<core::Image> image;  ///< empty on failure
  std::string error;                 ///< one line for the user when `image` is empty
};

// Paths are UTF-8 texts, on every platform.

/// Reads a BMP or PNG file (any bit depth the decoder knows; alpha is dropped).
ImageFileResult ReadImageFile(const std::string& path);

/// Writes `picture` as a 24-bit bottom-up BMP (".bmp") or an RGB PNG (".png"), by the
/// extension of `path` (case-insensitive). Returns an empty string on success, else the reason.
std::string WriteImageFile(const std::string& path, const core::Image& picture);

/// The bytes of `picture` as an RGB PNG file; empty when it cannot be encoded.
std::vector<uint8_t> PngBytes(const core::Image& picture);

/// True when the extension of `path` is one that WriteImageFile knows.
bool IsSupportedImageName(const std::string& path);
/// True when `path` ends in ".png" (any case).
bool IsPngName(const std::string& path);

}  // namespace artwork
