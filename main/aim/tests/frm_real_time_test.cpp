#include "main/aim/frm_real_time.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_desktop.h"

namespace vantelo::aim {
namespace {

struct NoLinkReports : state::LinkReports {
  void SendBallList() override {}
  void ReportPosition() override {}
  void SendEnd() override {}
};

class FrmRealTimeTest : public ::testing::Test {
 protected:
  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork network{loop};
  platform::fake::FakeDesktop desktop{loop, network};
  state::ProgramState state{desktop.ports()};
  NoLinkReports link;
};

TEST_F(FrmRealTimeTest, LoadsHiddenWithItsTimersDisabled) {
  FrmRealTime form(desktop.ports(), state, link, {});
  ASSERT_TRUE(form.hWnd());
  EXPECT_FALSE(desktop.IsWindowVisible(form.hWnd()));
  EXPECT_EQ(desktop.Text(form.hWnd()), "VanteloRealTime");
  EXPECT_FALSE(form.TimerDrawLines().Enabled());
  EXPECT_EQ(form.TimerDrawLines().Interval(), 10);
  EXPECT_FALSE(form.TimerFineTurn().Enabled());
  EXPECT_EQ(form.TimerFineTurn().Interval(), 250);
}

TEST_F(FrmRealTimeTest, UnloadGivesTheHotKeysBack) {
  struct Case {
    const char* name;
    bool byClose;  ///< closed by the platform rather than unloaded by the program
  };
  for (const Case c : {Case{"unloaded", false}, Case{"closed", true}}) {
    SCOPED_TRACE(c.name);
    FrmRealTime form(desktop.ports(), state, link, {});
    form.RegisterAimKeys();
    const platform::WindowHandle window = form.hWnd();
    if (c.byClose) {
      desktop.RequestClose(window);
      loop.RunPending();
    } else {
      form.Unload();
    }
    EXPECT_FALSE(form.Overlay().IsDrawing());
    EXPECT_EQ(desktop.LivePenCount(), 0);
    EXPECT_EQ(desktop.LiveDcCount(), 0);
    EXPECT_EQ(desktop.Find(window), nullptr);
    EXPECT_TRUE(desktop.HotKeys().empty()) << "the keys went with the window";
    EXPECT_TRUE(desktop.DrawingFaults().empty());
  }
}

}  // namespace
}  // namespace vantelo::aim
