/*
 * Checks the path from a held pocket key to the best aim found for that pocket. ReadPocketKeys
 * sets the chosen pocket's flag, turns the search on and draws the marker; TrackBestAim then
 * scores where the first struck ball comes to rest and keeps the cursor position if the score is
 * low enough. Scores are distances in pixels, so lower is better. The steps share one AimState,
 * which the fixture owns and the context refers to, so a test can change it between calls.
 */
#include "core/pocket_aiming.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/tests/recording_circle.h"
#include "core/virtual_keys.h"

namespace core {
namespace {

// Scripted key states; every query is logged.
class ScriptedKeys : public KeyStateReader {
 public:
  int16_t AsyncKeyState(int32_t virtualKey) override {
    // Logged before the lookup, so keys without a scripted state show up in the order of queries
    // too.
    queried.push_back(virtualKey);
    const auto it = states.find(virtualKey);
    return it == states.end() ? 0 : it->second;
  }
  std::map<int32_t, int16_t> states;
  std::vector<int32_t> queried;
};

using core::testing::CircleCall;
using core::testing::RecordingCircle;

constexpr int16_t kDown = -32768;     // top bit: the key is down now
constexpr int16_t kPressed = 1;       // lowest bit: pressed since the previous query

class PocketAiming : public ::testing::Test {
 protected:
  PocketContext Context() {
    // The keys stand in pocket order, top row from left to right and then the bottom row. The
    // context sees later changes to the fixture's aim, table and shot, so tests may build it first
    // and set those afterwards. The balls on are left at their default, under which the tests
    // below score whichever ball is struck.
    return PocketContext{layout, {kVkQ, kVkW, kVkE, kVkA, kVkS, kVkD}, aim, table, shot, keys, circle};
  }
  // Leaves other flags as they are; a test that goes through several pockets resets aim first.
  void Choose(Pocket p) { aim.PocketFlags[static_cast<int>(p)] = true; }

