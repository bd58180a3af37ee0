// The window order, hiding without activation, and the repaint messages that a capture relies on
// to copy nothing but the game's own pixels.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/tests/contract_fixture.h"

namespace platform::contract {
namespace {

VANTELO_CONTRACT_SUITE(WindowOrderContract);

/// Where `window` stands in the window order (0 = top); -1 when it is not listed.
int Place(const std::vector<TopLevelWindow>& order, WindowHandle window) {
  const auto it = std::find_if(order.begin(), order.end(), [&](const TopLevelWindow& w) { return w.handle == window; });
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

TEST_P(WindowOrderContract, TopLevelWindowsComeTopFirstWithTheirRectanglesAndOwner) {
  Ports p = env->ports();
  WindowService& w = p.windows;
  // The two forms overlap between x 350 and 400 and y 320 and 380, so their order matters on
  // screen as well as in the list.
  const Rect lowRect{300, 300, 400, 380};
  const Rect highRect{350, 320, 450, 400};
  const WindowHandle low = w.CreateForm(FormOptions{"low", lowRect, true, false}, {});
  const WindowHandle high = w.CreateForm(FormOptions{"high", highRect, true, false}, {});
  const WindowHandle hidden = w.CreateForm(FormOptions{"hidden", {10, 10, 60, 60}, false, false}, {});
  const WindowHandle picture = w.CreateControl(low, ControlKind::Picture, {0, 0, 8, 8}, "");
  env->PumpUntil([] { return false; }, 50);

  std::vector<TopLevelWindow> order = w.TopLevelWindows();
  // These three must be ASSERTs: Place returns -1 for a missing window, and cast to size_t that
  // would index far outside the vector. The third also fixes that hidden windows are listed.
  ASSERT_GE(Place(order, low), 0);
  ASSERT_GE(Place(order, high), 0);
  ASSERT_GE(Place(order, hidden), 0);
  EXPECT_EQ(Place(order, picture), -1) << "a control is no top-level window";
  // Index 0 is the top, so a smaller place means nearer to the viewer.
  EXPECT_LT(Place(order, high), Place(order, low)) << "the later window lies above";
  // The reference points into order and must not be used once order is refilled after SetTopmost.
  const TopLevelWindow& l = order[static_cast<size_t>(Place(order, low))];
  EXPECT_EQ(l.outer, lowRect);
  EXPECT_TRUE(l.visible);
  EXPECT_TRUE(l.ours);
  EXPECT_FALSE(order[static_cast<size_t>(Place(order, hidden))].visible);

  // low was below high until now, so the swapped comparison that follows can only come from this
  // call.
  w.SetTopmost(low);
  env->PumpUntil([] { return false; }, 50);
  order = w.TopLevelWindows();
  EXPECT_LT(Place(order, low), Place(order, high)) << "topmost windows come first";

  // A control leads to the form that holds it, while a form leads to itself.
  EXPECT_EQ(w.TopLevelWindowOf(picture), low);
  EXPECT_EQ(w.TopLevelWindowOf(low), low);
  EXPECT_EQ(w.ClientRectOnScreen(low), lowRect) << "a bare popup is all client area";
  const WindowHandle framed = w.CreateForm(FormOptions{"framed", {500, 100, 700, 250}, true, true}, {});
  const std::optional<Rect> client = w.ClientRectOnScreen(framed);
  ASSERT_TRUE(client.has_value());
  // The frame starts at y 100, and the caption must push the client area down. The side edges may
  // coincide with the frame, hence the looser comparisons for left and right.
  EXPECT_GT(client->top, 100) << "below the caption";
  EXPECT_GE(client->left, 500);
  EXPECT_LE(client->right, 700);
  EXPECT_GT(client->Width(), 0);

  for (WindowHandle h : {low, high, hidden, framed}) w.DestroyWindow(h);
  // Stale handles must give empty results here, not the values from before the window was
  // destroyed.
  EXPECT_FALSE(w.TopLevelWindowOf(low));
  EXPECT_FALSE(w.ClientRectOnScreen(low).has_value());
  EXPECT_EQ(Place(w.TopLevelWindows(), low), -1);
}

TEST_P(WindowOrderContract, HiddenWithoutActivationAndShownAgainInItsPlace) {
  Ports p = env->ports();
  WindowService& w = p.windows;
  const WindowHandle low = w.CreateForm(FormOptions{"low", {300, 300, 400, 380}, true, false}, {});
  const WindowHandle high = w.CreateForm(FormOptions{"high", {350, 320, 450, 400}, true, false}, {});
  env->PumpUntil([] { return false; }, 50);
  // The point lies inside both forms, so the window found there tells which one is on top. It
  // should go from high to low when high is hidden, and back again when it is shown.
  ASSERT_EQ(w.WindowAtPoint(370, 350), high);

  w.ShowWindowWithoutActivation(high, false);
  env->PumpUntil([] { return false; }, 50);
  EXPECT_FALSE(w.IsWindowVisible(high));
  EXPECT_EQ(w.WindowAtPoint(370, 350), low) << "the window below shows there now";

  w.ShowWindowWithoutActivation(high, true);
  env->PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(w.IsWindowVisible(high));
  EXPECT_EQ(w.WindowAtPoint(370, 350), high);
  // Hit testing alone covers one point; the list confirms that hiding and showing did not move
  // high below low.
  const std::vector<TopLevelWindow> order = w.TopLevelWindows();
  EXPECT_LT(Place(order, high), Place(order, low)) << "back in its place above the other";
  w.DestroyWindow(low);
  w.DestroyWindow(high);
}

TEST_P(WindowOrderContract, RepaintMessagesAreAnsweredOrGiveUpWithinTheirTime) {
  Ports p = env->ports();
  WindowService& w = p.windows;
  const WindowHandle form = w.CreateForm(FormOptions{"live", {300, 300, 400, 380}, true, false}, {});
  env->PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(w.InvalidateClientArea(form));
  EXPECT_TRUE(w.SendMessageWithin(form, WindowMessage::Paint, 500));
  EXPECT_TRUE(w.SendMessageWithin(form, WindowMessage::Null, 500));

  // A program that stops answering for 3 s: the wait ends at its time-out, long before that.
  constexpr int32_t kStallMs = 3000;
  // The call returns as soon as the window exists, so nearly the whole 3000 ms stall is still
  // ahead when the timing starts.
  const WindowHandle stalled = env->StalledWindow({500, 300, 600, 380}, kStallMs);
  ASSERT_TRUE(stalled);
  const int32_t before = p.system.Milliseconds();
  EXPECT_TRUE(w.InvalidateClientArea(stalled)) << "marking never waits for the window's thread";
  EXPECT_FALSE(w.SendMessageWithin(stalled, WindowMessage::Paint, 200));
  EXPECT_FALSE(w.SendMessageWithin(stalled, WindowMessage::Null, 200));
  // The two waits of 200 ms add up to about 400 ms. Reaching 3000 would mean that a send had
  // waited for the thread to wake up instead of giving up.
  EXPECT_LT(p.system.Milliseconds() - before, kStallMs);

  w.DestroyWindow(form);
  EXPECT_FALSE(w.InvalidateClientArea(form));
  // The result is false for a time-out and for a destroyed window alike, so a caller cannot tell
  // the two apart from it.
  EXPECT_FALSE(w.SendMessageWithin(form, WindowMessage::Null, 500)) << "the window is gone";
}

}  // namespace
}  // namespace platform::contract
