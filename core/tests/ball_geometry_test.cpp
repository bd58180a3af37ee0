#include "core/ball_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace core {
namespace {

struct LayoutCase {
  const char* name;
  TableLayout layout;
  size_t pixels;   ///< of the drawn ball
  int32_t across;  ///< the drawn ball's width and height in whole pixels
};
// 800: R^2 = 120 about the centre pixel; 1024: R = 14 about a point half a pixel right and up.
const LayoutCase kLayouts[] = {{"800", Layout800(21.8), 373, 21}, {"1024", Layout1024(27.9), 616, 28}};

// The drawn ball is the disc of its own size, row by row. A disc grown by a pixel holds it whole;
// a ring around it holds none of it.
TEST(BallGeometry, DiscPixelsOfTheDrawnBallGrownAndHollowed) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const BallShape& shape = BallShapeOf(c.layout);
    const std::vector<IntPoint> ball = DiscPixels(shape, Across(shape));
    EXPECT_EQ(ball.size(), c.pixels);
    size_t inBall = 0;
    for (int32_t dy = -20; dy <= 20; ++dy) {
      for (int32_t dx = -20; dx <= 20; ++dx) inBall += InBall(shape, dx, dy) ? 1 : 0;
    }
    EXPECT_EQ(inBall, c.pixels);
    for (const IntPoint& p : ball) EXPECT_TRUE(InBall(shape, p.x, p.y)) << p.x << "," << p.y;
    EXPECT_TRUE(std::is_sorted(ball.begin(), ball.end(),
                               [](IntPoint a, IntPoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }));

    const std::vector<IntPoint> grown = DiscPixels(shape, Across(shape) + 2);
    for (const IntPoint& p : ball) EXPECT_NE(std::find(grown.begin(), grown.end(), p), grown.end());
    const std::vector<IntPoint> ring = DiscPixels(shape, Across(shape) + 2, Across(shape));
    EXPECT_EQ(ring.size(), grown.size() - ball.size());
    for (const IntPoint& p : ring) EXPECT_FALSE(InBall(shape, p.x, p.y)) << p.x << "," << p.y;
  }
}

// Two balls overlap when they share a pixel: centre pixels a ball's width apart on an axis leave
// them side by side, one pixel nearer they share.
TEST(BallGeometry, BallsOverlapWhenTheyShareAPixel) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const BallShape& shape = BallShapeOf(c.layout);
    for (const IntPoint step : {IntPoint{1, 0}, IntPoint{-1, 0}, IntPoint{0, 1}, IntPoint{0, -1}}) {
      EXPECT_FALSE(BallsOverlap(shape, {100, 100}, {100 + c.across * step.x, 100 + c.across * step.y}));
      EXPECT_TRUE(BallsOverlap(shape, {100, 100}, {100 + (c.across - 1) * step.x, 100 + (c.across - 1) * step.y}));
    }
    EXPECT_TRUE(BallsOverlap(shape, {100, 100}, {100, 100}));
  }
}

}  // namespace
}  // namespace core
