/*
 * Checks FindFineStep, which looks near the cursor for the pixel that turns the aim about the cue
 * ball by the smallest amount above a threshold. Fixed cases pin known results, and 600 random
 * inputs are compared with a plain exhaustive scan kept here as the reference. Both must agree to
 * the pixel, so the choice among equal turns counts as well as the turn itself.
 */
#include "core/fine_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/geometry.h"

namespace core {
namespace {

// The search as first stated: every pixel of the square, the aim-area test inside the loop.
IntPoint FullSquareSearch(const TableLayout& layout, int px, int py, int cx, int cy, int r,
                          bool clockwise) {
  // The present aim. Window y grows downwards, so a positive turn from here is clockwise on the
  // screen.
  const double a0 = AngleOf(static_cast<float>(px - cx), static_cast<float>(py - cy));
  const double u = MinimumFineTurn(layout);
  // Starting from the cursor itself means that a square without a usable pixel gives no move.
  IntPoint best{px, py};
  double bestTurn = kPi;
  for (int i = px - r; i <= px + r; ++i) {
    for (int j = py - r; j <= py + r; ++j) {
      if (!InAimArea(layout, i, j)) continue;
      double t = AngleOf(static_cast<float>(i - cx), static_cast<float>(j - cy)) - a0;
      // Closes the seam at 0 and 2π: from aim 0, a pixel one row up at distance 250 lies at about
      // 6.2792, which becomes −0.0040.
      WrapSigned(t);
      // The strict comparison keeps the first of equal turns, that is the smallest i and then the
      // smallest j; a faster search has to reproduce this tie rule.
      if (clockwise ? (std::fabs(t) < bestTurn && t > u) : (t < -u && std::fabs(t) < bestTurn)) {
        bestTurn = std::fabs(t);
        best = {i, j};
      }
    }
  }
  return best;
}

TEST(FindFineStep, StepsAroundTheCueBall) {
  const TableLayout t = Layout800(20);
  struct Case {
    const char* name;
    int16_t px, py, r;
    bool clockwise;
    IntPoint want;
  };
  // Cue ball at (400, 218) throughout.
  const Case cases[] = {
      {"tap clockwise", 600, 218, 50, true, {650, 219}},
      {"tap counter-clockwise", 600, 218, 50, false, {650, 217}},
      {"held clockwise", 600, 218, 2, true, {602, 219}},
      {"held counter-clockwise", 600, 218, 2, false, {602, 217}},
      {"straight above, clockwise", 400, 100, 50, true, {401, 50}},
      {"straight above, counter-clockwise", 400, 100, 50, false, {399, 50}},
      // The best direction lies past x = 786, outside the aim area.
      {"kept inside the aim area", 780, 218, 50, true, {786, 219}},
      {"far from the table: no move", 2000, 2000, 50, true, {2000, 2000}},
      {"no radius: no move", 600, 218, 0, true, {600, 218}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindFineStep(t, c.px, c.py, 400, 218, c.r, c.clockwise), c.want);
  }
  // The tap turns the aim by about 0.0040 radians.
  EXPECT_NEAR(AngleOf(250, 1), 0.0040, 0.00005);
}

TEST(FindFineStep, MinimumTurnIsAThirdOfOnePixelOverTheTable) {
  // The inner width is 766 − 33 = 733, and 1 / (3 · 733) = 4.5475e-4.
  EXPECT_NEAR(MinimumFineTurn(Layout800(20)), 4.5475e-4, 1e-8);
  EXPECT_NEAR(MinimumFineTurn(Layout1024(26)), 3.5537e-4, 1e-8);
}

TEST(FindFineStep, SameResultAsTheFullSquareScan) {
  std::mt19937 rng(20240611);
  for (const TableLayout& layout : {Layout800(20), Layout1024(26)}) {
    // The ranges reach 30 pixels past the layout, so cursors outside the aim area can occur too.
    std::uniform_int_distribution<int> x(-30, layout.LayoutWidth + 30);
    std::uniform_int_distribution<int> y(-30, layout.LayoutHeight + 30);
    std::uniform_int_distribution<int> radius(0, 60);
    for (int n = 0; n < 300; ++n) {
      const int px = x(rng), py = y(rng), cx = x(rng), cy = y(rng), r = radius(rng);
      const bool clockwise = n % 2 == 0;
      SCOPED_TRACE(testing::Message() << px << "," << py << " cue " << cx << "," << cy << " r "
                                      << r << (clockwise ? " cw" : " ccw"));
      EXPECT_EQ(FindFineStep(layout, static_cast<int16_t>(px), static_cast<int16_t>(py),
                             static_cast<int16_t>(cx), static_cast<int16_t>(cy),
                             static_cast<int16_t>(r), clockwise),
                FullSquareSearch(layout, px, py, cx, cy, r, clockwise));
    }
  }
}

}  // namespace
}  // namespace core
