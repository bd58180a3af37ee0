/*
 * Checks the fake desktop through its own methods: key states, window lookup, screen copies,
 * drawing records, events, hot keys, menus, the tray and system services. The tests share a
 * fixture that supplies a loop, a network and a desktop, and some build a further desktop per case
 * so that recorded state does not carry over. Events are queued, so a test that expects them acts
 * first, then runs the loop, then looks at what the handler collected.
 */
#include "platform/fake/fake_desktop.h"
#include "platform/fake/game_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::fake {
namespace {

// The loop is declared first because the network and the desktop are built on it; members are
// destroyed in reverse, so it also outlives them.
class FakeDesktopTest : public ::testing::Test {
 protected:
  EventLoop loop;
  FakeNetwork network{loop};
  FakeDesktop desktop{loop, network};
};

// The sign bit of the result says the key is down and the lowest bit that it was pressed since the
// last query. A held key therefore reads -32767 (both bits) once and then -32768, while a tap
// between queries reads 1 and then 0.
TEST_F(FakeDesktopTest, KeyStateQueryConsumesThePressedSinceBit) {
  // Script: P press, R release, T tap (press and release between queries), ? query.
  struct Case {
    const char* name;
    const char* script;
    std::vector<int16_t> want;
  };
  const Case cases[] = {
      {"held key", "P???", {-32767, -32768, -32768}},
      {"released after a query", "P?R?", {-32767, 0}},
      {"pressed and released before the query", "PR??", {1, 0}},
      {"tapped", "T??", {1, 0}},
      {"pressed again while the bit is pending", "P?RP?", {-32767, -32767}},
      {"never touched", "?", {0}},
  };
  constexpr int32_t kKey = 90;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new desktop for each script, so that a key left down or a pending bit does not reach the
    // next case.
    FakeDesktop d{loop, network};
    std::vector<int16_t> got;
    for (const char* s = c.script; *s != '\0'; ++s) {
      if (*s == 'P') d.PressKey(kKey);
      if (*s == 'R') d.ReleaseKey(kKey);
      if (*s == 'T') d.TapKey(kKey);
      if (*s == '?') got.push_back(d.AsyncKeyState(kKey));
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(d.AsyncKeyState(kKey + 1), 0) << "another key is untouched";
  }
}

// Stacks overlapping windows so that each rule of the lookup decides some case: visibility,
// z-order, nesting and the edges of a rectangle.
TEST_F(FakeDesktopTest, WindowAtPointFindsTheInnermostVisibleWindowOnTop) {
  WindowSetup back{"Back", {0, 0, 500, 500}};
  const WindowHandle backWindow = desktop.AddWindow(back);
  WindowSetup game{"AfxWnd42s", {100, 50, 900, 650}};
  const WindowHandle gameWindow = desktop.AddWindow(game);
  WindowSetup child{"Child", {150, 100, 200, 150}};
  child.parent = gameWindow;
  const WindowHandle childWindow = desktop.AddWindow(child);
  // Covers every point asked for below and is added after the first three windows, so a lookup
  // that ignored visibility would return it.
  WindowSetup hidden{"Hidden", {0, 0, 1280, 1024}};
  hidden.visible = false;
  desktop.AddWindow(hidden);
  WindowSetup pinned{"Pinned", {0, 0, 60, 60}};
  const WindowHandle pinnedWindow = desktop.AddWindow(pinned);
  desktop.SetTopmost(pinnedWindow);
  desktop.AddWindow(WindowSetup{"Later", {0, 0, 30, 30}});  // later but not topmost

  struct Case {
    const char* name;
    int32_t x, y;
    WindowHandle want;
  };
  // Right and bottom edges are exclusive. (900, 282) is just outside the game and beyond Back,
  // which ends at x 500, so nothing is found; (150, 150) is just below the child and falls to the
  // game.
  const Case cases[] = {
      {"on the game", 433, 282, gameWindow},
      {"game's top-left corner", 100, 50, gameWindow},
      {"right edge is outside", 900, 282, WindowHandle{}},
      {"on the child", 150, 100, childWindow},
      {"child's bottom edge is the game", 150, 150, gameWindow},
      {"under the game", 99, 282, backWindow},
      {"topmost above a later window", 10, 10, pinnedWindow},
      {"nothing", 1000, 1000, WindowHandle{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desktop.WindowAtPoint(c.x, c.y), c.want);
  }
  EXPECT_EQ(desktop.ClassName(gameWindow), "AfxWnd42s");
  EXPECT_EQ(desktop.OuterRect(gameWindow), (Rect{100, 50, 900, 650}));
  // The old handles may still be asked about afterwards: they give an empty name and no rectangle.
  desktop.DestroyWindow(gameWindow);
  EXPECT_EQ(desktop.WindowAtPoint(150, 100), backWindow) << "the child went with its parent";
  EXPECT_EQ(desktop.ClassName(gameWindow), "");
  EXPECT_FALSE(desktop.OuterRect(gameWindow).has_value());
}

TEST_F(FakeDesktopTest, CopyTakesTheClientAreaWithBlackBeyondIt) {
  core::Image pixels(4, 3);
  for (int32_t y = 0; y < 3; ++y) {
    // Every pixel has a colour of its own, so a copy shifted by a row or a column cannot pass.
    for (int32_t x = 0; x < 4; ++x) pixels.At(x, y) = core::Rgb(10 * x, 10 * y, 7);
  }
  // The outer size less the frame would leave 4 by 5 pixels; the pixels given make the client area
  // 4 by 3.
  WindowSetup setup{"Framed", {100, 50, 110, 80}};
  setup.frameLeft = 3;
  setup.frameTop = 22;
  setup.pixels = pixels;
  const WindowHandle w = desktop.AddWindow(setup);
  const DcHandle dc = desktop.GetClientDc(w);
  core::Image out;
  // The copy starts at (1, 1), so out (2, 1) is source (3, 2), the last pixel of the window, and
  // out (3, 0) asks for source x 4, which does not exist.
  ASSERT_TRUE(desktop.CopyToImage(dc, 1, 1, 4, 3, out));
  EXPECT_EQ(out.width, 4);
  EXPECT_EQ(out.height, 3);
  EXPECT_EQ(out.At(0, 0), pixels.At(1, 1));
  EXPECT_EQ(out.At(2, 1), pixels.At(3, 2));
  EXPECT_EQ(out.At(3, 0), 0u) << "beyond the client area";
  EXPECT_EQ(desktop.Pixel(dc, 3, 2), pixels.At(3, 2));
  // Reading one pixel outside the client area gives no value, where a copy gives black.
  EXPECT_FALSE(desktop.Pixel(dc, 4, 0).has_value());
  EXPECT_TRUE(desktop.ReleaseClientDc(w, dc));
  EXPECT_FALSE(desktop.CopyToImage(dc, 0, 0, 1, 1, out)) << "a released context copies nothing";
}

// The window has no frame, so its outer and client rectangles are the same. With 4 panel rows the
// bottom edge is 50 + 2 + 4 = 56.
TEST_F(FakeDesktopTest, GameWindowShowsItsTableAboveThePanel) {
  core::Image table(3, 2);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) table.At(x, y) = core::Rgb(10 * x, 10 * y, 9);
  }
  struct Case {
    const char* name;
    int32_t panelRows;
  };
  for (const Case& c : {Case{"table alone", 0}, Case{"with the panel", 4}}) {
    SCOPED_TRACE(c.name);
    const WindowHandle game = OpenGameWindow(desktop, {100, 50}, table, c.panelRows);
    EXPECT_EQ(desktop.ClassName(game), "AfxWnd42s");
    EXPECT_EQ(desktop.OuterRect(game), (Rect{100, 50, 103, 52 + c.panelRows}));
    EXPECT_EQ(desktop.ClientRectOnScreen(game), (Rect{100, 50, 103, 52 + c.panelRows}));
    const DcHandle dc = desktop.GetClientDc(game);
    core::Image shown;
    ASSERT_TRUE(desktop.CopyToImage(dc, 0, 0, 3, 2 + c.panelRows, shown));
    EXPECT_TRUE(desktop.ReleaseClientDc(game, dc));
    for (int32_t y = 0; y < shown.height; ++y) {
      for (int32_t x = 0; x < 3; ++x) {
        // Rows 0 and 1 come from the table and the rows below them are panel.
        EXPECT_EQ(shown.At(x, y), y < 2 ? table.At(x, y) : core::Rgb(40, 40, 40)) << x << "," << y;
      }
    }
    // The next case opens its window at the same place, so this one is removed first.
    desktop.DestroyWindow(game);
  }
}

