/*
 * Tests how the game window under the cursor is found, how its table is copied and how points are
 * converted, on a fake desktop whose windows, pixels and answer times the cases set. A detection
 * reads the ball diameter from the settings, gives a layout and remembers the window and its
 * corner; the copy and the conversions work from that, so the tests detect first. The aim notes in
 * a shared record which window it drew on. The copy then asks the game to repaint, hides forms of
 * ours that lie over the table, and reports in a verdict how far the picture can be used.
 */
#include "main/capture/game_window.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "platform/fake/fake_desktop.h"

namespace vantelo::capture {
namespace {

using platform::Rect;
using platform::WindowHandle;
using platform::fake::WindowSetup;

class GameWindowTest : public ::testing::Test {
 protected:
  GameWindowTest() {
    // The two values differ so that a test can tell which was used: Diameter goes into the 800
    // layout and DiameterMax into the 1024 one.
    settings.Diameter = 21.5;
    settings.DiameterMax = 27.5;
  }
  WindowHandle AddWindow(const std::string& cls, Rect outer) {
    WindowSetup setup{cls, outer};
    setup.pixels = core::Image(outer.Width(), outer.Height());
    for (int32_t y = 0; y < setup.pixels.height; ++y) {
      // The colour tells the position: red and green hold the low eight bits of x and y, blue the
      // bits above. (799, 435) gives red 31, green 179 and blue 3 + 16 = 19. No two pixels of an
      // 800 by 600 window match, so a copy shifted by even one pixel is noticed.
      for (int32_t x = 0; x < setup.pixels.width; ++x) setup.pixels.At(x, y) = core::Rgb(x & 0xFF, y & 0xFF, (x >> 8) + 16 * (y >> 8));
    }
    return desktop.AddWindow(setup);
  }

  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork network{loop};
  platform::fake::FakeDesktop desktop{loop, network};
  settings::VanteloSettings settings;
  OwnDrawingRecord ownDrawing;
  GameWindowCapture capture{desktop.ports(), settings, ownDrawing};
};

/// The layout of the game window under the cursor, which must be one.
core::TableLayout Find(GameWindowCapture& capture) {
  const std::optional<FoundGameWindow> found = capture.FindGameWindow();
  EXPECT_TRUE(found);
  return found ? found->layout : core::TableLayout{};
}

TEST_F(GameWindowTest, ClassAndWidthDecideAndARejectedWidthGivesNoLayout) {
  struct Case {
    const char* name;
    const char* cls;
    int32_t width;
    bool found;
    bool takesHandle;  ///< GameWindow and origin now name the new window
  };
  // Class comes before width. The prefix must match from the first letter and in case; if it does
  // not, the capture keeps its earlier window and corner. If it does, window and corner are taken
  // over even when the width then gives no layout, as with 801 and 1023.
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
    GameWindowCapture cap{d.ports(), settings, ownDrawing};
    // An earlier capture of a 1024 window at (5, 6).
    d.AddWindow(WindowSetup{"AfxWnd42s", {5, 6, 5 + 1024, 6 + 700}});
    d.MoveMouse(10, 10);
    ASSERT_TRUE(cap.FindGameWindow());
    const WindowHandle previous = cap.GameWindow();

    // The new window lies on top of the earlier one, and the cursor at (433, 282) is inside both.
    // A refused class must therefore end the search: looking further down would find the earlier
    // 1024 window, which fits.
    const WindowHandle w = d.AddWindow(WindowSetup{c.cls, {100, 50, 100 + c.width, 650}});
    d.MoveMouse(433, 282);
    const std::optional<FoundGameWindow> found = cap.FindGameWindow();
    EXPECT_EQ(found.has_value(), c.found);
    EXPECT_EQ(cap.GameWindow(), c.takesHandle ? w : previous);
    EXPECT_EQ(cap.GameWindowLeft(), c.takesHandle ? 100 : 5);
    EXPECT_EQ(cap.GameWindowTop(), c.takesHandle ? 50 : 6);
    if (found) {
      EXPECT_EQ(found->window, w);
      EXPECT_EQ(found->left, 100);
      EXPECT_EQ(found->top, 50);
      const core::TableLayout want = c.width == 800 ? core::Layout800(21.5) : core::Layout1024(27.5);
      EXPECT_EQ(found->layout.LayoutWidth, want.LayoutWidth);
      EXPECT_EQ(found->layout.InnerRight, want.InnerRight);
      EXPECT_EQ(found->layout.BallRadius, want.BallRadius);
      EXPECT_EQ(found->layout.BallDiameter, want.BallDiameter);
      EXPECT_EQ(found->layout.IsLargeLayout, want.IsLargeLayout);
    }
  }
}

TEST_F(GameWindowTest, NothingUnderTheCursorOrACornerBeyond16BitsChangesNothing) {
  desktop.MoveMouse(1200, 1000);
  EXPECT_FALSE(capture.FindGameWindow());

  // Class and width would do here, so the corner alone is the reason for the refusal: 40000 is
  // above 32767, the largest signed 16-bit value. The desktop is 50000 wide so that such a window
  // can be under the cursor.
  platform::fake::FakeDesktop wide{loop, network, "127.0.0.1", 50000, 1024};
  GameWindowCapture cap{wide.ports(), settings, ownDrawing};
  wide.AddWindow(WindowSetup{"AfxWnd42s", {40000, 0, 40800, 600}});
  wide.MoveMouse(40100, 300);
  EXPECT_FALSE(cap.FindGameWindow());
  EXPECT_FALSE(cap.GameWindow());
  EXPECT_EQ(cap.GameWindowLeft(), 0);
}

TEST_F(GameWindowTest, DiameterComesFromTheSettingsAtEachDetection) {
  AddWindow("AfxWnd42s", {100, 50, 900, 650});
  desktop.MoveMouse(433, 282);
  EXPECT_EQ(Find(capture).BallDiameter, 21.5);
  settings.Diameter = 22.25;  // read again by "ReLoad"
  EXPECT_EQ(Find(capture).BallDiameter, 22.25);
}

TEST_F(GameWindowTest, CopyIsTheLayoutSizeFromTheClientCornerAndFreshEachTime) {
  const WindowHandle w = AddWindow("AfxWnd42s", {100, 50, 900, 650});
  desktop.MoveMouse(433, 282);
  const core::TableLayout layout = Find(capture);
  // Starts with another size and colour, so the copy has to set the size itself.
  core::Image pic(3, 3, 0x123456);
  capture.CopyTableImage(layout, pic);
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
  const core::TableLayout again = Find(capture);
  capture.CopyTableImage(again, pic);
  EXPECT_EQ(pic.At(333, 232), 0xFFFFFFu);
  EXPECT_EQ(again.LayoutWidth, layout.LayoutWidth);
  EXPECT_EQ(again.InnerBottom, layout.InnerBottom);
  EXPECT_TRUE(desktop.DrawingFaults().empty());
}

TEST_F(GameWindowTest, FramedWindowIsCopiedFromItsClientArea) {
  WindowSetup setup{"ThunderRT6FormDC", {100, 50, 900, 650}};
  setup.frameLeft = 3;
  setup.frameTop = 22;
  // The outer window is 800 by 600. The frame takes 3 on the left and 22 above, and the 794 by 575
  // client area leaves 3 on the right and below.
  setup.pixels = core::Image(794, 575, 0x00FF00);
  setup.pixels.At(0, 0) = 0x0000FF;
  desktop.AddWindow(setup);
  desktop.MoveMouse(433, 282);
  const core::TableLayout layout = Find(capture);
  core::Image pic;
  capture.CopyTableImage(layout, pic);
  EXPECT_EQ(pic.At(0, 0), 0x0000FFu);
  EXPECT_EQ(pic.At(799, 0), 0u) << "beyond the client area";
  // The conversions use the outer corner; the system makes no correction for the frame.
  core::IntPoint p{433, 282};
  capture.ScreenToGameWindow(p);
  // 433 - 100 and 282 - 50; counted from the client corner it would be (330, 210).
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
  // The results must be clamped, since signed overflow is undefined in C++: kMin + 5 - 100 lies
  // below the range and becomes kMin, and kMax - 5 + 100 becomes kMax. A point left of or above
  // the window is no error and comes out negative.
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

// ------------------------------------------------------------------ copies free of our own

/// A game on the 800 table at (100, 50) that repaints only when asked, its capture, and what the
/// aim draws on it.
struct CleanCopyRig {
  CleanCopyRig() {
    const core::TableLayout l = core::Layout800(0);
    scene = artwork::RenderScene(l, std::vector<artwork::SceneBall>{{722, 288, artwork::BallStyle::Cue},
                                                                     {640, 58, artwork::BallStyle::Black},
                                                                     {519, 265, artwork::BallStyle::Yellow},
                                                                     {558, 194, artwork::BallStyle::Green},
                                                                     {410, 200, artwork::BallStyle::Red},
                                                                     {421, 210, artwork::BallStyle::Red}});
    // The window is exactly the table, 800 by 486 - 50 = 436, and has no frame, so a clean copy
    // must equal scene pixel for pixel.
    WindowSetup setup{"AfxWnd42s", {100, 50, 900, 486}};
    setup.pixels = scene;
    game = desktop.AddWindow(setup);
    desktop.MoveMouse(700, 400);  // the table, away from the windows the cases lay over it
  }

  /// Rings and a path as the aim draws them, through the game window's context.
  void DrawAim() {
    const platform::DcHandle dc = desktop.GetClientDc(game);
    const platform::PenHandle pen = desktop.CreateSolidPen(3, 0xFFFFFF);
    // The pen that was selected before is kept and put back, because GDI does not allow a pen to
    // be deleted while a context still has it selected.
    const platform::PenHandle stock = desktop.SelectPen(dc, pen);
    desktop.MoveTo(dc, 722, 288);
    desktop.LineTo(dc, 300, 120);
    // Equal start and end points make Arc draw the whole ellipse. The box around (722, 288) rings
    // the cue ball and the next one, around (410, 200), a red ball.
    desktop.Arc(dc, {700, 266, 745, 311}, 700, 266, 700, 266);
    desktop.Arc(dc, {388, 178, 433, 223}, 388, 178, 388, 178);
    desktop.SelectPen(dc, stock);
    desktop.DeletePen(pen);
    desktop.ReleaseClientDc(game, dc);
    // Without this note the capture would not know of the strokes, and would copy them without
    // asking for a repaint.
    ownDrawing.Drew(game);
  }

  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork network{loop};
  platform::fake::FakeDesktop desktop{loop, network};
  settings::VanteloSettings settings;
  OwnDrawingRecord ownDrawing;
  GameWindowCapture capture{desktop.ports(), settings, ownDrawing};
  core::Image scene;
  WindowHandle game;
};

TEST(CleanCopy, OurDrawingAndOurWindowsNeverReachTheCopy) {
  struct Case {
    const char* name;
    bool drawn;                 ///< the aim drew on the game since it last painted
    int32_t answerMs;           ///< the game's answer to a sent message; < 0: it hangs
    std::optional<Rect> ours;   ///< a form of ours at this place
    std::optional<Rect> other;  ///< another program's window above the game
    bool freeOfOurs, clean;
    int32_t hidden, paints;
    int64_t waitedMs;  ///< time spent waiting for the game
    bool copyFails = false;  ///< the screen cannot be read: every copy from the window fails
  };
  // In screen coordinates; less the corner (100, 50) it covers x 200 to 540 and y 200 to 268 of
  // the table. offTable starts at x 1000, right of the game's edge at 900.
  const Rect overTable{300, 250, 640, 318};  // the link window's size, over a red ball
  const Rect offTable{1000, 100, 1100, 200};
  // An answer within the bound costs waiting time but still gives a good copy. Once the bound is
  // used up the capture gives up, so 300 ms and a hang both cost kRepaintBoundMs once. A form
  // hidden for the copy needs a paint even with nothing drawn, since the game must redraw what the
  // form had covered.
  const Case cases[] = {
      {"nothing of ours: one copy, nothing asked", false, 0, std::nullopt, std::nullopt, true, true, 0, 0, 0},
      {"our form elsewhere", false, 0, offTable, std::nullopt, true, true, 0, 0, 0},
      {"our drawing, the game answers", true, 0, std::nullopt, std::nullopt, true, true, 0, 1, 0},
      // The paint, the next message, and the one before the copy that confirms the first.
      {"our drawing, a slow game", true, 60, std::nullopt, std::nullopt, true, true, 0, 1, 60 * 3},
      {"our drawing, the game answers too late", true, 300, std::nullopt, std::nullopt, false, false, 0, 0,
       kRepaintBoundMs},
      {"our drawing, the game hangs", true, -1, std::nullopt, std::nullopt, false, false, 0, 0, kRepaintBoundMs},
      {"our form over the table", false, 0, overTable, std::nullopt, true, true, 1, 1, 0},
      {"our form over the table, the game hangs", false, -1, overTable, std::nullopt, false, false, 1, 0,
       kRepaintBoundMs},
      {"another program's window over the table", false, 0, std::nullopt, Rect{150, 80, 250, 180}, true, false, 0, 0,
       0},
      // A copy that could not be made is no capture, whether or not the game was asked to repaint.
      {"nothing of ours, the copy fails", false, 0, std::nullopt, std::nullopt, false, false, 0, 0, 0, true},
      {"our drawing, the game answers, the copy fails", true, 0, std::nullopt, std::nullopt, false, false, 0, 1, 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CleanCopyRig t;
    WindowHandle form;
    if (c.ours) form = t.desktop.CreateForm(platform::FormOptions{"ours", *c.ours, true, true}, {});
    if (form) t.desktop.SetTopmost(form);
    if (c.other) {
      WindowSetup other{"Other", *c.other};
      other.pixels = core::Image(c.other->Width(), c.other->Height(), 0x00AA00AA);
      t.desktop.AddWindow(other);
    }
    if (c.drawn) t.DrawAim();
    t.desktop.SetAnswerDelay(t.game, c.answerMs);
    if (c.copyFails) t.desktop.FailNextWindowCopies(kConfirmingCopies + 1);
    const core::TableLayout layout = Find(t.capture);
    // A marker unlike the scene: if pic still equals it, a refused capture left the caller's
    // picture alone.
    const core::Image before(3, 3, 0x123456);
    core::Image pic = before;

    const CaptureVerdict v = t.capture.CopyTableImage(layout, pic);
    // Free of ours implies copied: the verdict must not call a picture good that was not made.
    EXPECT_TRUE(v.copied || !c.freeOfOurs);
    EXPECT_EQ(v.FreeOfOurs(), c.freeOfOurs);
    EXPECT_EQ(v.Clean(), c.clean);
    EXPECT_EQ(v.foreignWindowOver, c.other.has_value());
    EXPECT_FALSE(v.ownWindowOver) << "ours stepped aside";
    EXPECT_EQ(v.ownWindowsHidden, c.hidden);
    EXPECT_EQ(t.desktop.Find(t.game)->paints, c.paints);
    EXPECT_EQ(t.desktop.BlockedMilliseconds(), c.waitedMs);
    // A repaint that was asked for but not confirmed must leave the window on record, or the next
    // capture would copy the old strokes. Where the aim drew nothing there is no entry, even if
    // the game hangs.
    EXPECT_EQ(t.ownDrawing.MayShowOn(t.game), c.drawn && !c.freeOfOurs) << "kept until a repaint is confirmed";
    if (form) {
      EXPECT_TRUE(t.desktop.IsWindowVisible(form)) << "shown again";
    }
    if (!c.freeOfOurs) {
      EXPECT_EQ(pic.pixels, before.pixels) << "no capture: the picture stays as it was";
    } else if (!c.other) {
      EXPECT_EQ(pic.pixels, t.scene.pixels) << "the game's own pixels and nothing else";
    } else {
      // (100, 100) in the table is (200, 150) on the screen, inside the other window's 150 to 250
      // by 80 to 180.
      EXPECT_EQ(pic.At(100, 100), 0x00AA00AAu) << "another program's window shows: the verdict says so";
    }
    EXPECT_TRUE(t.desktop.DrawingFaults().empty());
    EXPECT_EQ(t.desktop.LiveDcCount(), 0);
  }
}

// Without the repaint the copy holds the aim's strokes: the case the verdict above keeps out.
TEST(CleanCopy, TheScreenKeepsTheAimUntilTheGamePaints) {
  CleanCopyRig t;
  t.DrawAim();
  const platform::DcHandle dc = t.desktop.GetClientDc(t.game);
  core::Image shown;
  // Read straight from the window's context, past CopyTableImage, to see what is on the screen
  // before any repaint.
  ASSERT_TRUE(t.desktop.CopyToImage(dc, 0, 0, 800, 436, shown));
  t.desktop.ReleaseClientDc(t.game, dc);
  EXPECT_EQ(shown.At(722, 266), 0xFFFFFFu) << "the cue ball's ring";
  EXPECT_NE(shown.pixels, t.scene.pixels);

  const core::TableLayout layout = Find(t.capture);
  core::Image pic;
  // This copy brings the one repaint and clears the record; the second copy below finds no entry
  // and so asks for nothing.
  EXPECT_TRUE(t.capture.CopyTableImage(layout, pic).Clean());
  EXPECT_EQ(pic.pixels, t.scene.pixels);
  core::Image again;
  EXPECT_TRUE(t.capture.CopyTableImage(layout, again).Clean());
  EXPECT_EQ(t.desktop.Find(t.game)->paints, 1) << "once repainted, the next copy costs nothing extra";
}

TEST(OwnDrawingRecord, KeepsTheLatestWindowsUntilEachRepaints) {
  OwnDrawingRecord record;
  EXPECT_FALSE(record.MayShowOn(WindowHandle{}));
  record.Drew(WindowHandle{});
  EXPECT_FALSE(record.MayShowOn(WindowHandle{})) << "no window, nothing drawn";
  // The record holds eight windows: after nine, 2 to 9 remain and 1 is pushed out.
  for (uint64_t w = 1; w <= 9; ++w) record.Drew(WindowHandle{w});
  EXPECT_FALSE(record.MayShowOn(WindowHandle{1})) << "the oldest of nine is forgotten";
  for (uint64_t w = 2; w <= 9; ++w) EXPECT_TRUE(record.MayShowOn(WindowHandle{w})) << w;
  record.Drew(WindowHandle{2});  // drawn on again: now the latest
  record.Drew(WindowHandle{10});
  EXPECT_TRUE(record.MayShowOn(WindowHandle{2}));
  // Drawing on 2 again moved it behind 9, so 3 was the oldest when 10 needed a place.
  EXPECT_FALSE(record.MayShowOn(WindowHandle{3}));
  record.Repainted(WindowHandle{2});
  EXPECT_FALSE(record.MayShowOn(WindowHandle{2}));
  EXPECT_TRUE(record.MayShowOn(WindowHandle{10}));
}

}  // namespace
}  // namespace vantelo::capture
