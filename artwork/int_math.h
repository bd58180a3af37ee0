#pragma once
// Integer helpers of the drawing code: square root, hashing and blending, exact on every platform.
#include <cstdint>

#include "core/image.h"

namespace artwork {

/// floor(sqrt(v)), exact for every 64-bit value.
constexpr uint64_t IntSqrt(uint64_t v) {
  uint64_t result = 0;
  uint64_t bit = uint64_t{1} << 62;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= result + bit) {
      v -= result + bit;
      result = (result >> 1) + bit;
    } else {
      result >>= 1;
    }
    bit >>= 2;
  }
  return result;
}

/// A well-mixed 32-bit hash of two integers: the source of every texture.
constexpr uint32_t Mix(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

constexpr int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

/// Packs three components, each clamped to 0...255, into 0x00BBGGRR.
constexpr uint32_t RgbClamped(int32_t r, int32_t g, int32_t b) {
  return core::Rgb(static_cast<uint32_t>(Clamp255(r)), static_cast<uint32_t>(Clamp255(g)),
                   static_cast<uint32_t>(Clamp255(b)));
}

/// Scales each component by factor / 256, rounding to nearest.
constexpr uint32_t Scale(uint32_t c, int32_t factor) {
  const auto s = [factor](uint32_t v) { return (static_cast<int32_t>(v) * factor + 128) >> 8; };
  return RgbClamped(s(core::RedOf(c)), s(core::GreenOf(c)), s(core::BlueOf(c)));
}

/// `over` laid on `under` with opacity alpha / 256 (0...256), rounding to nearest.
constexpr uint32_t Blend(uint32_t under, uint32_t over, int32_t alpha) {
  const auto mix = [alpha](uint32_t u, uint32_t o) {
    return (static_cast<int32_t>(u) * (256 - alpha) + static_cast<int32_t>(o) * alpha + 128) >> 8;
  };
  return RgbClamped(mix(core::RedOf(under), core::RedOf(over)),
                    mix(core::GreenOf(under), core::GreenOf(over)),
                    mix(core::BlueOf(under), core::BlueOf(over)));
}

}  // namespace artwork
