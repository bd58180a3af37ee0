#pragma once
// A picture held in memory with direct pixel access: captures, reference tables, scenes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {

/// A 24-bit picture, row-major with the top row first. Each pixel is the colour integer
/// 0x00BBGGRR (red in the low byte), as the recognition and the link read colours.
struct Image {
  int32_t width = 0;              ///< pixels
  int32_t height = 0;             ///< pixels
  std::vector<uint32_t> pixels;   ///< width * height colours 0x00BBGGRR

  Image() = default;
  Image(int32_t w, int32_t h, uint32_t fill = 0)
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

  /// The colour at (x, y); the caller keeps (x, y) inside the picture.
  uint32_t At(int32_t x, int32_t y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  uint32_t& At(int32_t x, int32_t y) {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

/// Packs 8-bit components into 0x00BBGGRR.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
constexpr uint32_t RedOf(uint32_t c) { return c & 0xFF; }
constexpr uint32_t GreenOf(uint32_t c) { return (c >> 8) & 0xFF; }
constexpr uint32_t BlueOf(uint32_t c) { return (c >> 16) & 0xFF; }

}  // namespace core
