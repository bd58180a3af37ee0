#include <string>

#include "platform/tests/contract_fixture.h"

namespace platform::contract {
namespace {

VANTELO_CONTRACT_SUITE(WindowContract);

TEST_P(WindowContract, OwnFormIsFoundUnderAPointWithItsRectangle) {
  WindowService& w = env->ports().windows;
  const Rect outer{200, 150, 264, 214};
  const WindowHandle form = w.CreateForm(FormOptions{"Contract", outer, true, false}, {});
  ASSERT_TRUE(form);
  const WindowHandle picture = w.CreateControl(form, ControlKind::Picture, {0, 0, 16, 16}, "");
  // The condition is never true, so this simply handles messages for 50 ms and lets the new
  // windows appear before they are hit-tested.
  env->PumpUntil([] { return false; }, 50);
  EXPECT_EQ(w.OuterRect(form), outer);
  // The picture covers 16 by 16 pixels from the form's corner at (200, 150). Point (230, 180) is
  // 30 pixels in on both axes and misses it; (205, 155) is 5 in and hits it.
  EXPECT_EQ(w.WindowAtPoint(230, 180), form);
  EXPECT_EQ(w.WindowAtPoint(205, 155), picture) << "the innermost window";
  EXPECT_FALSE(w.ClassName(form).empty());

  w.ResizeWindow(form, 100, 80);
  EXPECT_EQ(w.OuterRect(form), (Rect{200, 150, 300, 230})) << "the position stays";
  w.ShowWindow(form, false);
  EXPECT_FALSE(w.IsWindowVisible(form));
  EXPECT_NE(w.WindowAtPoint(230, 180), form) << "hidden";
  w.DestroyWindow(form);
  EXPECT_FALSE(w.OuterRect(form).has_value());
}

TEST_P(WindowContract, TextKeepsEveryCharacter) {
  WindowService& w = env->ports().windows;
  const WindowHandle form = w.CreateForm(FormOptions{"x", {0, 0, 100, 100}, false, true}, {});
  const WindowHandle box = w.CreateControl(form, ControlKind::TextBox, {0, 0, 81, 18}, "127.0.0.1");
  EXPECT_EQ(w.Text(box), "127.0.0.1");
  const std::string caption = "\xe6\x89\xbe\xe4\xb8\x8d\xe5\x88\xb0 help.htm";  // CJK and ASCII
  w.SetText(form, caption);
  EXPECT_EQ(w.Text(form), caption);
  // A masked box hides its text on the screen only.
  const WindowHandle masked = w.CreateControl(form, ControlKind::MaskedTextBox, {0, 20, 81, 38}, "s3cret key");
  EXPECT_EQ(w.Text(masked), "s3cret key");
  w.SetText(masked, "another one");
  EXPECT_EQ(w.Text(masked), "another one");
  w.DestroyWindow(form);
}

TEST_P(WindowContract, HotKeyIsHeldByOneWindowAtATime) {
  WindowService& w = env->ports().windows;
  const WindowHandle a = w.CreateForm(FormOptions{"a", {0, 0, 10, 10}, false, false}, {});
  const WindowHandle b = w.CreateForm(FormOptions{"b", {0, 0, 10, 10}, false, false}, {});
  constexpr int32_t kKey = 0x7A;  // F11
  // Both windows use id 1, so the refusal below comes from the key being taken and not from a
  // clash of ids.
  EXPECT_TRUE(w.RegisterHotKey(a, 1, kKey));
  EXPECT_FALSE(w.RegisterHotKey(b, 1, kKey)) << "held by another window";
  EXPECT_TRUE(w.UnregisterHotKey(a, 1));
  EXPECT_FALSE(w.UnregisterHotKey(a, 1)) << "nothing left to release";
  // The key that was refused to b before succeeds now, which proves that the release really freed
  // it.
  EXPECT_TRUE(w.RegisterHotKey(b, 1, kKey));
  EXPECT_TRUE(w.UnregisterHotKey(b, 1));
  w.DestroyWindow(a);
  w.DestroyWindow(b);
}

}  // namespace
}  // namespace platform::contract