// A window's context copies the screen: our drawing stays on it, and a window hidden over it
// stays on the screen, until the window paints at a Paint message it answers; the windows above
// it show in the copy. A picture's context copies its own bitmap.
TEST_F(FakeDesktopTest, CopyShowsTheScreenUntilTheWindowPaints) {
  // The client area starts at (100, 50) on the screen, so the point (15, 15) of a copy lies in our
  // form at (110, 60) and (155, 75) lies in the other window at (250, 120).
  WindowSetup setup{"Game", {100, 50, 300, 150}};
  setup.pixels = core::Image(200, 100, 0x00336633);
  const WindowHandle game = desktop.AddWindow(setup);
  WindowSetup otherSetup{"Other", {250, 120, 260, 130}};
  otherSetup.pixels = core::Image(10, 10, 0x000000FF);
  const WindowHandle other = desktop.AddWindow(otherSetup);
  const WindowHandle ours = desktop.CreateForm(FormOptions{"ours", {110, 60, 130, 80}, true, false}, {});
  // Added after our form, so SetTopmost has to move the form past a later window.
  const WindowHandle under = desktop.AddWindow(WindowSetup{"Under", {0, 0, 50, 50}});
  desktop.SetTopmost(ours);
  (void)under;
  // Borrows a context for each copy and gives it back, so every call shows the screen as it is at
  // that moment.
  auto copy = [&] {
    const DcHandle dc = desktop.GetClientDc(game);
    core::Image out;
    EXPECT_TRUE(desktop.CopyToImage(dc, 0, 0, 200, 100, out));
    desktop.ReleaseClientDc(game, dc);
    return out;
  };
  // A horizontal line of width 3 at y 50 covers rows 49 to 51, which is why row 53 keeps the
  // game's colour.
  const DcHandle dc = desktop.GetClientDc(game);
  const PenHandle pen = desktop.CreateSolidPen(3, 0x00FFFFFF);
  const PenHandle stock = desktop.SelectPen(dc, pen);
  desktop.MoveTo(dc, 40, 50);
  desktop.LineTo(dc, 90, 50);
  // The stock pen goes back before our pen is deleted and the context released; either step with
  // our pen still selected is recorded as a fault.
  desktop.SelectPen(dc, stock);
  desktop.DeletePen(pen);
  desktop.ReleaseClientDc(game, dc);

  core::Image shown = copy();
  EXPECT_EQ(shown.At(60, 49), 0x00FFFFFFu) << "our line, three pixels wide";
  EXPECT_EQ(shown.At(60, 51), 0x00FFFFFFu);
  EXPECT_EQ(shown.At(60, 53), 0x00336633u);
  EXPECT_EQ(shown.At(15, 15), kFormScreenColour) << "our form lies above";
  EXPECT_EQ(shown.At(155, 75), 0x000000FFu) << "another program's window lies above";

  desktop.ShowWindowWithoutActivation(ours, false);
  desktop.ShowWindow(other, false);
  shown = copy();
  EXPECT_EQ(shown.At(15, 15), kFormScreenColour) << "left on the screen until the game paints";
  // The patch has the form colour for any hidden window, so the other window's own colour is gone
  // here.
  EXPECT_EQ(shown.At(155, 75), kFormScreenColour);

  // With a delay of 40 the first Paint is answered in time, but the game has not been invalidated,
  // so our line stays.
  desktop.SetAnswerDelay(game, 40);
  EXPECT_TRUE(desktop.SendMessageWithin(game, WindowMessage::Paint, 100));
  EXPECT_EQ(copy().At(60, 50), 0x00FFFFFFu) << "nothing marked for repainting, nothing painted";
  EXPECT_TRUE(desktop.InvalidateClientArea(game));
  // Gives up after 30 of the 40 ms needed. The window stays marked for repainting, so the next
  // Paint still has work to do.
  EXPECT_FALSE(desktop.SendMessageWithin(game, WindowMessage::Paint, 30)) << "too slow";
  // The answered message cost its delay of 40, the failed one its whole timeout of 30.
  EXPECT_EQ(desktop.BlockedMilliseconds(), 40 + 30);
  EXPECT_TRUE(desktop.SendMessageWithin(game, WindowMessage::Paint, 100));
  EXPECT_EQ(desktop.Find(game)->paints, 1);
  // Comparing the whole image shows that the line and both patches went in the one repaint.
  EXPECT_EQ(copy().pixels, setup.pixels.pixels) << "the game's own pixels only";

  desktop.SetAnswerDelay(game, -1);
  EXPECT_FALSE(desktop.SendMessageWithin(game, WindowMessage::Null, 250)) << "a thread that does not respond";
  // Adds 40 for the Paint that was answered and the full 250 for the window that does not respond.
  EXPECT_EQ(desktop.BlockedMilliseconds(), 40 + 30 + 40 + 250);
}

