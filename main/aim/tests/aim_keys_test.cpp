#include "main/aim/aim_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "platform/fake/fake_desktop.h"

namespace vantelo::aim {
namespace {

TEST(AimKeys, TheAimKeysAreClaimedOnTheFormAndReleasedAgain) {
  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork network{loop};
  platform::fake::FakeDesktop desktop{loop, network};
  settings::VanteloSettings s;
  s.HotHoleCodeQ = 103;  // numeric keypad 7 in place of Q
  const platform::WindowHandle form = desktop.CreateForm(platform::FormOptions{}, {});
  const platform::WindowHandle other = desktop.AddWindow(platform::fake::WindowSetup{"Other", {0, 0, 1, 1}});
  ASSERT_TRUE(desktop.RegisterHotKey(other, 1, 'X'));  // another program holds X

  RegisterAimKeys(desktop, form, s);
  const std::map<int32_t, std::pair<platform::WindowHandle, int32_t>> want{
      {103, {form, 1}}, {'W', {form, 2}}, {'E', {form, 3}}, {'A', {form, 4}}, {'S', {form, 5}},
      {'D', {form, 6}}, {'Z', {form, 7}}, {'X', {other, 1}}, {'C', {form, 9}}, {'V', {form, 10}},
      {9, {form, 11}}, {113, {form, 12}}, {114, {form, 13}}};  // Tab, F2 and F3: the map's and the advisor's keys
  EXPECT_EQ(desktop.HotKeys(), want);
  EXPECT_FALSE(desktop.DeliverKeyToFocus('Z')) << "the game no longer gets Z";

  UnregisterAimKeys(desktop, form);
  UnregisterAimKeys(desktop, form);  // safe when nothing is registered
  EXPECT_EQ(desktop.HotKeys().size(), 1u);
  EXPECT_TRUE(desktop.DeliverKeyToFocus('Z'));
}

}  // namespace
}  // namespace vantelo::aim
