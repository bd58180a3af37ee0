// ScanForTargetBalls and reset_all: what an aim takes when it starts and gives back when it ends.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "main/aim/tests/aim_fixture.h"

namespace vantelo::aim::testing {
namespace {

using Calls = std::vector<std::string>;

class AimStartTest : public AimTest {
 protected:
  // Everything an aim holds has been given back.
  void ExpectIdle() {
    // Aiming() stands in for the draw timer here: in each case of the scan test below it equals
    // TimerDrawLines().Enabled().
    EXPECT_FALSE(form.Aiming());
    EXPECT_FALSE(form.TimerFineTurn().Enabled());
    EXPECT_FALSE(form.Overlay().IsDrawing());
    EXPECT_TRUE(desktop.HotKeys().empty());
    EXPECT_EQ(desktop.LiveDcCount(), 0);
    EXPECT_EQ(desktop.LivePenCount(), 0);
    EXPECT_TRUE(desktop.DrawingFaults().empty());
    // HighestIndex is the index of the last object ball, so -1 is an empty table, 0 means one ball
    // and 20 means 21.
    EXPECT_EQ(state.table.HighestIndex, -1);
    EXPECT_FALSE(state.table.Cue.OnTable);
  }
};

TEST_F(AimStartTest, ScanArmsTheTimersThatTheIconAndRemoteModeAllow) {
  struct Case {
    const char* name;
    bool iconHidden;
    bool remote;
    bool fineTurn;
    bool drawLines;
    Calls calls;  ///< link reports of the scan
  };
  // Two rules give the expected timers: fine turning runs when the icon is shown, and the draw
  // loop runs when the icon is shown or remote mode is on. Hidden with remote on therefore gives
  // false and true. The link hears of a scan in remote mode only.
  const Case cases[] = {
      {"icon shown, remote off", false, false, true, true, {}},
      {"icon hidden, remote off: nothing runs", true, false, false, false, {}},
      {"icon hidden, remote on: only the live loop", true, true, false, true, {"SendEnd", "SendBallList"}},
      {"icon shown, remote on", false, true, true, true, {"SendEnd", "SendBallList"}},
  };
  OpenGame(StandInScene800());
  // No reset_all between the cases, so each scan has to end the aim of the one before. A drawing
  // context left over from the previous case would make LiveDcCount 2 instead of 1, and the end
  // notice goes out ahead of the new ball list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.IconHidden = c.iconHidden;
    state.RemoteMode = c.remote;
    link.calls.clear();
    link.aimingAtBallList.clear();
    CaptureAndScan();

    EXPECT_TRUE(state.table.Cue.OnTable);
    EXPECT_EQ(state.table.HighestIndex, 20);
    EXPECT_EQ(desktop.HotKeys().size(), 13u) << "the keys are claimed whatever the icon";
    for (const auto& [key, holder] : desktop.HotKeys()) EXPECT_EQ(holder.first, form.Window());
    EXPECT_TRUE(form.Overlay().IsDrawing());
    EXPECT_EQ(desktop.LiveDcCount(), 1);
    EXPECT_EQ(form.TimerFineTurn().Enabled(), c.fineTurn);
    EXPECT_EQ(form.TimerDrawLines().Enabled(), c.drawLines);
    EXPECT_EQ(form.Aiming(), c.drawLines);
    EXPECT_EQ(link.calls, c.calls);
    for (const bool aiming : link.aimingAtBallList) EXPECT_FALSE(aiming) << "the list goes out before the loop runs";
  }
  form.reset_all();
  ExpectIdle();
}

TEST_F(AimStartTest, ScanWithoutCueBallResetsTwiceAndArmsNothing) {
  const auto scene = StandInScene800();
  ASSERT_EQ(scene.front().style, artwork::BallStyle::Cue);
  // The assertion above proves that the cue ball comes first, so subspan(1) removes it and leaves
  // the object balls in place.
  OpenGame(scene.subspan(1));
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "remote on" : "remote off");
    state.RemoteMode = remote;
    link.calls.clear();
    CaptureAndScan();
    ExpectIdle();
    // One end notice comes from each reset: one before the scan and one when no cue ball turns up.
    // With remote mode off the resets are silent.
    EXPECT_EQ(link.calls, remote ? (Calls{"SendEnd", "SendEnd"}) : Calls{});
    EXPECT_GT(desktop.PensCreated(), 0) << "the drawing was started before the scan";
  }
}

