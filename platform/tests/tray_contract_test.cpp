#include <string>

#include "platform/tests/contract_fixture.h"

namespace platform::contract {
namespace {

VANTELO_CONTRACT_SUITE(TrayContract);

TEST_P(TrayContract, IconIsAddedRetippedAndRemoved) {
  Ports p = env->ports();
  const WindowHandle form = p.windows.CreateForm(FormOptions{"Tray", {0, 0, 10, 10}, false, false}, {});
  const IconHandle icon = p.tray.AppIcon();
  ASSERT_TRUE(icon);
  struct Step {
    const char* name;
    int action;  ///< 0 add, 1 tip, 2 delete
    bool want;
  };
  const Step steps[] = {
      {"tip before the icon", 1, false},
      {"add", 0, true},
      {"tip", 1, true},
      {"delete", 2, true},
      {"delete again", 2, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    bool got = false;
    if (s.action == 0) got = p.tray.AddIcon(form, 0, 2025, icon);
    if (s.action == 1) got = p.tray.SetIconTip(form, 0, "Vantelo V1.1 \xe7\x89\x88");
    if (s.action == 2) got = p.tray.DeleteIcon(form, 0);
    EXPECT_EQ(got, s.want);
  }
  p.windows.DestroyWindow(form);
}

}  // namespace
}  // namespace platform::contract
