/*
 * Checks the tray port by running a table of actions in order on one window and one icon id,
 * comparing each returned flag with the expected one. The order carries the test: a tip or balloon
 * must fail before the icon is added, and a second delete or a late balloon must fail once it is
 * gone.
 */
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
    int action;  ///< 0 add, 1 tip, 2 delete, 3 balloon
    bool want;
  };
  const Step steps[] = {
      {"tip before the icon", 1, false},
      {"balloon before the icon", 3, false},
      {"add", 0, true},
      {"tip", 1, true},
      {"balloon", 3, true},
      {"delete", 2, true},
      {"delete again", 2, false},
      {"balloon after the icon went", 3, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    bool got = false;
    if (s.action == 0) got = p.tray.AddIcon(form, 0, 2025, icon);
    if (s.action == 1) got = p.tray.SetIconTip(form, 0, "Vantelo V1.1 \xe7\x89\x88");
    if (s.action == 2) got = p.tray.DeleteIcon(form, 0);
    if (s.action == 3) {
      // At 303 characters this overruns the 256-unit balloon text field of the Windows notify
      // structure, and the call must still succeed.
      got = p.tray.ShowBalloon(form, 0, "Vantelo", "\xe8\xbf\x9e\xe6\x8e\xa5 " + std::string(300, 'x'),
                               BalloonIcon::Warning);
    }
    EXPECT_EQ(got, s.want);
  }
  p.windows.DestroyWindow(form);
}

}  // namespace
}  // namespace platform::contract
