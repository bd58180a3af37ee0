// One whole aim on the fake desktop: the stand-in scene in a game window, a capture, the scan,
// the live loop over many ticks of the event loop while the mouse moves and the left button is
// held, and the teardown.
#include <gtest/gtest.h>

#include "core/virtual_keys.h"
#include "main/aim/tests/aim_fixture.h"

namespace vantelo::aim::testing {
namespace {

TEST_F(AimTest, WholeCycleDrawsWhatThePredictionDrawsAndGivesEverythingBack) {
  OpenGame(StandInScene800());
  CaptureAndScan();
  ASSERT_TRUE(form.Aiming());
  ASSERT_TRUE(form.TimerFineTurn().Enabled());
  EXPECT_EQ(state.table.Cue.X, 722);
  EXPECT_EQ(state.table.Cue.Y, 288);
  EXPECT_EQ(state.table.HighestIndex, 20);

  // Aims at several balls and cushions, once round the cue ball; each cursor stays for a few
  // ticks, so the markers show what the previous prediction struck.
  const core::IntPoint cursors[] = {{640, 58},  {663, 143}, {519, 265}, {693, 300}, {651, 384},
                                    {760, 420}, {790, 288}, {5, 5},     {387, 255}, {700, 295}};
  int32_t flushes = desktop.FlushCount();
  int32_t ticks = 0;
  int32_t struckRings = 0;
  for (const core::IntPoint& c : cursors) {
    MoveMouseTo(c.x, c.y);
    for (int t = 0; t < 3; ++t, ++ticks) {
      SCOPED_TRACE(::testing::Message() << "cursor " << c.x << "," << c.y << " tick " << t);
      const auto expected = ExpectedTick(state.settings.FullPower);
      desktop.ClearDrawOps();
      loop.RunFor(kDrawLinesIntervalMs);
      ASSERT_EQ(desktop.DrawOps(), expected);
      EXPECT_EQ(desktop.FlushCount(), ++flushes) << "every tick that drew ends with a flush";
      EXPECT_EQ(state.aim.LastCursorPos, c);
      EXPECT_LE(desktop.LivePenCount(), 2);
      for (const auto& op : desktop.DrawOps()) {
        struckRings += op.kind == platform::fake::DrawKind::Arc && op.box.Width() == 2 * 11 + 1 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(struckRings, 0) << "some prediction struck a ball";
  EXPECT_EQ(link.Count("ReportPosition"), ticks);
  EXPECT_TRUE(desktop.CursorMoves().empty()) << "no pocket key, no fine tuning: the program never moved the cursor";

  // The left button held from one tick on: full power at the press, half power 1750 ms later.
  MoveMouseTo(640, 58);
  desktop.PressKey(core::kVkLeftButton);
  loop.RunFor(kDrawLinesIntervalMs);
  const int32_t pressed = state.gauge.PressStartTime;
  ASSERT_NE(pressed, 0);
  for (int t = 0; t < 1750 / kDrawLinesIntervalMs && state.gauge.PressLatestTime - pressed < 1750; ++t) {
    loop.RunFor(kDrawLinesIntervalMs);
  }
  ASSERT_EQ(state.gauge.PressLatestTime - pressed, 1750) << "the button is sampled on every tick";
  const auto half = ExpectedTick(2000);
  desktop.ClearDrawOps();
  loop.RunFor(kDrawLinesIntervalMs);
  EXPECT_EQ(desktop.DrawOps(), half);
  // Released: the power stays on every further tick where the last press left it, 10 ms on.
  desktop.ReleaseKey(core::kVkLeftButton);
  for (int t = 0; t < 3; ++t) {
    const auto stays = ExpectedTick(static_cast<float>((1 - 1760.0 / 3500) * 4000));
    desktop.ClearDrawOps();
    loop.RunFor(kDrawLinesIntervalMs);
    EXPECT_EQ(desktop.DrawOps(), stays);
  }

  form.reset_all();
  EXPECT_FALSE(form.Aiming());
  EXPECT_EQ(desktop.LivePenCount(), 0);
  EXPECT_EQ(desktop.LiveDcCount(), 0);
  EXPECT_TRUE(desktop.HotKeys().empty());
  EXPECT_TRUE(desktop.DrawingFaults().empty());
  desktop.ClearDrawOps();
  loop.RunFor(1000);
  EXPECT_TRUE(desktop.DrawOps().empty()) << "no tick after the teardown";
}

}  // namespace
}  // namespace vantelo::aim::testing
