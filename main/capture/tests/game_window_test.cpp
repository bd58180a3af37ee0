#include "main/capture/game_window.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/fake/fake_desktop.h"

namespace vantelo::capture {
namespace {

using platform::Rect;
using platform::WindowHandle;
using platform::fake::WindowSetup;

class GameWindowTest : public ::testing::Test {
 protected:
  GameWindowTest() {
    settings.Diameter = 21.5;
    settings.DiameterMax = 27.5;
  }
  WindowHandle AddWindow(const std::string& cls, Rect outer) {
    WindowSetup setup{cls, outer};
    setup.pixels = core::Image(outer.Width(), outer.Height());
    for (int32_t y = 0; y < setup.pixels.height; ++y) {
      for (int32_t x = 0; x < setup.pixels.width; ++x) setup.pixels.At(x, y) = core::Rgb(x & 0xFF, y & 0xFF, (x >> 8) + 16 * (y >> 8));
    }
    return desktop.AddWindow(setup);
  }

  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork network{loop};
  platform::fake::FakeDesktop desktop{loop, network};
  core::TableLayout layout;
  settings::VanteloSettings settings;
  GameWindowCapture capture{desktop, desktop, desktop, layout, settings};
};

TEST_F(GameWindowTest, ClassAndWidthDecideAndARejectedWidthKeepsTheLayout) {
  struct Case {
    const char* name;
    const char* cls;
    int32_t width;
    bool found;
    bool takesHandle;  ///< GameWindow and origin now name the new window
  };
  const Case cases[] = {
      {"800 wide, first prefix", "AfxWnd42s", 800, true, true},
      {"1024 wide, second prefix", "ThunderRT6FormDC", 1024, true, true},
      {"second prefix exactly", "ThunderRT6", 800, true, true},
      {"lower case", "afxwnd42s", 800, false, false},
      {"shorter than the prefix", "AfxWnd4", 800, false, false},
      {"prefix not at the start", "xAfxWnd42", 800, false, false},
      {"801 wide", "AfxWnd42s", 801, false, true},
      {"1023 wide", "ThunderRT6Main", 1023, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::FakeDesktop d{loop, network};
    core::TableLayout active;
    GameWindowCapture cap{d, d, d, active, settings};
    // An earlier capture of a 1024 window at (5, 6).
    d.AddWindow(WindowSetup{"AfxWnd42s", {5, 6, 5 + 1024, 6 + 700}});
    d.MoveMouse(10, 10);
    ASSERT_TRUE(cap.FindGameWindow());
    const WindowHandle previous = cap.GameWindow();
    const core::TableLayout before = active;

    const WindowHandle w = d.AddWindow(WindowSetup{c.cls, {100, 50, 100 + c.width, 650}});
    d.MoveMouse(433, 282);
    EXPECT_EQ(cap.FindGameWindow(), c.found);
    EXPECT_EQ(cap.GameWindow(), c.takesHandle ? w : previous);
    EXPECT_EQ(cap.GameWindowLeft(), c.takesHandle ? 100 : 5);
    EXPECT_EQ(cap.GameWindowTop(), c.takesHandle ? 50 : 6);
    if (c.found) {
      const core::TableLayout want = c.width == 800 ? core::Layout800(21.5) : core::Layout1024(27.5);
      EXPECT_EQ(active.LayoutWidth, want.LayoutWidth);
      EXPECT_EQ(active.InnerRight, want.InnerRight);
      EXPECT_EQ(active.BallRadius, want.BallRadius);
      EXPECT_EQ(active.BallDiameter, want.BallDiameter);
      EXPECT_EQ(active.IsLargeLayout, want.IsLargeLayout);
    } else {
      EXPECT_EQ(active.LayoutWidth, before.LayoutWidth);
      EXPECT_EQ(active.BallDiameter, before.BallDiameter);
      EXPECT_TRUE(active.IsLargeLayout);
    }
  }
}

TEST_F(GameWindowTest, NothingUnderTheCursorOrACornerBeyond16BitsChangesNothing) {
  desktop.MoveMouse(1200, 1000);
  EXPECT_FALSE(capture.FindGameWindow());

  platform::fake::FakeDesktop wide{loop, network, "127.0.0.1", 50000, 1024};
  GameWindowCapture cap{wide, wide, wide, layout, settings};
  wide.AddWindow(WindowSetup{"AfxWnd42s", {40000, 0, 40800, 600}});
  wide.MoveMouse(40100, 300);
  EXPECT_FALSE(cap.FindGameWindow());
  EXPECT_FALSE(cap.GameWindow());
  EXPECT_EQ(cap.GameWindowLeft(), 0);
  EXPECT_EQ(layout.LayoutWidth, 0);
}

TEST_F(GameWindowTest, DiameterComesFromTheSettingsAtEachDetection) {
  AddWindow("AfxWnd42s", {100, 50, 900, 650});
  desktop.MoveMouse(433, 282);
  ASSERT_TRUE(capture.FindGameWindow());
  EXPECT_EQ(layout.BallDiameter, 21.5);
  settings.Diameter = 22.25;  // read again by "ReLoad"
  ASSERT_TRUE(capture.FindGameWindow());
  EXPECT_EQ(layout.BallDiameter, 22.25);
}

TEST_F(GameWindowTest, CopyIsTheLayoutSizeFromTheClientCornerAndFreshEachTime) {
  const WindowHandle w = AddWindow("AfxWnd42s", {100, 50, 900, 650});
  desktop.MoveMouse(433, 282);
  ASSERT_TRUE(capture.FindGameWindow());
  core::Image pic(3, 3, 0x123456);
  capture.CopyTableImage(pic);
  ASSERT_EQ(pic.width, 800);
  ASSERT_EQ(pic.height, 436);
  const core::Image& source = desktop.Find(w)->pixels;
  EXPECT_EQ(pic.At(0, 0), source.At(0, 0));
  EXPECT_EQ(pic.At(799, 435), source.At(799, 435));
  EXPECT_EQ(pic.At(333, 232), source.At(333, 232));
  EXPECT_EQ(desktop.LiveDcCount(), 0) << "the window's context is given back";

  core::Image changed = source;
  changed.At(333, 232) = 0xFFFFFF;
  desktop.SetWindowPixels(w, changed);
  const core::TableLayout first = layout;
  ASSERT_TRUE(capture.FindGameWindow());
  capture.CopyTableImage(pic);
  EXPECT_EQ(pic.At(333, 232), 0xFFFFFFu);
  EXPECT_EQ(layout.LayoutWidth, first.LayoutWidth);
  EXPECT_EQ(layout.InnerBottom, first.InnerBottom);
  EXPECT_TRUE(desktop.DrawingFaults().empty());
}

TEST_F(GameWindowTest, FramedWindowIsCopiedFromItsClientArea) {
  WindowSetup setup{"ThunderRT6FormDC", {100, 50, 900, 650}};
  setup.frameLeft = 3;
  setup.frameTop = 22;
  setup.pixels = core::Image(794, 575, 0x00FF00);
  setup.pixels.At(0, 0) = 0x0000FF;
  desktop.AddWindow(setup);
  desktop.MoveMouse(433, 282);
  ASSERT_TRUE(capture.FindGameWindow());
  core::Image pic;
  capture.CopyTableImage(pic);
  EXPECT_EQ(pic.At(0, 0), 0x0000FFu);
  EXPECT_EQ(pic.At(799, 0), 0u) << "beyond the client area";
  // The conversions use the outer corner; the system makes no correction for the frame.
  core::IntPoint p{433, 282};
  capture.ScreenToGameWindow(p);
  EXPECT_EQ(p, (core::IntPoint{333, 232}));
}

TEST_F(GameWindowTest, ConversionsUseTheOriginOfTheLatestMatch) {
  AddWindow("AfxWnd42s", {100, 50, 900, 650});
  desktop.MoveMouse(433, 282);
  ASSERT_TRUE(capture.FindGameWindow());
  struct Case {
    const char* name;
    bool toWindow;
    core::IntPoint in, want;
  };
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {"cursor to window", true, {433, 282}, {333, 232}},
      {"window to screen", false, {33, 32}, {133, 82}},
      {"left of the window", true, {0, 0}, {-100, -50}},
      {"saturates low", true, {kMin + 5, kMin}, {kMin, kMin}},
      {"saturates high", false, {kMax - 5, kMax}, {kMax, kMax}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::IntPoint p = c.in;
    if (c.toWindow) {
      capture.ScreenToGameWindow(p);
    } else {
      capture.GameWindowToScreen(p);
    }
    EXPECT_EQ(p, c.want);
  }
}

}  // namespace
}  // namespace vantelo::capture