  TableLayout layout = Layout800(20);
  AimState aim;
  BallTable table;
  ShotState shot;
  ScriptedKeys keys;
  RecordingCircle circle;
};

TEST(PocketPoints, MarkersAndTargetsOfBothLayouts) {
  const TableLayout small = Layout800(20);
  // The arrays are indexed by the Pocket value, so their order has to match the enum. Marker and
  // target are separate points: in the small layout the bottom-middle marker is at (400, 414), its
  // target at (399.5, 413).
  const TableLayout large = Layout1024(26);
  const Point16 smallMarkers[] = {{34, 32}, {400, 22}, {767, 32}, {34, 404}, {400, 414}, {767, 404}};
  const Point16 largeMarkers[] = {{44, 41}, {512, 31}, {982, 41}, {44, 517}, {512, 527}, {982, 517}};
  const PointF smallTargets[] = {{33, 32}, {399.5f, 22}, {766, 32}, {33, 404}, {399.5f, 413}, {766, 404}};
  const PointF largeTargets[] = {{43, 41}, {512, 28}, {981, 41}, {43, 517}, {512, 529}, {981, 517}};
  for (int p = 0; p < kPocketCount; ++p) {
    SCOPED_TRACE(p);
    const Pocket pocket = static_cast<Pocket>(p);
    EXPECT_EQ(PocketMarkerPoint(small, pocket), smallMarkers[p]);
    EXPECT_EQ(PocketMarkerPoint(large, pocket), largeMarkers[p]);
    EXPECT_EQ(PocketTargetPoint(small, pocket), smallTargets[p]);
    EXPECT_EQ(PocketTargetPoint(large, pocket), largeTargets[p]);
  }
}

TEST_F(PocketAiming, ScoreIsTheRoundedDistanceToTheChosenTarget) {
  struct Case { const char* name; Pocket pocket; int16_t x, y; int16_t want; };
  const Case cases[] = {
      {"top middle: round(sqrt(0.5^2 + 10^2))", Pocket::TopMiddle, 400, 32, 10},
      {"bottom middle target is one pixel nearer", Pocket::BottomMiddle, 400, 404, 9},
      {"resting 15 from the corner", Pocket::TopLeft, 48, 32, 15},
      // Halves go to even: 12.5, 13.5 and 18.5 from (399.5, 22) along the line y = 22.
      {"12.5 rounds to 12", Pocket::TopMiddle, 387, 22, 12},
      {"13.5 rounds to 14", Pocket::TopMiddle, 386, 22, 14},
      {"18.5 rounds to 18", Pocket::TopMiddle, 381, 22, 18},
      {"a far point saturates", Pocket::BottomRight, -32768, -32768, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    aim = AimState{};
    Choose(c.pocket);
    EXPECT_EQ(PocketScore(layout, aim, c.x, c.y), c.want);
  }
  aim = AimState{};
  // 0 is also the score of a ball resting right on the target, so the score alone does not tell
  // whether a pocket was chosen.
  EXPECT_EQ(PocketScore(layout, aim, 400, 32), 0);  // no pocket chosen
}

TEST_F(PocketAiming, FirstHeldKeyInOrderChoosesThePocket) {
  struct Case {
    const char* name;
    std::map<int32_t, int16_t> states;
    Pocket want;
    // The exact list of queries shows that reading stops at the first key that counts: with Q
    // held, W is never asked about.
    std::vector<int32_t> queried;
  };
  const Case cases[] = {
      {"Q and W held: top-left", {{81, kDown}, {87, kDown}}, Pocket::TopLeft, {81}},
      {"S held", {{83, kDown}}, Pocket::BottomMiddle, {81, 87, 69, 65, 83}},
      {"pressed since the last query counts", {{68, kPressed}}, Pocket::BottomRight,
       {81, 87, 69, 65, 83, 68}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    aim = AimState{};
    keys.states = c.states;
    // The log and the circle calls pile up in the fixture, so they are emptied before each case.
    keys.queried.clear();
    circle.calls.clear();
    PocketContext ctx = Context();
    ReadPocketKeys(ctx);
    EXPECT_EQ(ChosenPocket(aim), c.want);
    EXPECT_TRUE(aim.PocketSearchActive);
    EXPECT_EQ(keys.queried, c.queried);
    const Point16 at = PocketMarkerPoint(layout, c.want);
    // For a diameter of 20 the marker's sizes are a quarter and a half of it, 5 and 10.
    EXPECT_EQ(circle.calls, (std::vector<CircleCall>{{at.x, at.y, 5, 10, 0xFF0000}}));
  }
}

TEST_F(PocketAiming, SharedKeyCodeSelectsTheEarlierPocket) {
  // The first two pockets share code 81. The search stops at the first match, so top-middle cannot
  // be reached by key with this binding.
  PocketContext ctx{layout, {81, 81, 69, 65, 83, 68}, aim, table, shot, keys, circle};
  keys.states = {{81, kDown}};
  ReadPocketKeys(ctx);
  EXPECT_EQ(ChosenPocket(aim), Pocket::TopLeft);
}

TEST_F(PocketAiming, NoKeyReturnsToIdleAndSwitchingKeepsTheBestAim) {
  PocketContext ctx = Context();
  // Stands for an aim already found, so that a reset would show.
  aim.BestAimPoint = {300, 200};
  aim.BestAimScore = 7;
  aim.LastAimScore = 7;
  keys.states = {{81, kDown}};
  ReadPocketKeys(ctx);
  keys.states = {{69, kDown}};  // another pocket without an idle tick between
  ReadPocketKeys(ctx);
  EXPECT_EQ(ChosenPocket(aim), Pocket::TopRight);
  EXPECT_EQ(aim.BestAimPoint, (IntPoint{300, 200}));
  // The 7 earned for the first pocket still holds for the new one, so an aim there has to score 7
  // or less to replace it.
  EXPECT_EQ(aim.BestAimScore, 7);

  keys.states.clear();
  circle.calls.clear();
  ReadPocketKeys(ctx);
  EXPECT_FALSE(ChosenPocket(aim).has_value());
  EXPECT_FALSE(aim.PocketSearchActive);
  EXPECT_EQ(aim.BestAimPoint, (IntPoint{0, 0}));
  // The idle values: a first aim must score 18 or less to be taken, and a last score of 20 lies
  // outside that limit.
  EXPECT_EQ(aim.BestAimScore, 18);
  EXPECT_EQ(aim.LastAimScore, 20);
  EXPECT_TRUE(circle.calls.empty());
}

TEST_F(PocketAiming, MarkerSizeFollowsTheDiameter) {
  layout = Layout1024(26);  // 6.5 → 6 and 13
  aim.PocketFlags[static_cast<int>(Pocket::TopMiddle)] = true;
  PocketContext ctx = Context();
  DrawPocketMarker(ctx);
  EXPECT_EQ(circle.calls, (std::vector<CircleCall>{{512, 31, 6, 13, 0xFF0000}}));
  aim = AimState{};
  DrawPocketMarker(ctx);
  EXPECT_EQ(circle.calls.size(), 1u);  // no pocket chosen: nothing drawn
}

TEST_F(PocketAiming, TrackBestAimTakesEqualOrBetterScores) {
  Choose(Pocket::TopLeft);
  aim.PocketSearchActive = true;
  // The ball scored is the one in the first cue hit, here index 3, which is why the loop below
  // moves Balls[3].
  shot.CueHits[0] = 3;
  PocketContext ctx = Context();
  struct Step { const char* name; float restX; IntPoint cursor; int16_t last, best; IntPoint bestAt; };
  // The steps build on one another, as aim is not reset between them. The rest point lies on the
  // target's row, y = 32, so the score is the rounded rest x less 33: 52 gives 19, 51 gives 18 and
  // 40 gives 7. Equal scores replace the earlier aim, so the cursor of the latest of them is kept.
  const Step steps[] = {
      {"19 is not taken", 52, {100, 100}, 19, 18, {0, 0}},
      {"18 is taken", 51, {110, 100}, 18, 18, {110, 100}},
      {"a later 18 replaces it", 50.6f, {120, 100}, 18, 18, {120, 100}},  // rest x rounds to 51
      {"19 again is not", 52.4f, {130, 100}, 19, 18, {120, 100}},  // rest x rounds to 52
      {"better is taken", 40, {140, 100}, 7, 7, {140, 100}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    table.Balls[3].RestX = s.restX;
    table.Balls[3].RestY = 32;
    aim.CursorPos = s.cursor;
    TrackBestAim(ctx);
    EXPECT_EQ(aim.LastAimScore, s.last);
    EXPECT_EQ(aim.BestAimScore, s.best);
    EXPECT_EQ(aim.BestAimPoint, s.bestAt);
  }
  EXPECT_TRUE(HasBestAim(aim));
}

TEST_F(PocketAiming, TrackBestAimNeedsAStruckBallAndASearch) {
  Choose(Pocket::TopLeft);
  // Right on the top-left target, which would score 0; the two calls below leave the aim untouched
  // because one condition is missing each time, not because the ball lies badly.
  table.Balls[0].RestX = 33;
  table.Balls[0].RestY = 32;
  aim.CursorPos = {100, 100};
  PocketContext ctx = Context();
  aim.PocketSearchActive = true;
  shot.CueHits[0] = kNoBall;
  TrackBestAim(ctx);
  aim.PocketSearchActive = false;
  shot.CueHits[0] = 0;
  TrackBestAim(ctx);
  EXPECT_EQ(aim.LastAimScore, 20);
  EXPECT_EQ(aim.BestAimPoint, (IntPoint{0, 0}));
  EXPECT_FALSE(HasBestAim(aim));
  // A first object ball still moving has the rest point (0, 0) and scores far above 18.
  aim.PocketSearchActive = true;
  // From (0, 0) to the target (33, 32) is sqrt(1089 + 1024), about 45.97, so the last score
  // becomes 46 while the best aim stays unset.
  table.Balls[0].RestX = table.Balls[0].RestY = 0;
  TrackBestAim(ctx);
  EXPECT_EQ(aim.LastAimScore, 46);
  EXPECT_EQ(aim.BestAimPoint, (IntPoint{0, 0}));
}

// With a ball on, an aim whose first object ball is another is a foul and is not scored, however
// well it pots; the same aim on a ball on is.
TEST_F(PocketAiming, TrackBestAimScoresOnlyAFirstBallOn) {
  Choose(Pocket::TopLeft);
  aim.PocketSearchActive = true;
  table.Balls[1].RestX = 33;
  table.Balls[1].RestY = 32;
  shot.CueHits[0] = 1;
  aim.CursorPos = {100, 100};
  PocketContext ctx = Context();
  // Bit i stands for ball i. Ball 1 rests on the target but only bit 0 is set, so the last score
  // keeps its starting 20; with bit 1 set the same aim scores 0.
  ctx.onBalls = 1u << 0;
  TrackBestAim(ctx);
  EXPECT_EQ(aim.LastAimScore, 20);
  EXPECT_FALSE(HasBestAim(aim));
  ctx.onBalls = 1u << 1;
  TrackBestAim(ctx);
  EXPECT_EQ(aim.LastAimScore, 0);
  EXPECT_EQ(aim.BestAimPoint, (IntPoint{100, 100}));
}

TEST_F(PocketAiming, BestAimWithAZeroCoordinateIsNone) {
  // The point (0, 0) means no aim yet, and one zero coordinate is enough to count as that, so an
  // aim with x = 0 is not reported even though y is set.
  aim.BestAimPoint = {0, 120};
  EXPECT_FALSE(HasBestAim(aim));
  aim.BestAimPoint = {5, 120};
  EXPECT_TRUE(HasBestAim(aim));
}

}  // namespace
}  // namespace core
