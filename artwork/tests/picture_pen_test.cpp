/*
 * Draws one shape per test through PicturePen on a fresh picture, then scans for pixels of exactly
 * that colour and compares their bounding box with fixed numbers.
 */
#include "artwork/picture_pen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace artwork {
namespace {

struct Extent {
  int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// The extent is inclusive. If no pixel has the colour, right and bottom stay at -1 and left and
// top stay huge, so the expected edges fail instead of matching by chance.
Extent ExtentOf(const core::Image& picture, uint32_t colour) {
  Extent e;
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      if (picture.At(x, y) != colour) continue;
      e.left = std::min(e.left, x), e.right = std::max(e.right, x);
      e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
    }
  }
  return e;
}

// (10.5, 11.5)-(20.5, 21.5) rounds to (10, 12)-(20, 22); the 3-pixel pen reaches one pixel further.
TEST(PicturePen, LineEndsRoundHalfToEvenAndPenIsThree) {
  core::Image picture(40, 40);
  PicturePen pen(picture);
  pen.Line(10.5f, 11.5f, 20.5f, 21.5f, 0x00FFFF);
  const Extent e = ExtentOf(picture, 0x00FFFF);
  EXPECT_EQ(e.left, 9);
  EXPECT_EQ(e.right, 21);
  EXPECT_EQ(e.top, 11);
  EXPECT_EQ(e.bottom, 23);
}

TEST(PicturePen, CircleIsTheOutlineInItsBox) {
  core::Image picture(200, 200);
  PicturePen pen(picture);
  pen.Circle(100, 100, 10, 1, 0x7FFF0000);  // bits above the colour are ignored
  const Extent e = ExtentOf(picture, 0xFF0000);
  EXPECT_EQ(e.left, 90);
  EXPECT_EQ(e.top, 90);
  EXPECT_EQ(e.right, 110);  // the box runs to 111, exclusive
  EXPECT_EQ(e.bottom, 110);
  // A filled disc would have the same box; the unpainted centre rules it out.
  EXPECT_NE(picture.At(100, 100), 0xFF0000u);
}

}  // namespace
}  // namespace artwork
