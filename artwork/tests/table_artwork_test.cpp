#include "artwork/table_artwork.h"

#include <gtest/gtest.h>

#include "core/ball_geometry.h"

namespace artwork {
namespace {

struct LayoutCase {
  const char* name;
  core::TableLayout layout;
};
const LayoutCase kLayouts[] = {{"800", core::Layout800(22)}, {"1024", core::Layout1024(28)}};

uint32_t Brightness(uint32_t c) { return core::RedOf(c) + core::GreenOf(c) + core::BlueOf(c); }

// The pictures are part of the product's behaviour: recognition compares captures with them
// exactly, and the stand-in game draws them. Any change to the drawing must show up here.
TEST(TableArtwork, PicturesArePinned) {
  struct Case {
    const char* name;
    core::TableLayout layout;
    bool grey;
    uint64_t hash;
  };
  const Case cases[] = {
      {"800 colour", core::Layout800(22), false, 0x3ac2ab6b0b24c50aull},
      {"800 grey", core::Layout800(22), true, 0xe54d72c66f43eed8ull},
      {"1024 colour", core::Layout1024(28), false, 0x222a6c52298ded90ull},
      {"1024 grey", core::Layout1024(28), true, 0xb7b321329e8b7373ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const core::Image picture = c.grey ? DrawGreyTable(c.layout) : DrawTable(c.layout);
    ASSERT_EQ(picture.width, c.layout.LayoutWidth);
    ASSERT_EQ(picture.height, c.layout.LayoutHeight);
    EXPECT_EQ(PictureHash(picture), c.hash) << std::hex << PictureHash(picture);
  }
}

TEST(TableArtwork, GreyVariantHasNoColour) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const core::Image picture = DrawGreyTable(c.layout);
    for (const uint32_t p : picture.pixels) {
      ASSERT_EQ(core::RedOf(p), core::GreenOf(p));
      ASSERT_EQ(core::GreenOf(p), core::BlueOf(p));
    }
  }
}

// A ball centred on a cushion line touches the cushion nose: its outermost pixel is the first
// cloth pixel, and the pixel beyond it is cushion, clearly darker than the cloth.
TEST(TableArtwork, CushionNosesTouchBallsOnTheCushionLines) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const core::TableLayout& t = c.layout;
    const core::BallShape& ball = core::BallShapeOf(t);
    const TableGeometry g = GeometryOf(t);
    EXPECT_EQ(g.clothLeft, t.InnerLeft + ball.minDx);
    EXPECT_EQ(g.clothRight, t.InnerRight + ball.maxDx);
    EXPECT_EQ(g.clothTop, t.InnerTop + ball.minDy);
    EXPECT_EQ(g.clothBottom, t.InnerBottom + ball.maxDy);
    const core::Image picture = DrawTable(t);
    const int32_t midY = (t.InnerTop + t.InnerBottom) / 2;
    const int32_t quarterX = (3 * t.InnerLeft + t.InnerRight) / 4;
    struct Edge {
      int32_t clothX, clothY, cushionX, cushionY;
    };
    const Edge edges[] = {{g.clothLeft, midY, g.clothLeft - 1, midY},
                          {g.clothRight, midY, g.clothRight + 1, midY},
                          {quarterX, g.clothTop, quarterX, g.clothTop - 1},
                          {quarterX, g.clothBottom, quarterX, g.clothBottom + 1}};
    for (const Edge& e : edges) {
      SCOPED_TRACE(testing::Message() << "cloth pixel " << e.clothX << "," << e.clothY);
      const uint32_t cloth = picture.At(e.clothX, e.clothY);
      EXPECT_GT(core::GreenOf(cloth), core::RedOf(cloth) + 40);
      // The nose itself is lit; the cushion behind it is darker than the cloth.
      const int32_t backX = e.cushionX + (e.cushionX - e.clothX) * (g.cushionWidth - 3);
      const int32_t backY = e.cushionY + (e.cushionY - e.clothY) * (g.cushionWidth - 3);
      EXPECT_LT(Brightness(picture.At(backX, backY)), Brightness(cloth));
    }
  }
}

// The holes sit where the pockets are: at the corners of the inner rectangle and beside the
// table middle of the top and bottom lines, dark at the middle.
TEST(TableArtwork, PocketsLieAtTheCornersAndTheMiddles) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const core::TableLayout& t = c.layout;
    const TableGeometry g = GeometryOf(t);
    const core::Image picture = DrawTable(t);
    const int32_t mid2 = t.InnerLeft + t.InnerRight;
    const int32_t want[6][2] = {{2 * t.InnerLeft, 2 * t.InnerTop},     {mid2, 2 * t.InnerTop},
                                {2 * t.InnerRight, 2 * t.InnerTop},    {2 * t.InnerLeft, 2 * t.InnerBottom},
                                {mid2, 2 * t.InnerBottom},             {2 * t.InnerRight, 2 * t.InnerBottom}};
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      const RoundMark& p = g.pockets[static_cast<size_t>(i)];
      // Within two ball diameters of its corner or middle, in half pixels.
      EXPECT_LE(std::abs(p.centreX2 - want[i][0]), 4 * 2 * t.BallRadius);
      EXPECT_LE(std::abs(p.centreY2 - want[i][1]), 4 * 2 * t.BallRadius);
      EXPECT_GT(p.radius2, 2 * t.BallRadius);
      EXPECT_LT(Brightness(picture.At(p.centreX2 / 2, p.centreY2 / 2)), 30u);
    }
    // The middle pockets are centred on the table middle, to the pixel.
    EXPECT_LE(std::abs(g.pockets[1].centreX2 - mid2), 2);
    EXPECT_LE(std::abs(g.pockets[4].centreX2 - mid2), 2);
  }
}

TEST(TableArtwork, SpotsAndBaulkLineAreChalked) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const TableGeometry g = GeometryOf(c.layout);
    const core::Image picture = DrawTable(c.layout);
    const uint32_t clothNearBlue = picture.At(g.spots[3].centreX2 / 2 + 5, g.spots[3].centreY2 / 2 + 5);
    for (const RoundMark& spot : g.spots) {
      EXPECT_GT(Brightness(picture.At(spot.centreX2 / 2, spot.centreY2 / 2)), Brightness(clothNearBlue) + 150);
    }
    EXPECT_GT(Brightness(picture.At(g.baulkX, g.clothTop + 40)), Brightness(picture.At(g.baulkX + 2, g.clothTop + 40)) + 60);
    // Baulk line, D and spots stay on the cloth, left to right in playing order.
    EXPECT_LT(g.baulkX - g.dRadius2 / 2, g.spots[3].centreX2 / 2);
    EXPECT_LT(g.spots[3].centreX2, g.spots[4].centreX2);
    EXPECT_LT(g.spots[4].centreX2, g.spots[5].centreX2);
    EXPECT_LT(g.spots[5].centreX2 / 2, g.clothRight);
  }
}

}  // namespace
}  // namespace artwork