TEST_F(AimStartTest, ScanAfterAnAimStartsFromIdle) {
  OpenGame(StandInScene800());
  CaptureAndScan();
  // Only the window's pixels change; the handle stays the same, so the second scan meets an aim
  // that is still running on this game.
  ASSERT_TRUE(form.Aiming());
  // A second capture of a table without the cue ball: the earlier aim goes entirely.
  desktop.SetWindowPixels(game, artwork::RenderScene(core::Layout800(0), StandInScene800().subspan(1)));
  CaptureAndScan();
  ExpectIdle();
}

TEST_F(AimStartTest, ScanComparesWithTheReferenceOfTheActiveLayout) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "1024" : "800");
    const core::TableLayout layout = large ? core::Layout1024(0) : core::Layout800(0);
    const artwork::SceneBall balls[] = {{layout.InnerLeft + 200, layout.InnerTop + 100, artwork::BallStyle::Cue},
                                        {layout.InnerLeft + 400, layout.InnerTop + 150, artwork::BallStyle::Red}};
    OpenGame(balls, large);
    CaptureAndScan();
    EXPECT_EQ(state.layout.IsLargeLayout, large);
    EXPECT_TRUE(form.Aiming());
    EXPECT_EQ(state.table.Cue.X, static_cast<float>(balls[0].x));
    // One red beside the cue ball gives index 0, as the cue ball has its own record and is not
    // counted.
    EXPECT_EQ(state.table.HighestIndex, 0);
    form.reset_all();
    desktop.MoveWindowTo(game, 2000, 2000);  // out of the way of the next layout's window
  }
  // The pictures swapped: no ball can be told from the table, so no aim starts.
  std::swap(state.emptyTables.for800, state.emptyTables.for1024);
  OpenGame(StandInScene800());
  Capture();
  form.ScanForTargetBalls();
  EXPECT_FALSE(form.Aiming());
  EXPECT_FALSE(state.table.Cue.OnTable);
}

TEST_F(AimStartTest, ResetAllIsSafeWhenIdleAndSendsEachEndNotice) {
  state.RemoteMode = true;
  form.reset_all();
  form.reset_all();
  ExpectIdle();
  // An end notice goes out for each call, even with no aim to end; repeats are not filtered.
  EXPECT_EQ(link.calls, (Calls{"SendEnd", "SendEnd"}));
}

TEST_F(AimStartTest, ResetAllEmptiesTheAimButKeepsWhatOutlivesIt) {
  OpenGame(StandInScene800());
  CaptureAndScan();
  ASSERT_TRUE(form.Aiming());
  // This is a copy, taken before the reset clears the position in the table's own record.
  const core::BallRecord ball3 = state.table.Balls[3];
  // The values set from here on differ from what a reset leaves, so each check below can tell a
  // cleared field from an untouched one.
  state.gauge = state::PowerGauge{1234, 2345, true};
  state.aim.PocketSearchActive = true;
  state.aim.BestAimPoint = {300, 200};
  state.aim.BestAimScore = 4;
  state.aim.LastAimScore = 4;
  state.aim.LastCursorPos = {321, 123};
  state.aim.FineTuneHoldCount = 7;

  form.reset_all();
  ExpectIdle();
  EXPECT_EQ(state.table.Balls[3].Number, ball3.Number);
  EXPECT_EQ(state.table.Balls[3].Colour, ball3.Colour);
  EXPECT_EQ(state.table.Balls[3].X, 0);
  EXPECT_EQ(state.table.Cue.Colour, core::kWhite);
  EXPECT_EQ(state.table.Cue.Number, core::kCueNumber);
  EXPECT_EQ(state.gauge.PressStartTime, 0);
  EXPECT_FALSE(state.gauge.PowerPhase);
  EXPECT_FALSE(state.aim.PocketSearchActive);
  EXPECT_EQ(state.aim.BestAimPoint, (core::IntPoint{0, 0}));
  // Lower scores are better, and an aim above 18 never locks the cursor. A reset therefore puts
  // the best score at that limit, not at 0, which no later pot could beat, and the last score at
  // 20, beyond it.
  EXPECT_EQ(state.aim.BestAimScore, 18);
  EXPECT_EQ(state.aim.LastAimScore, 20);
  EXPECT_EQ(state.aim.LastCursorPos, (core::IntPoint{321, 123}));
  // The hold count belongs to the fine-turn timer, where a tick without any key clears it.
  EXPECT_EQ(state.aim.FineTuneHoldCount, 7);
}

}  // namespace
}  // namespace vantelo::aim::testing