// Follows two pens through one borrowed context and checks the counters before and after clean-up,
// then the recorded operations.
TEST_F(FakeDesktopTest, DrawingRecorderCountsPensAndContextsAndRecordsThePenInUse) {
  const WindowHandle w = desktop.AddWindow(WindowSetup{"Game", {0, 0, 800, 600}});
  const DcHandle dc = desktop.GetClientDc(w);
  const int32_t level = desktop.SaveDc(dc);
  const PenHandle red = desktop.CreateSolidPen(3, 0x0000FF);
  // SelectPen returns the pen it replaces: the stock pen here, and red when blue is selected
  // below.
  EXPECT_EQ(desktop.SelectPen(dc, red), desktop.StockPen());
  desktop.MoveTo(dc, 10, 12);
  desktop.LineTo(dc, 20, 22);
  const PenHandle blue = desktop.CreateSolidPen(5, 0xFF0000);
  EXPECT_EQ(desktop.SelectPen(dc, blue), red);
  desktop.Arc(dc, Rect{90, 90, 111, 111}, 90, 90, 90, 90);
  // Red is still alive although blue has replaced it; selecting another pen deletes nothing.
  EXPECT_EQ(desktop.LivePenCount(), 2);
  EXPECT_EQ(desktop.LiveDcCount(), 1);

  // Restoring brings back the pen selected when the level was saved, so both pens are free to be
  // deleted without selecting the stock pen by hand.
  EXPECT_TRUE(desktop.RestoreDc(dc, level));
  EXPECT_EQ(desktop.SelectedPen(dc), desktop.StockPen());
  EXPECT_TRUE(desktop.ReleaseClientDc(w, dc));
  EXPECT_TRUE(desktop.DeletePen(red));
  EXPECT_TRUE(desktop.DeletePen(blue));
  EXPECT_EQ(desktop.LivePenCount(), 0);
  EXPECT_EQ(desktop.LiveDcCount(), 0);
  // Counts creations, so deleting the pens does not lower it.
  EXPECT_EQ(desktop.PensCreated(), 2);
  EXPECT_TRUE(desktop.DrawingFaults().empty());

  // An operation names the window, not the context, and keeps the width and colour of the pen in
  // use when it was drawn.
  DrawOp line{DrawKind::Line, w, 10, 12, 20, 22, {}, 3, 0x0000FF};
  DrawOp arc{DrawKind::Arc, w, 90, 90, 90, 90, {90, 90, 111, 111}, 5, 0xFF0000};
  EXPECT_EQ(desktop.DrawOps(), (std::vector<DrawOp>{line, arc}));
}

