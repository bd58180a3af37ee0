/*
 * Follows the form's window from loading to unloading: it starts hidden with both timers off, is
 * created by Form_Load once only, and takes the pens, drawing context, hot keys and timers with it
 * when it goes. The extra forms built here share the fixture's state, link and fake desktop, so
 * the desktop's counts cover them all.
 */
#include "main/aim/frm_real_time.h"

#include <gtest/gtest.h>

#include "main/aim/tests/aim_fixture.h"

namespace vantelo::aim::testing {
namespace {

using FrmRealTimeTest = AimTest;

TEST_F(FrmRealTimeTest, LoadsHiddenWithItsTimersDisabled) {
  ASSERT_TRUE(form.Window());
  EXPECT_FALSE(desktop.IsWindowVisible(form.Window()));
  EXPECT_EQ(desktop.Text(form.Window()), "VanteloRealTime");
  EXPECT_FALSE(form.TimerDrawLines().Enabled());
  EXPECT_EQ(form.TimerDrawLines().Interval(), 10);
  EXPECT_FALSE(form.TimerFineTurn().Enabled());
  EXPECT_EQ(form.TimerFineTurn().Interval(), 250);
}

TEST_F(FrmRealTimeTest, HasNoWindowUntilItsOwnerLoadsItAndLoadsOnce) {
  FrmRealTime later(desktop.ports(), state, link);
  EXPECT_FALSE(later.Window());
  const size_t windows = desktop.OwnWindows().size();
  later.Form_Load();
  const platform::WindowHandle window = later.Window();
  ASSERT_TRUE(window);
  later.Form_Load();
  EXPECT_EQ(later.Window(), window);
  // The count was taken before the first load, so one more window after two loads shows that the
  // second created none.
  EXPECT_EQ(desktop.OwnWindows().size(), windows + 1);
}

TEST_F(FrmRealTimeTest, UnloadInTheMiddleOfAnAimGivesEverythingBack) {
  struct Case {
    const char* name;
    bool byClose;  ///< closed by the platform rather than unloaded by the program
  };
  OpenGame(StandInScene800());
  // One capture serves both cases, as each new form scans the picture already held in the shared
  // state.
  Capture();
  for (const Case c : {Case{"unloaded", false}, Case{"closed", true}}) {
    SCOPED_TRACE(c.name);
    FrmRealTime aiming(desktop.ports(), state, link);
    aiming.Form_Load();
    aiming.ScanForTargetBalls();
    ASSERT_TRUE(aiming.Aiming());
    // At the draw timer's 10 ms interval this leaves room for several ticks, so the aim is cut off
    // while it is really drawing.
    loop.RunFor(50);
    ASSERT_FALSE(desktop.DrawOps().empty());
    const platform::WindowHandle window = aiming.Window();
    if (c.byClose) {
      desktop.RequestClose(window);
      loop.RunPending();
    } else {
      aiming.Unload();
    }
    EXPECT_FALSE(aiming.Overlay().IsDrawing());
    EXPECT_EQ(desktop.LivePenCount(), 0);
    EXPECT_EQ(desktop.LiveDcCount(), 0);
    EXPECT_EQ(desktop.Find(window), nullptr);
    EXPECT_TRUE(desktop.HotKeys().empty()) << "the keys went with the window";
    EXPECT_TRUE(desktop.DrawingFaults().empty());
    EXPECT_FALSE(aiming.Aiming()) << "the timers went with the window";
    // Earlier drawing is dropped first, so anything recorded in the next 500 ms could only come
    // from a timer that outlived its window.
    desktop.ClearDrawOps();
    loop.RunFor(500);
    EXPECT_TRUE(desktop.DrawOps().empty());
  }
}

}  // namespace
}  // namespace vantelo::aim::testing
