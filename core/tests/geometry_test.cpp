/*
 * Pins the angle, distance, cushion and pocket-mouth helpers that the shot prediction builds on.
 * Angles are compared exactly, because their decimal π constants and the order of the operations
 * are part of the expected result. Positions that pass through trigonometric functions get the
 * tolerance kPixelTol, except where a coordinate must equal a cushion line to the last bit. The
 * remaining cases cover ties, range ends and inputs that are not finite.
 */
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace core {
namespace {

constexpr float kPixelTol = 1e-4f;  // single-precision noise of a few operations near 1000 px

// Window y grows downwards, so angles run clockwise on the screen. The quotient dy / dx loses the
// quadrant, and an added π or 2π restores it: (-1, 1) gives atan(-1) + π = 3π/4, while (1, -1)
// gives atan(-1) + 2π = 7π/4.
TEST(Geometry, AngleOfFollowsItsCaseTable) {
  struct Case { const char* name; float dx, dy; double want; };
  const Case cases[] = {
      {"origin", 0, 0, 0},
      {"right", 1, 0, 0},
      {"down", 0, 1, 1.570796326794895},
      {"left is the decimal pi", -1, 0, 3.14159265358979},
      {"up is the decimal three halves pi", 0, -1, 4.712388980384685},
      {"down right", 1, 1, std::atan(1.0)},
      {"down left", -1, 1, std::atan(-1.0) + 3.14159265358979},
      {"up left", -1, -1, std::atan(1.0) + 3.14159265358979},
      {"up right adds the decimal two pi", 1, -1, std::atan(-1.0) + 6.28318530717958},
      // The quotient is taken in double from the single arguments.
      {"single arguments", 3, 0.1f, std::atan(static_cast<double>(0.1f) / 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exact equality is intended: the decimal π is about 3.2e-15 short of the true value, so a
    // constant with more digits would fail here.
    EXPECT_EQ(AngleOf(c.dx, c.dy), c.want);
  }
}

TEST(Geometry, ArcSinClampsOutsideTheUnitRange) {
  // std::asin would give NaN for 1.2; the clamp turns rounding excess into a quarter turn instead.
  EXPECT_EQ(ArcSinClamped(1.2), kHalfPi);
  EXPECT_EQ(ArcSinClamped(1), kHalfPi);
  EXPECT_EQ(ArcSinClamped(-1), -kHalfPi);
  EXPECT_EQ(ArcSinClamped(-7), -kHalfPi);
  EXPECT_NEAR(ArcSinClamped(0.5), kPi / 6, 1e-14);
  EXPECT_NEAR(ArcSinClamped(-0.999999), -std::asin(0.999999), 1e-9);
}

TEST(Geometry, DistanceIsRoundedToSingle) {
  EXPECT_EQ(Distance(0, 0, 3, 4), 5.0f);
  // The expected value takes the root in double and rounds once at the end; a root worked out in
  // single precision throughout is not what is asked for.
  EXPECT_EQ(Distance(1, 1, 0, 0), static_cast<float>(std::sqrt(2.0)));
  EXPECT_EQ(Distance(300, 210, 200, 200), Distance(200, 200, 300, 210));
}

TEST(Geometry, CushionPointTriesHorizontalLinesFirst) {
  const TableLayout t = Layout800(20);
  struct Case { const char* name; float x, y; double a; PointF want; };
  // In the case that starts at (40, 390), going 14 down to y = 404 also goes 14 left, to x = 26,
  // which is outside. Going 7 left reaches x = 33 at y = 397, and that point is taken.
  const Case cases[] = {
      {"right along zero", 399.5f, 218, 0, {766, 218}},
      // tan π is −3.2e-15 with the decimal π; the product vanishes in single precision.
      {"left along pi", 399.5f, 218, kPi, {33, 218}},
      {"straight down", 100, 200, kHalfPi, {100, 404}},
      {"straight up", 100, 200, kThreeHalfPi, {100, 32}},
      // The bottom-line point (26, 404) lies left of the table, so the left line is taken.
      {"bottom line misses, left line taken", 40, 390, 3 * kPi / 4, {33, 397}},
      {"start outside the rectangle", 10, 200, 0, {766, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PointF p = CushionPoint(t, c.x, c.y, c.a);
    EXPECT_NEAR(p.x, c.want.x, kPixelTol);
    EXPECT_NEAR(p.y, c.want.y, kPixelTol);
  }
  // Lines are hit exactly, as ReboundAngle's equality tests need.
  EXPECT_EQ(CushionPoint(t, 300, 210, kPi / 6).y, 404.0f);
  // The decimal π does not point exactly left, yet x has to be the line's own value and not a
  // computed neighbour.
  EXPECT_EQ(CushionPoint(t, 399.5f, 218, kPi).x, 33.0f);
}

TEST(Geometry, FaultsFallBackToTheTopLeftCorner) {
  const TableLayout t = Layout800(20);
  const PointF corner{33, 32};
  // NaN and infinity must not travel on into later segments as coordinates, so these inputs are
  // expected to give the inner rectangle's top-left corner.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(CushionPoint(t, 400, 200, nan), corner);
  EXPECT_EQ(CushionPoint(t, inf, 200, 1.0), corner);
  // A result beyond single range is an overflow, not a point.
  EXPECT_EQ(CushionPoint(t, 3e38f, 200, 2.0), corner);
  EXPECT_EQ(PointAlong(t, 100, 100, nan, 50), corner);
  EXPECT_EQ(PointAlong(t, 100, 100, 0, inf), corner);
  // The sum 6e38 fits in double but not in single precision, whose largest value is about 3.4e38,
  // so the check has to concern the narrowed result.
  EXPECT_EQ(PointAlong(t, 3e38f, 100, 0, 3e38f), corner);
  // An ordinary call shows that the corner is returned for faults and not for everything.
  const PointF along = PointAlong(t, 100, 100, 0, 50);
  EXPECT_EQ(along, (PointF{150, 100}));
}

TEST(Geometry, ReboundAngleReflectsAtTheLineItLiesOn) {
  const TableLayout t = Layout800(20);
  struct Case { const char* name; float x, y; double a; double want; };
  // Horizontal lines turn a into 2π − a and vertical lines into π − a, with a full turn added when
  // that is negative: 3.5 on the left line gives −0.3584 and then 5.9248. The corner (33, 32) lies
  // on two lines, and the case fixes which rule wins.
  const Case cases[] = {
      {"top line", 400, 32, 5.0, kTwoPi - 5.0},
      {"bottom line", 400, 404, 0.5, kTwoPi - 0.5},
      {"right line", 766, 200, 0, kPi},
      {"left line wraps", 33, 200, 3.5, kPi - 3.5 + kTwoPi},
      {"corner takes the horizontal rule", 33, 32, 1.0, kTwoPi - 1.0},
      {"no line gives zero", 400, 200, 1.0, 0},
      {"near a line is not on it", 400, 32.0001f, 5.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReboundAngle(t, c.x, c.y, c.a), c.want);
  }
}

TEST(Geometry, ExtendBeyondGoesOneDiameterPastTheSecondPoint) {
  const TableLayout t = Layout800(20);
  struct Case { const char* name; PointF p1, p2, want; };
  // The diameter of 20 is laid along the unit direction: from (0, 0) to (30, 40) the length is 50,
  // the direction (0.6, 0.8) and the step (12, 16), which ends at (42, 56). Equal points have no
  // direction, so downwards is fixed for them.
  const Case cases[] = {
      {"equal points go down", {50, 60}, {50, 60}, {50, 80}},
      {"vertical upwards", {50, 60}, {50, 40}, {50, 20}},
      {"vertical downwards", {50, 60}, {50, 70}, {50, 90}},
      {"rightwards", {0, 0}, {100, 0}, {120, 0}},
      {"leftwards", {100, 0}, {0, 0}, {-20, 0}},
      {"diagonal", {0, 0}, {30, 40}, {42, 56}},
      {"diagonal back", {30, 40}, {0, 0}, {-12, -16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PointF p = ExtendBeyond(t, c.p1.x, c.p1.y, c.p2.x, c.p2.y);
    EXPECT_NEAR(p.x, c.want.x, kPixelTol);
    EXPECT_NEAR(p.y, c.want.y, kPixelTol);
  }
}

TEST(Geometry, WrapSignedMakesOneCorrection) {
  struct Case { const char* name; double in, want; };
  // Both ends of the range flip to the other sign, so a half turn may come back as either. The
  // input 10 becomes 3.7168, still above π; one correction is enough for the difference of two
  // angles that each lie between 0 and 2π.
  const Case cases[] = {
      {"above pi", 3.2, 3.2 - 6.28318530717958},
      {"minus pi becomes plus pi", -3.14159265358979, 3.14159265358979},
      {"pi becomes minus pi", 3.14159265358979, -3.14159265358979},
      {"below minus pi", -4, -4 + 6.28318530717958},
      {"inside stays", 1, 1},
      {"only one turn is taken", 10, 10 - 6.28318530717958},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double a = c.in;
    WrapSigned(a);
    EXPECT_EQ(a, c.want);
  }
}

TEST(Geometry, WrapPositiveSubtractsWholeTurns) {
  struct Case { const char* name; double in, want; };
  // For 20 the three subtractions are spelled out, because each one rounds and the comparison is
  // exact; subtracting 3 · 2π at once could differ in the last bit.
  const Case cases[] = {
      {"negative", -0.5, -0.5 + kTwoPi},
      {"one turn over", 7, 7 - kTwoPi},
      {"two pi is zero", kTwoPi, 0},
      {"three turns, one at a time", 20, ((20 - kTwoPi) - kTwoPi) - kTwoPi},
      {"inside stays", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double a = c.in;
    WrapPositive(a);
    EXPECT_EQ(a, c.want);
  }
  // Angles far out or not finite end the loops.
  double far = 1e300;
  // At 1e300 neighbouring doubles lie so far apart that subtracting 2π changes nothing, so
  // repeated subtraction alone would never finish.
  WrapPositive(far);
  EXPECT_GE(far, 0);
  EXPECT_LT(far, kTwoPi);
  double inf = -std::numeric_limits<double>::infinity();
  WrapPositive(inf);
  EXPECT_TRUE(std::isinf(inf));
}

TEST(Geometry, PocketMouthsOnTheCushionLines) {
  const TableLayout small = Layout800(20);
  const TableLayout large = Layout1024(26);
  struct Case { const char* name; const TableLayout* layout; int16_t x, y; bool want; };
  // Both reaches are inclusive. A corner mouth extends 13 pixels, so 33 + 13 = 46 is in and 47 is
  // out. A middle mouth extends 21 to each side: 398 ± 21 gives 377 to 419, and 511 ± 21 gives 490
  // to 532. The x of -32768 needs differences wider than 16 bits.
  const Case cases[] = {
      {"top-left 13 along the top", &small, 46, 32, true},
      {"top-left 14 along the top", &small, 47, 32, false},
      {"top-left 14 down the left", &small, 33, 46, false},
      {"top-left 13 down the left", &small, 33, 45, true},
      {"bottom-right 13 up the right", &small, 766, 391, true},
      {"bottom-right 14 up the right", &small, 766, 390, false},
      {"bottom-right along the bottom", &small, 753, 404, true},
      {"middle mouth centred on 398: right edge", &small, 419, 32, true},
      {"middle mouth: beyond the right edge", &small, 420, 32, false},
      {"middle mouth: left edge", &small, 377, 404, true},
      {"middle mouth: beyond the left edge", &small, 376, 404, false},
      {"middle mouth of the bottom", &small, 378, 404, true},
      {"off the lines", &small, 400, 200, false},
      {"far off the table", &small, -32768, 32, false},
      {"1024 middle centred on 511", &large, 532, 41, true},
      {"1024 middle beyond", &large, 533, 41, false},
      {"1024 middle left edge", &large, 490, 517, true},
      {"1024 corner", &large, 43, 54, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InPocketMouth(*c.layout, c.x, c.y), c.want);
  }
}

}  // namespace
}  // namespace core