// The two failed creations return null handles and are not counted, so one pen has been created
// and one is alive.
TEST_F(FakeDesktopTest, PenCreationsFailOnRequestThenSucceedAgain) {
  desktop.FailNextPenCreations(2);
  EXPECT_FALSE(desktop.CreateSolidPen(1, 0));
  EXPECT_FALSE(desktop.CreateSolidPen(3, 0));
  const PenHandle pen = desktop.CreateSolidPen(3, 0);
  EXPECT_TRUE(pen);
  EXPECT_EQ(desktop.PensCreated(), 1);
  EXPECT_EQ(desktop.LivePenCount(), 1);
  EXPECT_TRUE(desktop.DeletePen(pen));
}

// Runs each misuse on a desktop of its own and expects exactly one fault, whose message contains
// the given words.
TEST_F(FakeDesktopTest, DrawingMisuseIsRecordedAsAFault) {
  const WindowHandle w = desktop.AddWindow(WindowSetup{"Game", {0, 0, 800, 600}});
  struct Case {
    const char* name;
    std::function<void(FakeDesktop&)> misuse;
    const char* fault;
  };
  const Case cases[] = {
      {"deleting a selected pen",
       [w](FakeDesktop& d) {
         const DcHandle dc = d.GetClientDc(w);
         const PenHandle p = d.CreateSolidPen(1, 0);
         d.SelectPen(dc, p);
         // The refused deletion leaves the pen alive, so the count stays at 1.
         EXPECT_FALSE(d.DeletePen(p));
         EXPECT_EQ(d.LivePenCount(), 1) << "the pen stays alive";
       },
       "still selected"},
      {"deleting a pen twice",
       [](FakeDesktop& d) {
         const PenHandle p = d.CreateSolidPen(1, 0);
         EXPECT_TRUE(d.DeletePen(p));
         EXPECT_FALSE(d.DeletePen(p));
       },
       "unknown or deleted pen"},
      {"releasing with the state saved",
       [w](FakeDesktop& d) {
         const DcHandle dc = d.GetClientDc(w);
         d.SaveDc(dc);
         d.ReleaseClientDc(w, dc);
       },
       "saved state not restored"},
      {"releasing with our pen selected",
       [w](FakeDesktop& d) {
         const DcHandle dc = d.GetClientDc(w);
         // Selects a pen and does not put the stock pen back, which the release then reports.
         d.SelectPen(dc, d.CreateSolidPen(1, 0));
         d.ReleaseClientDc(w, dc);
       },
       "pen of the program still selected"},
      {"restoring a level never saved",
       [w](FakeDesktop& d) { EXPECT_FALSE(d.RestoreDc(d.GetClientDc(w), 1)); },
       "not saved"},
      {"drawing on a released context",
       [w](FakeDesktop& d) {
         const DcHandle dc = d.GetClientDc(w);
         d.ReleaseClientDc(w, dc);
         EXPECT_FALSE(d.LineTo(dc, 1, 1));
         EXPECT_TRUE(d.DrawOps().empty());
       },
       "unknown or released context"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDesktop d{loop, network};
    // The cases captured `w` from the fixture's desktop, so this window must get the same handle;
    // in both desktops it is the first window added.
    d.AddWindow(WindowSetup{"Game", {0, 0, 800, 600}});
    c.misuse(d);
    // Stops the test on a mismatch, because the next line reads the first fault.
    ASSERT_EQ(d.DrawingFaults().size(), 1u);
    EXPECT_NE(d.DrawingFaults()[0].find(c.fault), std::string::npos) << d.DrawingFaults()[0];
  }
}

// Shows that a picture takes the size of its image and keeps one context for its lifetime, unlike
// the borrowed contexts of other windows.
TEST_F(FakeDesktopTest, PictureKeepsItsContextAndClearsBackToItsImage) {
  const WindowHandle form = desktop.CreateForm(FormOptions{"Shadow", {10, 10, 816, 471}, true, true}, {});
  const WindowHandle pic = desktop.CreateControl(form, ControlKind::Picture, {0, 0, 800, 436}, "");
  desktop.SetPictureImage(pic, core::Image(1024, 559, 0x808080));
  // The form's frame puts the picture at (10 + 3, 10 + 22) = (13, 32). Its size changes from the
  // 800 by 436 it was created with to the image's 1024 by 559.
  EXPECT_EQ(desktop.OuterRect(pic), (Rect{13, 32, 13 + 1024, 32 + 559}));
  const DcHandle dc = desktop.PictureDc(pic);
  EXPECT_EQ(desktop.PictureDc(pic), dc);
  EXPECT_EQ(desktop.Pixel(dc, 1023, 558), 0x808080u);
  EXPECT_EQ(desktop.LiveDcCount(), 0) << "a picture's own context is not borrowed";
  EXPECT_FALSE(desktop.PictureDc(form)) << "a form is no picture";
  desktop.ClearPicture(pic);
  // One operation was already recorded before ClearPicture, so the clear is the second.
  ASSERT_EQ(desktop.DrawOps().size(), 2u);
  EXPECT_EQ(desktop.DrawOps()[1].kind, DrawKind::Clear);
}

TEST_F(FakeDesktopTest, EventsReachTheFormThroughTheLoop) {
  std::vector<WindowEvent> events;
  // The handler keeps a reference to `events`, which is why the vector is declared before the
  // form.
  const WindowHandle form =
      desktop.CreateForm(FormOptions{"Tray", {}, false, false}, [&](const WindowEvent& e) { events.push_back(e); });
  const WindowHandle button = desktop.CreateControl(form, ControlKind::Button, {0, 0, 49, 25}, "Save");
  // These calls queue four events: one for the click, two for the double-click and one for the
  // tray icon.
  desktop.Click(button);
  desktop.DoubleClick(button);
  ASSERT_TRUE(desktop.AddIcon(form, 0, 2025, desktop.AppIcon()));
  EXPECT_TRUE(desktop.ClickTrayIcon(form, 0, 517));
  EXPECT_TRUE(events.empty()) << "nothing runs before the loop does";
  loop.RunPending();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, WindowEventKind::Click);
  // The button has no handler of its own; its events go to the form's, with the button as source.
  EXPECT_EQ(events[0].source, button);
  EXPECT_EQ(events[1].kind, WindowEventKind::Click);
  EXPECT_EQ(events[2].kind, WindowEventKind::DoubleClick);
  EXPECT_EQ(events[3].kind, WindowEventKind::Notify);
  // For a tray event, id holds the callback message given to AddIcon and param the mouse message.
  EXPECT_EQ(events[3].id, 2025);
  EXPECT_EQ(events[3].param, 517);

  EXPECT_TRUE(desktop.DeleteIcon(form, 0));
  EXPECT_FALSE(desktop.ClickTrayIcon(form, 0, 517)) << "no icon, no callback";
  EXPECT_FALSE(desktop.DeleteIcon(form, 0)) << "deleting a missing icon fails harmlessly";

  // The handler still gets the Close event, and by the time the loop returns the form and its
  // button are destroyed.
  desktop.RequestClose(form);
  loop.RunPending();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[4].kind, WindowEventKind::Close);
  EXPECT_EQ(desktop.Find(form), nullptr) << "a close is never cancelled";
  EXPECT_EQ(desktop.Find(button), nullptr);
}

