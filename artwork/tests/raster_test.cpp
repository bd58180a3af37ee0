/*
 * Checks DrawLine and DrawCircle by painting one ink colour into a fresh picture and measuring
 * what was inked. InkBox gives the extent and pixel count, which show wrong sizes, while distances
 * from the ideal shape show stray ink that a box would hide. The last test draws shapes that run
 * past the picture and reads single pixels that must still be painted.
 */
#include "artwork/raster.h"

#include <gtest/gtest.h>

#include <cmath>

namespace artwork {
namespace {

constexpr uint32_t kInk = 0x123456;

struct Box {
  int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  int32_t count = 0;
};

// Scans the finished picture, so a pixel painted several times by one shape counts once.
Box InkBox(const core::Image& picture) {
  Box box;
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      if (picture.At(x, y) != kInk) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      ++box.count;
    }
  }
  return box;
}

TEST(Raster, CircleFillsItsBoxAndKeepsItsRadius) {
  struct Case {
    const char* name;
    int32_t r, pen;
    int32_t wantLeft, wantRight;  // inclusive extent in x (and y, by symmetry)
    double minDistance, maxDistance;
  };
  const Case cases[] = {
      {"thin ring of radius 10 fills (90, 90)-(111, 111)", 10, 1, 90, 110, 9.5, 10.5},
      {"pen of twice the radius is a filled disc", 5, 10, 90, 110, 0, 10},
      {"pen of 3 centred on the circle", 10, 3, 89, 111, 8.5, 11.5},
      {"radius 0 is the centre pixel", 0, 1, 100, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::Image picture(200, 200);
    DrawCircle(picture, 100, 100, c.r, c.pen, kInk);
    const Box box = InkBox(picture);
    EXPECT_EQ(box.left, c.wantLeft);
    EXPECT_EQ(box.right, c.wantRight);
    EXPECT_EQ(box.top, c.wantLeft);
    EXPECT_EQ(box.bottom, c.wantRight);
    for (int32_t y = 0; y < 200; ++y) {
      for (int32_t x = 0; x < 200; ++x) {
        if (picture.At(x, y) != kInk) continue;
        const double d = std::hypot(x - 100, y - 100);
        ASSERT_GE(d, c.minDistance - 1e-9) << x << "," << y;
        ASSERT_LE(d, c.maxDistance + 1e-9) << x << "," << y;
      }
    }
  }
  // A filled disc has no holes.
  core::Image disc(200, 200);
  DrawCircle(disc, 100, 100, 5, 10, kInk);
  // Probes one pixel per row, nine tenths of the way to the right rim: row 91 gives sqrt(19) *
  // 0.9, cut to 3, so pixel (103, 91).
  for (int32_t y = 91; y <= 109; ++y) ASSERT_EQ(disc.At(100 + static_cast<int32_t>(std::sqrt(100.0 - (y - 100) * (y - 100)) * 0.9), y), kInk);
}

TEST(Raster, ThinLinesAreConnectedAndIncludeBothEnds) {
  struct Case {
    int32_t x1, y1, x2, y2;
  };
  const Case cases[] = {{10, 12, 20, 22}, {5, 40, 60, 31}, {30, 5, 30, 50}, {70, 70, 10, 69}, {8, 8, 8, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
    core::Image picture(80, 80);
    DrawLine(picture, c.x1, c.y1, c.x2, c.y2, 1, kInk);
    EXPECT_EQ(picture.At(c.x1, c.y1), kInk);
    EXPECT_EQ(picture.At(c.x2, c.y2), kInk);
    // One pixel per step along the longer axis: (5, 40) to (60, 31) needs 55 + 1 = 56, and a
    // single point needs 1.
    EXPECT_EQ(InkBox(picture).count, std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1);
  }
}

TEST(Raster, WideLinesCoverTheirWidthWithRoundEnds) {
  core::Image picture(100, 100);
  DrawLine(picture, 20, 30, 70, 55, 3, kInk);
  const double len = std::hypot(50, 25);
  for (int32_t y = 0; y < 100; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      // Clamping the projection measures pixels beyond an end from the end point itself, which is
      // what makes the caps round: (19, 30) has d = 1 and must be ink, (18, 30) has d = 2 and must
      // not. Distances above 1.0 up to 1.5 may go either way.
      const double t = std::clamp(((x - 20) * 50.0 + (y - 30) * 25.0) / (len * len), 0.0, 1.0);
      const double d = std::hypot(x - (20 + 50 * t), y - (30 + 25 * t));
      if (d <= 1.0) {
        ASSERT_EQ(picture.At(x, y), kInk) << x << "," << y;
      } else if (d > 1.5) {
        ASSERT_NE(picture.At(x, y), kInk) << x << "," << y;
      }
    }
  }
}

TEST(Raster, DrawingPastTheEdgeIsClipped) {
  core::Image picture(40, 30);
  DrawLine(picture, -50, 10, 100, 10, 3, kInk);
  DrawLine(picture, -5, -5, 50, 40, 1, kInk);
  DrawCircle(picture, 0, 0, 12, 1, kInk);
  DrawCircle(picture, 39, 29, 8, 6, kInk);
  // Each pixel read here is reached by just one of the shapes, so a shape dropped for starting or
  // ending outside cannot be hidden by another.
  EXPECT_EQ(picture.At(0, 10), kInk);
  EXPECT_EQ(picture.At(39, 10), kInk);
  EXPECT_EQ(picture.At(12, 0), kInk);
  EXPECT_EQ(picture.At(39, 29 - 8), kInk);
}

}  // namespace
}  // namespace artwork
