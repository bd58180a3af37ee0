#include "core/shot_advisor.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/ball_on.h"
#include "core/host.h"
#include "core/pot_map.h"
#include "core/shot_simulation.h"

namespace core {
namespace {

constexpr int32_t kRed = 0x2A26A3, kBrown = 0x2F4975;

struct Ball {
  float x, y;
  int32_t colour;
};

BallTable MakeTable(float cueX, float cueY, const std::vector<Ball>& balls) {
  BallTable table;
  table.Cue.X = cueX;
  table.Cue.Y = cueY;
  table.Cue.OnTable = true;
  for (const Ball& b : balls) {
    BallRecord& r = table.Balls[static_cast<size_t>(++table.HighestIndex)];
    r.Number = table.HighestIndex;
    r.X = b.x;
    r.Y = b.y;
    r.Colour = b.colour;
    r.OnTable = true;
  }
  return table;
}

// The cue ball close behind the brown, the one red far beyond it on the same line: from the cue
// ball the brown hides every straight line to the red.
BallTable SnookeredBehindTheBrown() { return MakeTable(400, 300, {{425, 300, kBrown}, {700, 300, kRed}}); }

// What the cue ball does aimed in `direction`: its first object ball and the cushions before it.
struct CueOutcome {
  int16_t first;
  int32_t cushions;
};
CueOutcome Predict(const PotSweepInput& input, double direction) {
  BallTable table = input.table;
  ShotState shot;
  NullHost line;
  ShotContext ctx{input.layout, input.ReboundRate, input.AnglePower, table, shot, line};
  table.Cue.Direction = direction;
  table.Cue.Power = input.power;
  SimulateShot(ctx);
  return {shot.CueHits[0], ctx.cueSegments - 1};
}

// Snookered on a red: every escape reaches the red after its one or two cushions, from its
// shown aim, from every aim of its run and from its cursor, and the aims beyond its run's ends
// do not; the widest come first.
TEST(ShotAdvisor, EscapesReachTheBallOnRoundTheCushions) {
  const TableLayout layout = Layout800(21.8);
  const BallTable table = SnookeredBehindTheBrown();
  const PotSweepInput input{layout, table, 4000, 0.7825, 1.33, BallsOn(table, BallOn::ARed)};
  ASSERT_EQ(input.onBalls, 0b10u);
  const PotMap map = SweepPots(input, 2);
  const Escapes escapes = FindEscapes(input, map);
  ASSERT_TRUE(escapes.snookered);
  ASSERT_GE(escapes.shown.size(), 2u);
  ASSERT_LE(escapes.shown.size(), kShownEscapes);
  const auto at = [&](int32_t step) { return ((step % map.steps + map.steps) % map.steps) * map.turn; };
  for (size_t i = 0; i < escapes.shown.size(); ++i) {
    SCOPED_TRACE(i);
    const Escape& e = escapes.shown[i];
    EXPECT_EQ(e.objectBall, 1);
    EXPECT_GE(e.cushions, 1);
    EXPECT_LE(e.cushions, kEscapeCushions);
    if (i > 0) {
      const Escape& before = escapes.shown[i - 1];
      EXPECT_TRUE(before.run.Steps() > e.run.Steps() ||
                  (before.run.Steps() == e.run.Steps() && before.cushions <= e.cushions));
    }
    EXPECT_EQ((e.run.first + e.run.before) % map.steps, e.step);
    for (int32_t k = -e.run.before; k <= e.run.after; ++k) {
      const CueOutcome o = Predict(input, at(e.step + k));
      ASSERT_EQ(o.first, 1) << k;
      ASSERT_EQ(o.cushions, e.cushions) << k;
    }
    for (const int32_t beyond : {e.run.first - 1, e.run.last + 1}) {
      const CueOutcome o = Predict(input, at(beyond));
      EXPECT_FALSE(o.first == 1 && o.cushions == e.cushions) << beyond;
    }
    ASSERT_FALSE(e.cuePath.empty());
    EXPECT_EQ(static_cast<int32_t>(e.cuePath.size()), e.cushions + 1);
    EXPECT_EQ(e.ghost, (PointF{e.cuePath.back().x2, e.cuePath.back().y2}));
    ASSERT_TRUE(e.cursor.has_value());
    BallTable live = table;
    ShotState shot;
    NullHost line;
    ShotContext ctx{layout, 0.7825, 1.33, live, shot, line};
    live.Cue.Direction = AngleOf(static_cast<float>(e.cursor->x) - live.Cue.X, static_cast<float>(e.cursor->y) - live.Cue.Y);
    live.Cue.Power = 4000;
    SimulateShot(ctx);
    EXPECT_EQ(shot.CueHits[0], 1);
    EXPECT_EQ(ctx.cueSegments - 1, e.cushions);
  }
}

TEST(ShotAdvisor, NoEscapesWithoutASnooker) {
  const TableLayout layout = Layout800(21.8);
  struct Case {
    const char* name;
    BallTable table;
    BallOn on;
  };
  const Case cases[] = {
      {"any ball: the brown in front is on", SnookeredBehindTheBrown(), BallOn::AnyBall},
      {"the red in plain view", MakeTable(400, 300, {{425, 200, kBrown}, {700, 300, kRed}}), BallOn::ARed},
      {"nothing on at all", MakeTable(400, 300, {{700, 300, kRed}}), BallOn::AColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PotSweepInput input{layout, c.table, 4000, 0.7825, 1.33, BallsOn(c.table, c.on)};
    const Escapes escapes = FindEscapes(input, SweepPots(input, 2));
    EXPECT_FALSE(escapes.snookered);
    EXPECT_TRUE(escapes.shown.empty());
  }
}

// The escapes first (snookered), then the widest margin first, a tie to the shorter travel of
// the object ball; what has no cursor is left out.
TEST(ShotAdvisor, StepOrderTakesTheEscapesThenTheWidestPotFirst) {
  const auto pot = [](int32_t steps, float travel, bool cursor) {
    PotPath p;
    p.margin.after = steps - 1;
    p.travel = travel;
    if (cursor) p.cursor = IntPoint{static_cast<int32_t>(travel), steps};
    return std::optional<PotPath>(p);
  };
  ShownPots pots;
  pots[0] = pot(5, 100, true);
  pots[2] = pot(9, 300, true);
  pots[4] = pot(5, 50, true);
  pots[5] = pot(40, 10, false);
  Escapes escapes;
  escapes.snookered = true;
  escapes.shown.resize(2);
  escapes.shown[1].cursor = IntPoint{7, 8};
  const std::vector<StepTarget> want = {
      {true, 1, {7, 8}}, {false, 2, {300, 9}}, {false, 4, {50, 5}}, {false, 0, {100, 5}}};
  EXPECT_EQ(StepOrder(pots, escapes), want);
  EXPECT_TRUE(StepOrder(ShownPots{}, Escapes{}).empty());
}

}  // namespace
}  // namespace core