// Covers both reasons for a refusal, a key already held and an id already in use, and then where a
// key press goes.
TEST_F(FakeDesktopTest, HotKeyClaimsTheKeyUntilReleased) {
  std::vector<WindowEvent> events;
  const WindowHandle form =
      desktop.CreateForm(FormOptions{"Aim", {}, false, false}, [&](const WindowEvent& e) { events.push_back(e); });
  const WindowHandle other = desktop.AddWindow(WindowSetup{"Other", {0, 0, 10, 10}});
  EXPECT_TRUE(desktop.RegisterHotKey(other, 1, 'Q'));
  EXPECT_FALSE(desktop.RegisterHotKey(form, 1, 'Q')) << "held by another window";
  EXPECT_TRUE(desktop.RegisterHotKey(form, 7, 'Z'));
  // 'X' itself is free; the refusal comes from id 7, which already belongs to 'Z' on this form.
  EXPECT_FALSE(desktop.RegisterHotKey(form, 7, 'X')) << "id already used on this window";

  // False means the hot key took the press, so it did not reach the focus; after UnregisterHotKey
  // the same key gets through and the call returns true.
  EXPECT_FALSE(desktop.DeliverKeyToFocus('Z'));
  loop.RunPending();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, WindowEventKind::HotKey);
  EXPECT_EQ(events[0].id, 7);

  EXPECT_TRUE(desktop.UnregisterHotKey(form, 7));
  EXPECT_FALSE(desktop.UnregisterHotKey(form, 7));
  EXPECT_TRUE(desktop.DeliverKeyToFocus('Z'));
}

