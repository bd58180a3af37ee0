#include "core/geometry.h"

#include <cmath>
#include <cstdlib>

#include "core/geometry_inline.h"
#include "core/rounding.h"

namespace core {

double AngleOf(float dx, float dy) { return inline_geometry::AngleOf(dx, dy); }

double ArcSinClamped(double v) { return inline_geometry::ArcSinClamped(v); }

float Distance(float x1, float y1, float x2, float y2) {
  return inline_geometry::Distance(x1, y1, x2, y2);
}

namespace {

PointF TopLeft(const TableLayout& layout) {
  return {static_cast<float>(layout.InnerLeft), static_cast<float>(layout.InnerTop)};
}

bool Finite(const PointF& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

PointF CushionPoint(const TableLayout& layout, float x, float y, double a) {
  const PointF fault = TopLeft(layout);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(a)) return fault;
  const double left = layout.InnerLeft, top = layout.InnerTop;
  const double right = layout.InnerRight, bottom = layout.InnerBottom;

  // Step 1: the top or bottom line; a = 0, a = π and angles outside (0, 2π) leave (0, 0).
  // tan(a) is taken once: both steps use the same value, and it is the dearest part.
  const double t = std::tan(a);
  PointF result{0, 0};
  if (kPi < a && a < kTwoPi) {
    if (t == 0) return fault;
    result = {ToSingle(x - (y - top) / t), static_cast<float>(top)};
  } else if (0 < a && a < kPi) {
    if (t == 0) return fault;
    result = {ToSingle(x - (y - bottom) / t), static_cast<float>(bottom)};
  }
  if (!Finite(result)) return fault;
  // Step 2: the horizontal contact lies within the table's width (tested on the stored single).
  if (left <= result.x && result.x <= right) return result;
  // Step 3: the left or right line; exactly π/2 and 3π/2 keep the step-1 point.
  PointF side = result;
  if (kHalfPi < a && a < kThreeHalfPi) {
    side = {static_cast<float>(left), ToSingle(y - (x - left) * t)};
  } else if (a < kHalfPi || a > kThreeHalfPi) {
    side = {static_cast<float>(right), ToSingle(y - (x - right) * t)};
  }
  return Finite(side) ? side : fault;
}

PointF PointAlong(const TableLayout& layout, float x, float y, double a, float d) {
  const PointF p{ToSingle(x + d * std::cos(a)), ToSingle(y + d * std::sin(a))};
  return Finite(p) ? p : TopLeft(layout);
}

double ReboundAngle(const TableLayout& layout, float x, float y, double a) {
  double r = 0;
  if (y == layout.InnerTop || y == layout.InnerBottom) {
    r = kTwoPi - a;
  } else if (x == layout.InnerLeft || x == layout.InnerRight) {
    r = kPi - a;
  }
  WrapPositive(r);
  return r;
}

PointF ExtendBeyond(const TableLayout& layout, float x1, float y1, float x2, float y2) {
  const double d = layout.BallDiameter;
  if (x2 == x1) return {x2, ToSingle(y2 < y1 ? y2 - d : y2 + d)};
  const double g = std::atan((static_cast<double>(y2) - y1) / (static_cast<double>(x2) - x1));
  if (x2 > x1) return {ToSingle(x2 + d * std::cos(g)), ToSingle(y2 + d * std::sin(g))};
  return {ToSingle(x2 - d * std::cos(g)), ToSingle(y2 - d * std::sin(g))};
}

void WrapSigned(double& a) {
  if (a >= kPi) {
    a -= kTwoPi;
  } else if (a <= -kPi) {
    a += kTwoPi;
  }
}

void WrapPositive(double& a) { inline_geometry::WrapPositive(a); }

bool InPocketMouth(const TableLayout& layout, int16_t x, int16_t y) {
  // Differences are taken in int so that no contact far off the table can overflow.
  const int left = layout.InnerLeft, top = layout.InnerTop;
  const int right = layout.InnerRight, bottom = layout.InnerBottom;
  // The middle pocket only for a contact on the top or bottom line. Its centre is
  // (left + right) / 2 − 1 rounded half to even, worked out in whole numbers: s / 2 for
  // s = left + right − 2, whose half, when s is odd, goes to the even one of its neighbours.
  const auto nearMiddle = [&] {
    const int s = left + right - 2;
    int middle = s >> 1;  // floor(s / 2)
    if (s & 1) middle += middle & 1;
    return std::abs(x - middle) <= 21;
  };
  const bool horizontal =
      (y == top || y == bottom) && (std::abs(x - left) <= 13 || std::abs(right - x) <= 13 || nearMiddle());
  const bool vertical =
      (x == left || x == right) && (std::abs(y - top) <= 13 || std::abs(bottom - y) <= 13);
  return horizontal || vertical;
}

}  // namespace core
