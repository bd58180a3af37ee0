#pragma once
// The small geometric operations of the shot prediction, pocket aiming and aim control: directions,
// distances, cushion contacts, reflections, pocket mouths and angle normalisation.
#include <cstdint>

#include "core/table_model.h"

namespace core {

/// A point of two single-precision coordinates, window pixels.
struct PointF {
  float x = 0;  ///< window pixels
  float y = 0;  ///< window pixels
  friend bool operator==(const PointF&, const PointF&) = default;
};

/// Direction of the vector (dx, dy) in [0, 2π) built from the decimal constants; (0, 0) gives 0.
double AngleOf(float dx, float dy);

/// The arcsine as the arctangent of v / √(1 − v²); v ≥ 1 gives π/2 and v ≤ −1 gives −π/2.
double ArcSinClamped(double v);

/// Euclidean distance of two points, rounded to single precision.
float Distance(float x1, float y1, float x2, float y2);

/// Where the ray from (x, y) in direction a meets the inner rectangle. The top and bottom lines
/// are tried first, so a corner hit lands on them. An arithmetic fault (a non-finite value or a
/// division by zero) gives the top-left corner (InnerLeft, InnerTop).
PointF CushionPoint(const TableLayout& layout, float x, float y, double a);

/// The point d pixels from (x, y) in direction a; an arithmetic fault gives (InnerLeft, InnerTop).
PointF PointAlong(const TableLayout& layout, float x, float y, double a, float d);

/// Direction after a cushion contact at (x, y): reflected at a horizontal line when y lies exactly
/// on the top or bottom line (this wins at a corner), else at a vertical one when x lies exactly on
/// the left or right line, else 0; the result is wrapped into [0, 2π).
double ReboundAngle(const TableLayout& layout, float x, float y, double a);

/// The point one BallDiameter beyond P2 on the line from P1 through P2; P1 = P2 gives the point
/// one diameter below P2. A non-finite coordinate comes back as it arose (callers test for it).
PointF ExtendBeyond(const TableLayout& layout, float x1, float y1, float x2, float y2);

/// One correction into [−π, π]: a ≥ π loses 2π, otherwise a ≤ −π gains 2π (−π becomes +π).
void WrapSigned(double& a);

/// Wraps a into [0, 2π) by whole turns of the decimal 2π. Angles more than 1024 turns out are
/// first reduced with fmod so the loops stay short; non-finite angles are left unchanged.
void WrapPositive(double& a);

/// True when the cushion contact (x, y), in whole pixels, lies in a pocket mouth: on the top or
/// bottom line within 13 pixels of a corner or within 21 of the middle mouth centre, or on the
/// left or right line within 13 pixels of a corner.
bool InPocketMouth(const TableLayout& layout, int16_t x, int16_t y);

}  // namespace core