// Item 2 is hidden and item 3 is a separator, so choosing either gives 0, the same result as a
// dismissed menu.
TEST_F(FakeDesktopTest, MenuReturnsOnlyAVisibleItemThatWasChosen) {
  const std::vector<MenuItem> items{{1, "close", false, true, false},
                                    {2, "ReLoad", false, false, false},
                                    {3, "-", false, true, true},
                                    {4, "Remote", true, true, false}};
  struct Case {
    const char* name;
    std::optional<int32_t> choice;
    int32_t want;
  };
  const Case cases[] = {
      {"visible item", 4, 4},
      {"hidden item", 2, 0},
      {"separator", 3, 0},
      {"dismissed", std::nullopt, 0},
  };
  const WindowHandle form = desktop.CreateForm(FormOptions{}, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For the dismissed case nothing is queued, and PopupMenu returns 0 on an empty queue.
    if (c.choice) desktop.ChooseInNextMenu(*c.choice);
    EXPECT_EQ(desktop.PopupMenu(form, items), c.want);
  }
  // All cases use the fixture's desktop, so the four popups add up, and each record keeps the
  // hidden item too.
  ASSERT_EQ(desktop.MenuPopups().size(), 4u);
  EXPECT_EQ(desktop.MenuPopups()[0].items.size(), 4u);
}

