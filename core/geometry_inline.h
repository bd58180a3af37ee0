#pragma once
// The geometry operations that the shot prediction calls for every ball of every step, defined
// inline for core's own sources (which all build without floating-point contraction and with the
// instruction's square root, see core/CMakeLists.txt); everyone else calls them through
// core/geometry.h.
#include <cmath>

#include "core/rounding.h"
#include "core/table_model.h"

namespace core::inline_geometry {

inline double AngleOf(float dx, float dy) {
  // The quotient and the arctangent are taken in double from the single arguments.
  if (dx > 0) {
    if (dy == 0) return 0;
    if (dy > 0) return std::atan(static_cast<double>(dy) / dx);
    return std::atan(static_cast<double>(dy) / dx) + kTwoPi;
  }
  if (dx < 0) {
    if (dy == 0) return kPi;
    return std::atan(static_cast<double>(dy) / dx) + kPi;
  }
  if (dy > 0) return kHalfPi;
  if (dy < 0) return kThreeHalfPi;
  return 0;
}

inline double ArcSinClamped(double v) {
  if (v >= 1) return kHalfPi;
  if (v <= -1) return -kHalfPi;
  return std::atan(v / std::sqrt(1 - v * v));
}

inline float Distance(float x1, float y1, float x2, float y2) {
  const double dx = static_cast<double>(x1) - x2;
  const double dy = static_cast<double>(y1) - y2;
  return ToSingle(std::sqrt(dx * dx + dy * dy));
}

inline void WrapPositive(double& a) {
  if (!std::isfinite(a)) return;
  // Far-out angles only arise from bad input; whole-turn subtraction would take too long there.
  constexpr double kFarOut = 1024 * kTwoPi;
  if (std::fabs(a) > kFarOut) a = std::fmod(a, kTwoPi);
  while (a >= kTwoPi) a -= kTwoPi;
  while (a < 0) a += kTwoPi;
}

}  // namespace core::inline_geometry
