/*
 * Pins exact results of the table model and the rounding helpers, so that a changed constant or
 * comparison fails here. The layout tests probe widths and points just on either side of a limit.
 * The reset test fills a table and an aim state with values unlike the reset ones, then checks
 * what is cleared and what is kept. Each test builds its own data, so they can run in any order.
 */
#include "core/table_model.h"

#include <gtest/gtest.h>

#include "core/rounding.h"

namespace core {
namespace {

TEST(TableModel, LayoutsByWidth) {
  const auto small = LayoutForWidth(800, 20, 26);
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->InnerLeft, 33);
  EXPECT_EQ(small->InnerBottom, 404);
  EXPECT_EQ(small->BallDiameter, 20);
  EXPECT_FALSE(small->IsLargeLayout);
  const auto large = LayoutForWidth(1024, 20, 26);
  ASSERT_TRUE(large.has_value());
  EXPECT_EQ(large->LayoutHeight, 559);
  EXPECT_EQ(large->InnerRight, 981);
  EXPECT_EQ(large->BallDiameter, 26);
  EXPECT_TRUE(large->IsLargeLayout);
  // A width other than 800 or 1024 gives no layout; it is not matched to the nearest one.
  EXPECT_FALSE(LayoutForWidth(801, 20, 26).has_value());
  EXPECT_FALSE(LayoutForWidth(0, 20, 26).has_value());
}

TEST(TableModel, AimAreaBoundsAreExclusive) {
  const TableLayout t = Layout800(20);
  // Twenty pixels past an inner edge still counts as inside, twenty-one does not.
  EXPECT_FALSE(InAimArea(t, t.InnerLeft - 21, 200));
  EXPECT_TRUE(InAimArea(t, t.InnerLeft - 20, 200));
  EXPECT_FALSE(InAimArea(t, t.InnerRight + 21, 200));
  EXPECT_TRUE(InAimArea(t, t.InnerRight + 20, 200));
  EXPECT_FALSE(InAimArea(t, 400, t.InnerTop - 21));
  EXPECT_FALSE(InAimArea(t, 400, t.InnerBottom + 21));
  EXPECT_TRUE(InAimArea(t, 400, t.InnerBottom + 20));
}

TEST(TableModel, ResetKeepsNumberColourAndDirection) {
  BallTable table;
  AimState aim;
  table.HighestIndex = 3;
  // Filled by position, so reordering the fields of BallRecord changes what this line sets.
  table.Balls[2] = BallRecord{2, 5, 6, 1, 2, 3, 4, 7, 8, 0x1234, true, true, 1.5, 99};
  table.Cue.OnTable = true;
  table.Cue.Colour = 0;
  table.Cue.Direction = 2.5;
  table.Cue.X = 40;
  aim.PocketSearchActive = true;
  aim.BestAimScore = 3;
  aim.BestAimPoint = {5, 6};
  ResetTable(table, aim);
  EXPECT_EQ(table.HighestIndex, -1);
  const BallRecord& b = table.Balls[2];
  EXPECT_EQ(b.Number, 2);
  EXPECT_EQ(b.Colour, 0x1234);
  EXPECT_EQ(b.Direction, 1.5);
  EXPECT_FALSE(b.OnTable);
  EXPECT_FALSE(b.Struck);
  EXPECT_EQ(b.X, 0);
  EXPECT_EQ(b.RestY, 0);
  EXPECT_EQ(b.Power, 0);
  EXPECT_EQ(table.Cue.Number, -1);
  EXPECT_EQ(table.Cue.Colour, kWhite);
  EXPECT_FALSE(table.Cue.OnTable);
  EXPECT_EQ(table.Cue.X, 0);
  EXPECT_EQ(table.Cue.Direction, 2.5);
  EXPECT_FALSE(aim.PocketSearchActive);
  // The scores restart at 18 and 20, not at zero.
  EXPECT_EQ(aim.BestAimScore, 18);
  EXPECT_EQ(aim.LastAimScore, 20);
  EXPECT_EQ(aim.BestAimPoint, (IntPoint{0, 0}));
}

TEST(TableModel, HalfPiUsesTheDecimalConstant) {
  EXPECT_EQ(kHalfPi, 1.570796326794895);
  // The two literals differ by about 1.6e-15, several steps of a double near 1.57, so they are
  // distinct values.
  EXPECT_NE(kHalfPi, 1.5707963267948966);
}

TEST(Rounding, HalvesGoToEven) {
  struct Case { double in; double want; };
  // 0.49999999999999994 is the largest double below one half; adding 0.5 and taking the floor
  // would wrongly give 1.
  const Case cases[] = {{399.5, 400}, {398.5, 398}, {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4},
                        {0.49999999999999994, 0}, {10.5, 10}, {11.5, 12}, {-0.4, 0}, {7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(RoundHalfEven(c.in), c.want);
  }
  // The tie goes to the even 32768, one above the 16-bit maximum, while 32766.5 goes down to 32766
  // and fits.
  EXPECT_FALSE(RoundToInt16(32767.5).has_value());
  EXPECT_EQ(RoundToInt16(32766.5).value(), 32766);
  EXPECT_FALSE(RoundToInt16(std::nan("")).has_value());
  EXPECT_EQ(RoundToInt32(-2147483648.4).value(), INT32_MIN);
  // Unlike RoundToInt16, which returns no value, this one answers a too large input with the
  // maximum.
  EXPECT_EQ(RoundPixel16(1e9), 32767);
}

}  // namespace
}  // namespace core