TEST_F(FakeDesktopTest, TrayLogKeepsEveryCallWithTheTipCut) {
  const WindowHandle form = desktop.CreateForm(FormOptions{}, {});
  EXPECT_FALSE(desktop.SetIconTip(form, 0, "tip")) << "no icon yet";
  ASSERT_TRUE(desktop.AddIcon(form, 0, 2025, desktop.AppIcon()));
  EXPECT_FALSE(desktop.AddIcon(form, 0, 2025, desktop.AppIcon())) << "already shown";
  // The limit counts characters, not bytes: 62 letters and one three-byte character make 63, so
  // only the 'b' is cut. The literal is split because a hex escape would otherwise take the 'b' as
  // another digit.
  const std::string longTip = std::string(62, 'a') + "\xe7\x89\x88" "b";  // 62 + one CJK + 'b'
  EXPECT_TRUE(desktop.SetIconTip(form, 0, longTip));
  const ShownIcon& icon = desktop.ShownIcons().at({form.value, 0});
  EXPECT_EQ(icon.tip, std::string(62, 'a') + "\xe7\x89\x88");
  EXPECT_EQ(icon.callbackMessage, 2025);
  // The log holds the failed tip, the first icon, the refused second icon and the cut tip, in that
  // order, so index 2 is the refusal.
  ASSERT_EQ(desktop.TrayCalls().size(), 4u);
  EXPECT_EQ(desktop.TrayCalls()[3].action, TrayAction::Modify);
  EXPECT_FALSE(desktop.TrayCalls()[2].ok);
}

