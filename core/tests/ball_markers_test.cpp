/*
 * Checks which circles DrawBallMarkers requests for a given ball table and hit list. Each case
 * fills the table and the ShotState by hand, without running a prediction, and compares the calls
 * gathered by RecordingCircle with the expected list. Radius and colour together tell what
 * happened to a ball: untouched, struck first by the cue ball, or struck in another way.
 */
#include "core/ball_markers.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/tests/recording_circle.h"

namespace core {
namespace {

using Ring = core::testing::CircleCall;
using core::testing::RecordingCircle;

BallRecord Ball(int16_t number, float x, float y, int32_t colour, bool struck) {
  BallRecord b;
  b.Number = number;
  b.X = x;
  b.Y = y;
  b.Colour = colour;
  b.OnTable = true;
  b.Struck = struck;
  return b;
}

constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kGreen = 0x00FF00;

TEST(BallMarkers, RingsEachBallByWhatTheLatestPredictionDidToIt) {
  struct Case {
    const char* name;
    TableLayout layout;
    bool cueOnTable;
    std::vector<Ring> want;
  };
  // Balls 1 and 2 are green in the table but expected in white and yellow, so a struck ball's own
  // Colour must not reach its ring; ball 0 was not struck and keeps its red.
  const Case cases[] = {
      {"800 wide",
       Layout800(21.8),
       true,
       {{200, 218, 10, 1, kWhite},    // the cue ball: radius r; 200.5, 218.5 round to even
        {300, 150, 22, 1, kRed},      // not struck: the contact distance 21.8, rounded
        {402, 218, 11, 1, kWhite},    // struck first by the cue ball: r + 1; 401.5 rounds up to even
        {500, 301, 11, 1, kYellow}}},  // struck by another ball
      {"1024 wide",
       Layout1024(27.9),
       true,
       {{200, 218, 13, 1, kWhite}, {300, 150, 28, 1, kRed}, {402, 218, 14, 1, kWhite}, {500, 301, 14, 1, kYellow}}},
      {"contact distance halfway rounds to even",
       Layout800(22.5),
       true,
       {{200, 218, 10, 1, kWhite}, {300, 150, 22, 1, kRed}, {402, 218, 11, 1, kWhite}, {500, 301, 11, 1, kYellow}}},
      {"cue ball off the table",
       Layout800(21.8),
       false,
       {{300, 150, 22, 1, kRed}, {402, 218, 11, 1, kWhite}, {500, 301, 11, 1, kYellow}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BallTable table;
    // Both halves are exact in single precision, so they reach the rounding as true ties.
    table.Cue.X = 200.5f;
    table.Cue.Y = 218.5f;
    table.Cue.OnTable = c.cueOnTable;
    table.Balls[0] = Ball(0, 300.4f, 149.6f, kRed, false);
    table.Balls[1] = Ball(1, 401.5f, 218, kGreen, true);
    table.Balls[2] = Ball(2, 500, 300.6f, kGreen, true);
    table.Balls[3] = Ball(3, 600, 200, kRed, false);  // beyond HighestIndex: not drawn
    table.HighestIndex = 2;
    ShotState shot;
    shot.CueHits[0] = 1;
    shot.CueHits[1] = 2;  // struck by the cue ball too, but not first
    shot.CueHitCount = 2;
    RecordingCircle circle;
    DrawBallMarkers(c.layout, table, shot, circle);
    // Comparing whole vectors also fixes the order: the cue ball first, then the object balls by
    // index.
    EXPECT_EQ(circle.calls, c.want);
  }
}

TEST(BallMarkers, EmptyTableDrawsTheCueBallAloneOrNothing) {
  for (const bool onTable : {true, false}) {
    SCOPED_TRACE(onTable);
    // HighestIndex keeps its default of -1, so the cue ball's OnTable flag alone decides between
    // one ring and none.
    BallTable table;
    table.Cue.X = 300;
    table.Cue.Y = 280;
    table.Cue.OnTable = onTable;
    RecordingCircle circle;
    DrawBallMarkers(Layout800(21.8), table, ShotState{}, circle);
    const std::vector<Ring> want = onTable ? std::vector<Ring>{{300, 280, 10, 1, kWhite}} : std::vector<Ring>{};
    EXPECT_EQ(circle.calls, want);
  }
}

}  // namespace
}  // namespace core
