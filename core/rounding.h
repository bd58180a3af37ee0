#pragma once
// The one rounding of the system: to the nearest integer, halves to the even neighbour.
#include <cmath>
#include <cstdint>
#include <optional>

namespace core {

/// Rounds to the nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
/// Not finite in, not finite out.
inline double RoundHalfEven(double v) {
  const double f = std::floor(v);
  const double frac = v - f;  // exact for every finite double
  if (frac > 0.5) return f + 1.0;
  if (frac < 0.5) return f;
  // f is whole, so f / 2 is exact and whole exactly when f is even (cheaper than fmod, which the
  // table's middle, 399.5 in the 800 layout, would call on every pocket test).
  const double half = f * 0.5;
  return half == std::floor(half) ? f : f + 1.0;
}

/// RoundHalfEven into a signed 16-bit integer; empty when not finite or out of range.
inline std::optional<int16_t> RoundToInt16(double v) {
  const double r = RoundHalfEven(v);
  if (!(r >= -32768.0 && r <= 32767.0)) return std::nullopt;
  return static_cast<int16_t>(r);
}

/// RoundHalfEven into a signed 32-bit integer; empty when not finite or out of range.
inline std::optional<int32_t> RoundToInt32(double v) {
  const double r = RoundHalfEven(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::nullopt;
  return static_cast<int32_t>(r);
}

/// RoundHalfEven for pixel coordinates that are in range by construction (table geometry).
/// Out-of-range or non-finite values saturate, so a broken input can never wrap around.
inline int16_t RoundPixel16(double v) {
  const double r = RoundHalfEven(v);
  if (!(r >= -32768.0)) return -32768;  // also NaN
  if (r > 32767.0) return 32767;
  return static_cast<int16_t>(r);
}

/// Rounds a double to single precision, as a value stored in a single-precision field.
inline float ToSingle(double v) { return static_cast<float>(v); }

}  // namespace core