TEST_F(FakeDesktopTest, BalloonsAreRecordedCutAndOnlyShownFromAnIcon) {
  const WindowHandle form = desktop.CreateForm(FormOptions{}, {});
  EXPECT_FALSE(desktop.ShowBalloon(form, 0, "Vantelo", "text", BalloonIcon::Warning)) << "no icon yet";
  ASSERT_TRUE(desktop.AddIcon(form, 0, 2025, desktop.AppIcon()));
  // 254 letters and one three-byte character are the 255 characters a text may have; the 'b' goes
  // over.
  const std::string longText = std::string(254, 'a') + "\xe7\x89\x88" "b";
  EXPECT_TRUE(desktop.ShowBalloon(form, 0, std::string(70, 't'), longText, BalloonIcon::Information));
  // The balloon refused for want of an icon is recorded as well, with ok false.
  ASSERT_EQ(desktop.Balloons().size(), 2u);
  EXPECT_FALSE(desktop.Balloons()[0].ok);
  const BalloonCall& b = desktop.Balloons()[1];
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(b.title, std::string(63, 't'));
  EXPECT_EQ(b.text, std::string(254, 'a') + "\xe7\x89\x88");
  EXPECT_EQ(b.icon, BalloonIcon::Information);
}

TEST_F(FakeDesktopTest, SystemServicesFollowTheirSettings) {
  // A relative name is resolved when it is asked for, so the same "help.htm" is found here and no
  // longer after the directory changes.
  desktop.SetCurrentDirectory("C:\\Games");
  desktop.AddFile("C:\\Games\\help.htm");
  EXPECT_TRUE(desktop.FileExists("help.htm"));
  EXPECT_TRUE(desktop.FileExists("c:\\games\\HELP.HTM")) << "names match without regard to case";
  desktop.SetCurrentDirectory("C:\\Other");
  EXPECT_FALSE(desktop.FileExists("help.htm"));

  desktop.SetShellOpenResult(false);
  EXPECT_FALSE(desktop.ShellOpen(WindowHandle{}, "help.htm"));
  ASSERT_EQ(desktop.ShellCalls().size(), 1u);
  // The target is recorded as given, not joined to the current directory, and also when the call
  // reports failure.
  EXPECT_EQ(desktop.ShellCalls()[0].target, "help.htm");

  // The first query for a name registers it, so the second finds an instance; another name starts
  // afresh.
  EXPECT_FALSE(desktop.PreviousInstanceRunning("Vantelo"));
  EXPECT_TRUE(desktop.PreviousInstanceRunning("Vantelo"));
  EXPECT_FALSE(desktop.PreviousInstanceRunning("Dovrel"));

  // -5 plus 7 ms of loop time gives 2, as nothing has waited in SendMessageWithin.
  desktop.SetClockBase(-5);
  loop.RunFor(7);
  EXPECT_EQ(desktop.Milliseconds(), 2);

  // Both coordinates are out of range: -10 is raised to 0 and 5000 lowered to 1023, the last row
  // of the screen.
  desktop.SetCursorPos(-10, 5000);
  EXPECT_EQ(desktop.CursorPos(), (core::IntPoint{0, 1023})) << "kept on the screen";
}

}  // namespace
}  // namespace platform::fake
