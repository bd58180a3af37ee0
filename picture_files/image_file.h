#pragma once
// Reading and writing pictures as BMP or PNG files, chosen by the file name's extension.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/image.h"

namespace picture_files {

/// A picture read from a file, or the reason it could not be read.
struct ImageFileResult {
  std::optional<core::Image> image;  ///< empty on failure
  std::string error;                 ///< one line for the user when `image` is empty
};

/// The largest width and height read at all: every picture read here is a copy of the game's
/// window (1024 x 559 at most, a capture with the band below the table a little taller) or a
/// table picture of a layout. Larger sides would let a small, well-compressed file cost far more
/// memory than itself: a 4096 x 4096 picture at 16 bits a channel decodes through some 380 MB.
inline constexpr int32_t kMaxPictureSide = 1024;

/// The largest picture a reader takes. A picture beyond it is refused from its header, before
/// its pixels are decoded.
struct PictureLimits {
  int32_t maxWidth = kMaxPictureSide;   ///< pixels, 1 ... kMaxPictureSide
  int32_t maxHeight = kMaxPictureSide;  ///< pixels, 1 ... kMaxPictureSide
};

/// The largest file that can hold a picture within `limits` (16-bit RGBA PNG, stored without
/// compression, with room for other chunks); a larger file is refused without being read.
uint64_t MaxPictureFileBytes(const PictureLimits& limits);

// Paths are UTF-8 texts, on every platform.

/// Decodes the bytes of a BMP or PNG file (any bit depth the decoder knows; alpha is dropped).
/// Everything about the bytes is checked before anything large is allocated: the format and
/// its header, the size against `limits`, and that the file holds the pixels its header
/// promises (a BMP's rows; a PNG's chunks up to its end, compressed data enough for its size).
/// A PNG's compressed data must inflate to exactly the bytes of its pixels: it is inflated no
/// further than that, so no file costs more memory or time than the picture it claims.
/// Refused bytes come back with one line that starts with `name` and never quotes the bytes.
ImageFileResult DecodeImage(const uint8_t* bytes, size_t size, const std::string& name,
                            const PictureLimits& limits = {});

/// Reads a BMP or PNG file with DecodeImage; a file larger than MaxPictureFileBytes is refused
/// unread.
ImageFileResult ReadImageFile(const std::string& path, const PictureLimits& limits = {});

/// Writes `picture` as a 24-bit bottom-up BMP (".bmp") or an RGB PNG (".png"), by the
/// extension of `path` (case-insensitive). Returns an empty string on success, else the reason.
std::string WriteImageFile(const std::string& path, const core::Image& picture);

/// The bytes of `picture` as an RGB PNG file; empty when it cannot be encoded.
std::vector<uint8_t> PngBytes(const core::Image& picture);

/// True when the extension of `path` is one that WriteImageFile knows.
bool IsSupportedImageName(const std::string& path);
/// True when `path` ends in ".png" (any case).
bool IsPngName(const std::string& path);

}  // namespace picture_files
