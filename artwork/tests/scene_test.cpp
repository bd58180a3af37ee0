#include "artwork/scene.h"

#include <gtest/gtest.h>

#include <vector>

#include "artwork/table_artwork.h"
#include "core/ball_geometry.h"

namespace artwork {
namespace {

struct LayoutCase {
  const char* name;
  core::TableLayout layout;
  int32_t ballPixels;  ///< the pixels of a drawn ball
};
const LayoutCase kLayouts[] = {{"800", core::Layout800(22), 373}, {"1024", core::Layout1024(28), 616}};

// Exactly the pixels of the ball's shape differ from the empty table: no shadow or glow
// around it, and no pixel of it that happens to equal the cloth.
TEST(Scene, BallChangesExactlyItsShape) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const core::BallShape& shape = core::BallShapeOf(c.layout);
    const core::Image table = DrawTable(c.layout);
    for (int s = 0; s < kBallStyleCount; ++s) {
      const auto style = static_cast<BallStyle>(s);
      SCOPED_TRACE(BallStyleName(style));
      const int32_t x = c.layout.InnerLeft + 40 + 90 * s, y = c.layout.InnerTop + 60 + 30 * s;
      core::Image picture = table;
      DrawBall(picture, table, c.layout, x, y, style);
      int32_t changed = 0;
      for (int32_t dy = -20; dy <= 20; ++dy) {
        for (int32_t dx = -20; dx <= 20; ++dx) {
          const bool differs = picture.At(x + dx, y + dy) != table.At(x + dx, y + dy);
          ASSERT_EQ(differs, core::InBall(shape, dx, dy)) << dx << "," << dy;
          changed += differs ? 1 : 0;
        }
      }
      EXPECT_EQ(changed, c.ballPixels);
    }
  }
}

// The ball stands out from the table it is told about even where its shading would equal it.
TEST(Scene, BallPixelsNeverEqualTheEmptyTable) {
  const core::TableLayout layout = core::Layout800(22);
  const core::Image table = DrawTable(layout);
  core::Image once = table;
  DrawBall(once, table, layout, 300, 200, BallStyle::Green);
  core::Image twice = once;
  DrawBall(twice, once, layout, 300, 200, BallStyle::Green);  // `once` as the empty table
  for (int32_t dy = -10; dy <= 10; ++dy) {
    for (int32_t dx = -10; dx <= 10; ++dx) {
      if (core::InBall(core::kBallGeometry.for800.shape, dx, dy)) {
        ASSERT_NE(twice.At(300 + dx, 200 + dy), once.At(300 + dx, 200 + dy));
      }
    }
  }
}

TEST(Scene, BallsAreLitFromTheUpperLeft) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const core::Image table = DrawTable(c.layout);
    core::Image picture = table;
    DrawBall(picture, table, c.layout, 300, 200, BallStyle::Red);
    const auto red = [&](int32_t dx, int32_t dy) { return core::RedOf(picture.At(300 + dx, 200 + dy)); };
    EXPECT_GT(red(-5, -5), red(5, 5));
    EXPECT_GT(red(0, 0), red(8, 0));
    // The highlight is near white on every ball.
    const uint32_t highlight = picture.At(300 - 3, 200 - 4);
    EXPECT_GT(core::GreenOf(highlight), 120u);
  }
}

TEST(Scene, StyleNamesRoundTrip) {
  for (int s = 0; s < kBallStyleCount; ++s) {
    const auto style = static_cast<BallStyle>(s);
    // An unknown name gives an empty optional, which compares unequal to any style and so fails
    // here.
    EXPECT_EQ(BallStyleFromName(BallStyleName(style)), style);
  }
  // The round trip would pass with any consistent spelling; these lines pin lower case and show
  // that the lookup is case-sensitive.
  EXPECT_EQ(BallStyleFromName("cue"), BallStyle::Cue);
  EXPECT_FALSE(BallStyleFromName("Red").has_value());
  EXPECT_FALSE(BallStyleFromName("").has_value());
}

TEST(Scene, RenderSceneDrawsOnTheEmptyTableAndClipsAtTheEdge) {
  const core::TableLayout layout = core::Layout1024(28);
  const std::vector<SceneBall> none;
  EXPECT_EQ(RenderScene(layout, none).pixels, DrawTable(layout).pixels);
  const std::vector<SceneBall> edge{{2, 2, BallStyle::Black}, {1020, 556, BallStyle::Cue}};
  const core::Image picture = RenderScene(layout, edge);
  // (0, 0) is 2 left of and above the first centre, and (1023, 558) is 3 right of and 2 below the
  // second, so both lie well inside balls that extend past the picture.
  EXPECT_NE(picture.At(0, 0), DrawTable(layout).At(0, 0));
  EXPECT_NE(picture.At(1023, 558), DrawTable(layout).At(1023, 558));
}

}  // namespace
}  // namespace artwork
