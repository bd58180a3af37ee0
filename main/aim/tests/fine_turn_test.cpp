// Keyboard fine tuning as the form's timer runs it: taps, holds, the repeat rate and which key
// state each tick uses up.
#include <gtest/gtest.h>

#include <vector>

#include "core/virtual_keys.h"
#include "main/aim/tests/aim_fixture.h"

namespace vantelo::aim::testing {
namespace {

// The cue ball at (400, 218) on the 800 table.
class FineTurnTest : public AimTest {
 protected:
  FineTurnTest() {
    const artwork::SceneBall scene[] = {{400, 218, artwork::BallStyle::Cue}};
    OpenGame(scene);
    CaptureAndScan();
  }
  void Tick() { form.TimerFineTurn_Timer(); }
};

TEST_F(FineTurnTest, TapAndHoldStepTheAimByTheSmallestTurn) {
  ASSERT_EQ(state.table.Cue.X, 400);
  ASSERT_EQ(state.table.Cue.Y, 218);
  enum class Press { Tap, Hold };
  struct Case {
    const char* name;
    core::IntPoint from;
    int32_t key;
    Press press;
    core::IntPoint to;
    int32_t interval;  ///< of TimerFineTurn after the tick, ms
  };
  const Case cases[] = {
      {"Z tapped: clockwise", {600, 218}, core::kVkZ, Press::Tap, {650, 219}, 250},
      {"X tapped: counter-clockwise", {600, 218}, core::kVkX, Press::Tap, {650, 217}, 250},
      {"Z held: the 5 x 5 square", {600, 218}, core::kVkZ, Press::Hold, {602, 219}, 29},
      {"X held", {600, 218}, core::kVkX, Press::Hold, {602, 217}, 29},
      {"Z tapped above the cue ball", {400, 100}, core::kVkZ, Press::Tap, {401, 50}, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoveMouseTo(c.from.x, c.from.y);
    if (c.press == Press::Tap) {
      desktop.TapKey(c.key);
    } else {
      desktop.PressKey(c.key);
    }
    Tick();
    EXPECT_EQ(CursorInGame(), c.to);
    EXPECT_EQ(form.TimerFineTurn().Interval(), c.interval);
    EXPECT_TRUE(form.TimerFineTurn().Enabled());
    desktop.ReleaseKey(c.key);
    Tick();  // nothing held: back to idle polling
    EXPECT_EQ(CursorInGame(), c.to);
    EXPECT_EQ(form.TimerFineTurn().Interval(), 250);
    EXPECT_EQ(state.aim.FineTuneHoldCount, 0);
  }
}

TEST_F(FineTurnTest, HoldingRepeatsFasterDownToFiveMillisecondsAndReleaseReturnsToIdle) {
  MoveMouseTo(600, 218);
  desktop.PressKey(core::kVkZ);
  std::vector<int32_t> intervals;
  for (int t = 0; t < 30; ++t) {
    Tick();
    intervals.push_back(form.TimerFineTurn().Interval());
  }
  std::vector<int32_t> want;
  for (int32_t ms = 29; ms >= 5; --ms) want.push_back(ms);
  want.resize(30, 5);
  EXPECT_EQ(intervals, want);
  EXPECT_EQ(state.aim.FineTuneHoldCount, 25);
  EXPECT_EQ(desktop.CursorMoves().size(), 30u) << "a step on every tick";
  const core::IntPoint held = CursorInGame();
  EXPECT_GT(held.y, 218) << "turned clockwise: downwards on the right of the cue ball";

  // Z let go and X tapped before the next tick: one careful step at the idle rate; only a tick
  // without any key clears the count.
  desktop.ReleaseKey(core::kVkZ);
  desktop.TapKey(core::kVkX);
  Tick();
  EXPECT_EQ(form.TimerFineTurn().Interval(), 250);
  EXPECT_EQ(state.aim.FineTuneHoldCount, 25);
  const core::IntPoint tapped = CursorInGame();
  EXPECT_NE(tapped, held);
  Tick();
  EXPECT_EQ(form.TimerFineTurn().Interval(), 250);
  EXPECT_EQ(state.aim.FineTuneHoldCount, 0);
  EXPECT_EQ(CursorInGame(), tapped);
}

TEST_F(FineTurnTest, ZAndXTappedBetweenTheSameTicksStepOnConsecutiveTicks) {
  MoveMouseTo(600, 218);
  desktop.TapKey(core::kVkZ);
  desktop.TapKey(core::kVkX);
  Tick();
  EXPECT_EQ(CursorInGame(), (core::IntPoint{650, 219}));
  EXPECT_EQ(desktop.KeyQueryCount(core::kVkX), 0) << "X is not queried once Z was tapped";
  Tick();
  EXPECT_EQ(desktop.CursorMoves().size(), 2u);
  const core::IntPoint back = CursorInGame();
  // Cross product of the two aims from the cue ball: negative for a counter-clockwise turn.
  EXPECT_LT((650 - 400) * (back.y - 218) - (219 - 218) * (back.x - 400), 0) << "the second step turned back";
  Tick();
  EXPECT_EQ(desktop.CursorMoves().size(), 2u) << "both taps are used up";
}

TEST_F(FineTurnTest, TapFarFromTheTableLeavesTheCursorWhereItIs) {
  for (const core::IntPoint screen : {core::IntPoint{1270, 1000}, core::IntPoint{5, 5}}) {
    desktop.MoveMouse(screen.x, screen.y);
    desktop.TapKey(core::kVkZ);
    Tick();
    EXPECT_EQ(desktop.CursorPos(), screen);
  }
}

}  // namespace
}  // namespace vantelo::aim::testing
