/*
 * Checks the rule that decides which balls may be struck first, from the colour of a ball to what
 * is drawn for it. Small tables built by Table feed the class, mask and drawing functions, and
 * each result is compared with a value worked out by hand. Drawing goes to recording primitives,
 * so the tests compare the exact calls and their order without a window.
 */
#include "core/ball_on.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/tests/recording_circle.h"

namespace core {
namespace {

using core::testing::CircleCall;
using core::testing::LineCall;
using core::testing::RecordingCircle;
using core::testing::RecordingLine;

// Colours as the programs meet them: the game's balls as they are drawn, as recognition reports
// them on the 800 and the 1024 table, and by hand.
TEST(BallOn, ColoursOfTheGameClassifyAsTheirBall) {
  struct Case {
    const char* name;
    int32_t colour;
    BallClass want;
  };
  // Colours are 0x00BBGGRR: 0x2A26A3 is red 0xA3, green 0x26, blue 0x2A. The same ball reads
  // differently on each layout, so both readings must land in one class.
  const Case cases[] = {
      {"red drawn", 0x1812C6, BallClass::Red},          {"red seen on 800", 0x2A26A3, BallClass::Red},
      {"red seen on 1024", 0x3834AF, BallClass::Red},    {"pure red by hand", 0x0000FF, BallClass::Red},
      {"yellow seen on 800", 0x2AA7C3, BallClass::Yellow}, {"yellow seen on 1024", 0x38B3CE, BallClass::Yellow},
      {"green seen on 800", 0x4C7828, BallClass::Green},   {"green seen on 1024", 0x588435, BallClass::Green},
      {"brown seen on 800", 0x2F4975, BallClass::Brown},   {"brown seen on 1024", 0x3B5581, BallClass::Brown},
      {"blue seen on 800", 0xA44D2D, BallClass::Blue},     {"blue seen on 1024", 0xB05A3A, BallClass::Blue},
      {"pink seen on 800", 0x907BC4, BallClass::Pink},     {"pink seen on 1024", 0x9B87CF, BallClass::Pink},
      {"black seen", 0x000000, BallClass::Black},          {"black drawn", 0x1C1A1A, BallClass::Black},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassOfColour(c.colour), c.want);
  }
}

// Colour k of the list becomes Balls[k], because HighestIndex starts at -1 and is raised before
// use; the masks below rely on that order. The list may hold at most 21 colours. Object balls stay
// at (0, 0) unless a test moves them.
BallTable Table(std::vector<int32_t> colours) {
  BallTable table;
  table.Cue.X = 400;
  table.Cue.Y = 200;
  table.Cue.OnTable = true;
  for (const int32_t c : colours) {
    BallRecord& b = table.Balls[static_cast<size_t>(++table.HighestIndex)];
    b.Number = table.HighestIndex;
    b.Colour = c;
    b.OnTable = true;
  }
  return table;
}

// These are the 800-table readings from the test above, plus black. Inside this unnamed namespace
// kYellow hides core::kYellow, which is 0x00FFFF.
constexpr int32_t kRed = 0x2A26A3, kYellow = 0x2AA7C3, kGreen = 0x4C7828, kBlack = 0x000000, kPink = 0x907BC4;

TEST(BallOn, RuleChoosesTheBallsOn) {
  struct Case {
    const char* name;
    std::vector<int32_t> colours;
    BallOn on;
    BallMask want;
  };
  // Bit i of a mask stands for Balls[i]. Yellow, red, black, red has reds at 1 and 3, hence
  // 0b1010, and the other two give 0b0101. Without a red, green at index 2 is the lowest colour,
  // hence 0b100, although it comes last in the list.
  const Case cases[] = {
      {"any ball is every ball", {kRed, kYellow}, BallOn::AnyBall, kEveryBall},
      {"a red: the reds", {kYellow, kRed, kBlack, kRed}, BallOn::ARed, 0b1010},
      {"a colour: all but the reds", {kYellow, kRed, kBlack, kRed}, BallOn::AColour, 0b0101},
      {"no red left: the lowest colour", {kBlack, kPink, kGreen}, BallOn::ARed, 0b100},
      {"only reds, a colour on: none", {kRed, kRed}, BallOn::AColour, 0},
      {"an empty table", {}, BallOn::ARed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BallsOn(Table(c.colours), c.on), c.want);
  }
  EXPECT_EQ(TableBalls(Table({kRed, kRed, kRed})), 0b111u);
  EXPECT_EQ(TableBalls(Table({})), 0u);
  // The three rules form a closed cycle, so stepping three times returns to the starting rule.
  EXPECT_EQ(NextBallOn(BallOn::AnyBall), BallOn::ARed);
  EXPECT_EQ(NextBallOn(BallOn::ARed), BallOn::AColour);
  EXPECT_EQ(NextBallOn(BallOn::AColour), BallOn::AnyBall);
  // kNoBall is -2 and names no bit, so it must not count as on even under the mask that holds
  // every ball.
  EXPECT_FALSE(IsOn(kEveryBall, kNoBall));
  EXPECT_TRUE(IsOn(0b10, 1));
  EXPECT_FALSE(IsOn(0b10, 0));
}

// Six dots at BallRadius + 6 round the cue ball at (400, 200), from the top clockwise: radius 16
// in the 800 layout, a sixth of a turn apart ((400, 184), (414, 192), (414, 208), ...).
TEST(BallOn, MarkerShowsTheRuleAtTheCueBall) {
  const TableLayout layout = Layout800(21.8);
  // Offsets at radius 16 are rounded to whole pixels: 16 × sin 60° = 13.86 gives 14, and 16 × cos
  // 60° = 8. The order of the points matters, since the recorded calls are compared as a sequence.
  const auto dots = [](std::vector<int32_t> colours) {
    const int16_t xs[] = {400, 414, 414, 400, 386, 386}, ys[] = {184, 192, 208, 216, 208, 192};
    std::vector<CircleCall> calls;
    for (size_t k = 0; k < colours.size(); ++k) calls.push_back({xs[k], ys[k], 1, 3, colours[k]});
    return calls;
  };
  const int32_t red = ClassColour(BallClass::Red), green = ClassColour(BallClass::Green);
  struct Case {
    const char* name;
    std::vector<int32_t> colours;
    BallOn on;
    std::vector<CircleCall> want;
  };
  // Dots carry the ClassColour of a class, not the reading stored in the ball. A colour on shows
  // all six classes, even those with no ball on this table.
  const Case cases[] = {
      {"any ball: nothing", {kRed, kYellow}, BallOn::AnyBall, {}},
      {"a red", {kRed, kYellow}, BallOn::ARed, dots({red, red, red, red, red, red})},
      {"a colour", {kRed, kYellow},
       BallOn::AColour,
       dots({ClassColour(BallClass::Yellow), green, ClassColour(BallClass::Brown), ClassColour(BallClass::Blue),
             ClassColour(BallClass::Pink), ClassColour(BallClass::Black)})},
      {"no red left: the green", {kBlack, kGreen}, BallOn::ARed, dots({green, green, green, green, green, green})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCircle circle;
    DrawBallOnMarker(layout, Table(c.colours), c.on, circle);
    EXPECT_EQ(circle.calls, c.want);
  }
  // Without a cue ball on the table there is no centre to draw around, so even a rule that
  // normally gives six dots draws nothing.
  BallTable noCue = Table({kRed});
  noCue.Cue.OnTable = false;
  RecordingCircle circle;
  DrawBallOnMarker(layout, noCue, BallOn::ARed, circle);
  EXPECT_TRUE(circle.calls.empty());
}

TEST(BallOn, FoulMarkCrossesAFirstBallThatIsNotOn) {
  const TableLayout layout = Layout800(21.8);
  BallTable table = Table({kRed, kYellow});
  table.Balls[1].X = 300;
  table.Balls[1].Y = 150;
  // Only CueHits[0] is set below and CueHitCount stays 0, so the expected mark depends on the list
  // entry, not on the count.
  ShotState shot;
  struct Case {
    const char* name;
    int16_t first;
    BallMask on;
    std::vector<LineCall> want;
  };
  // Ball 1 lies at (300, 150) and its bit is clear in 0b01, so two diagonals reach 10 pixels each
  // way from its centre: x 290 to 310, y 140 to 160.
  const Case cases[] = {
      {"no ball struck", kNoBall, 0b01, {}},
      {"a ball on", 0, 0b01, {}},
      {"a colour with a red on", 1, 0b01, {{290, 140, 310, 160, kFoulColour}, {290, 160, 310, 140, kFoulColour}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shot.CueHits[0] = c.first;
    RecordingLine line;
    DrawFoulMark(layout, table, shot, c.on, line);
    EXPECT_EQ(line.calls, c.want);
  }
}

}  // namespace
}  // namespace core
