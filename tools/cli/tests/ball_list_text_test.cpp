/*
 * Compares coordinate texts and whole ball list messages with exact strings, so a change in format
 * fails here.
 */
#include "tools/cli/ball_list_text.h"

#include <gtest/gtest.h>


namespace cli {
namespace {

TEST(CoordinateText, ShortestDecimalWithoutExponent) {
  struct Case {
    float in;
    const char* want;
  };
  // Minus zero must lose its sign, and 0.0001 is a value whose shortest form would otherwise be
  // written with an exponent.
  const Case cases[] = {{400, "400"}, {0, "0"}, {-0.0f, "0"}, {-3, "-3"}, {10.5f, "10.5"},
                        {0.1f, "0.1"}, {32767, "32767"}, {-32768, "-32768"}, {0.0001f, "0.0001"},
                        {1023.75f, "1023.75"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(CoordinateText(c.in), c.want);
  }
}

TEST(BallListMessage, TagCountCueAndEveryBall) {
  core::BallTable table;
  table.Cue.X = 400, table.Cue.Y = 218;
  // The number after the tag is the highest index, not a count: -1 means no balls, 1 means two.
  // The flag picks the tag.
  EXPECT_EQ(BallListMessage(table, true), "[VLM][-1][400,218]");
  table.HighestIndex = 1;
  table.Balls[0].X = 512, table.Balls[0].Y = 200, table.Balls[0].Colour = 255;
  table.Balls[1].X = 600, table.Balls[1].Y = 250, table.Balls[1].Colour = 0;
  table.Balls[2].X = 9, table.Balls[2].Colour = 9;  // beyond HighestIndex
  EXPECT_EQ(BallListMessage(table, false), "[VLN][1][400,218][512,200,255][600,250,0]");
}

}  // namespace
}  // namespace cli
