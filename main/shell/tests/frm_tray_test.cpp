// FrmTray: start-up, the single instance, the tray icon and its callback, the menu and the exit.
#include "main/shell/frm_tray.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "artwork/ball_look.h"
#include "artwork/table_artwork.h"
#include "core/virtual_keys.h"
#include "main/shell/tests/tray_fixture.h"
#include "picture_files/image_file.h"
#include "recognition/ball_recognition.h"

namespace vantelo::shell::testing {
namespace {

using platform::WindowEvent;
using platform::WindowEventKind;

/// The journal entries that start with `prefix`, in order.
Journal Entries(const Journal& journal, const std::string& prefix) {
  Journal out;
  for (const std::string& e : journal) {
    // Searching backwards from position 0 can match at the start only, which makes this a plain
    // prefix test.
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  }
  return out;
}

// Gives journal.size() when the entry is absent, so a caller tests for presence with `<
// journal.size()`.
size_t IndexOf(const Journal& journal, const std::string& entry) {
  return static_cast<size_t>(std::find(journal.begin(), journal.end(), entry) - journal.begin());
}

// ------------------------------------------------------------------ start-up

TEST_F(TrayTest, StartUpReadsTheSettingsThenAddsTheIconThenShowsTheLinkWindow) {
  state.layout.IsLargeLayout = true;  // a stale layout; start-up makes the 800 one current
  ASSERT_EQ(Start("[SETTINGS]\nChkRemote=-1\nShowMenuReLoad=1\nHotKeyCode=113\n[DEBUG]\nFullPower=5000\n"),
            StartResult::Running);

  const Journal want = {
      "read SETTINGS.ChkRemote", "read SETTINGS.ShowMenuReLoad", "read SETTINGS.HotKeyCode",
      "read SETTINGS.HotHoleCodeQ", "read SETTINGS.HotHoleCodeW", "read SETTINGS.HotHoleCodeE",
      "read SETTINGS.HotHoleCodeA", "read SETTINGS.HotHoleCodeS", "read SETTINGS.HotHoleCodeD",
      "read SETTINGS.PotMapKeyCode", "read SETTINGS.PotStepKeyCode", "read SETTINGS.BallOnKeyCode",
      "read DEBUG.Diameter", "read DEBUG.DiameterMax", "read DEBUG.FullPower", "read DEBUG.FullPowerTime",
      "read DEBUG.ReboundRate", "read DEBUG.AnglePower", "read DEBUG.SaveCaptures", "read DEBUG.LearnTable", "icon add", "icon tip Vantelo V1.1", "link Load",
      "link Show"};
  EXPECT_EQ(journal, want);

  EXPECT_EQ(desk.TaskListVisible(), false);
  EXPECT_FALSE(state.layout.IsLargeLayout);
  EXPECT_EQ(tray->AppFolder(), "C:\\Games\\Vantelo\\");
  EXPECT_EQ(state.settings.HotKeyCode, 113);
  EXPECT_EQ(state.settings.FullPower, 5000.0f);
  EXPECT_TRUE(state.RemoteMode);
  EXPECT_FALSE(state.IconHidden);

  const platform::fake::FakeWindow* form = desk.Find(tray->Window());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->text, "VanteloTray");
  EXPECT_FALSE(form->visible);
  const auto icon = desk.ShownIcons().find({tray->Window().value, kTrayIconId});
  ASSERT_NE(icon, desk.ShownIcons().end());
  EXPECT_EQ(icon->second.callbackMessage, 2025);
  EXPECT_EQ(icon->second.icon, desk.AppIcon());
  EXPECT_EQ(icon->second.tip, "Vantelo V1.1");
  EXPECT_TRUE(tray->Icon().TrayProcInstalled());
  EXPECT_TRUE(linkWindow.loaded && linkWindow.visible);

  struct TimerWant {
    const char* name;
    const platform::Timer& timer;
    bool enabled;
    int32_t interval;
  };
  for (const TimerWant& t : {TimerWant{"TimerHotkey", tray->TimerHotkey(), true, 100},
                             TimerWant{"TimerCursor", tray->TimerCursor(), true, 250},
                             TimerWant{"TimerDelay", tray->TimerDelay(), false, 500},
                             TimerWant{"TimerExit", tray->TimerExit(), false, 500}}) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.timer.Enabled(), t.enabled);
    EXPECT_EQ(t.timer.Interval(), t.interval);
  }
}

TEST_F(TrayTest, WithoutASettingsFileTheDefaultsApply) {
  ASSERT_EQ(Start(), StartResult::Running);
  EXPECT_FALSE(state.RemoteMode);
  EXPECT_EQ(state.settings.HotKeyCode, kF1);
  EXPECT_EQ(state.settings.FullPowerTime, 3500);
  // Menu ids start at 1 and follow the order of the items, so id - 1 is the index. An item
  // inserted without its id in the enum would break this lookup throughout these tests.
  EXPECT_FALSE(tray->mnuTray()[kIdReload - 1].visible);
  EXPECT_FALSE(tray->mnuTray()[kIdRemote - 1].checked);
  EXPECT_FALSE(files.FileText(kIniPath)) << "nothing is written at start-up";
}

// A file beyond any settings file is not read (its keys would change the trigger key and remote
// mode here) nor written; the player is told once start-up is done.
TEST_F(TrayTest, ASettingsFileBeyondTheLimitIsToldAndTheDefaultsApply) {
  std::string text = "[SETTINGS]\r\nChkRemote=-1\r\nHotKeyCode=113\r\n";
  text.resize(settings::kMaxIniFileBytes + 1, '\n');
  ASSERT_EQ(Start(text), StartResult::Running);
  EXPECT_EQ(state.settings.HotKeyCode, kF1);
  EXPECT_FALSE(state.RemoteMode);
  EXPECT_EQ(Entries(journal, "balloon"), Journal{std::string("balloon ") + kTooLargeSettingsNotice});
  Choose(kIdRemote);
  EXPECT_TRUE(tray->mnuTray()[kIdRemote - 1].checked) << "the switch works for this run";
  EXPECT_EQ(files.FileText(kIniPath), text) << "nothing is written into it";
}

TEST_F(TrayTest, ASecondInstanceEndsSilentlyAndTheFirstRunsOn) {
  ASSERT_EQ(Start(), StartResult::Running);
  // Both counts are taken before the second instance is built, because the two instances share the
  // journal and the desk.
  const size_t journalBefore = journal.size();
  const size_t windowsBefore = desk.OwnWindows().size();

  // The second instance has its own state, link window and aim form but the same ports, so it
  // meets the first one's window on the same desk.
  state::ProgramState secondState{ports};
  LinkWindowDouble secondLink{journal};
  aim::FrmRealTime secondAim{ports, secondState, reports, {}};
  secondAim.Form_Load();  // as the program's entry does
  FrmTray second{ports, ini, secondState, secondAim, secondLink};
  EXPECT_EQ(second.Form_Load(), StartResult::PreviousInstance);
  // A second of loop time would let a timer started by mistake tick and leave its trace before the
  // checks below.
  loop.RunFor(1000);

  // The quit request comes from the second instance; the last two checks show that the first still
  // has its timer and icon.
  EXPECT_EQ(desk.QuitCode(), 0);
  EXPECT_FALSE(second.Window());
  EXPECT_EQ(journal.size(), journalBefore) << "no settings read, no icon, no link window";
  EXPECT_EQ(desk.ShownIcons().size(), 1u);
  EXPECT_TRUE(desk.MessageBoxes().empty());
  EXPECT_EQ(secondLink.loads, 0);
  EXPECT_FALSE(second.TimerHotkey().Enabled());
  EXPECT_FALSE(second.TimerCursor().Enabled());
  for (platform::WindowHandle w : desk.OwnWindows()) EXPECT_FALSE(desk.IsWindowVisible(w));
  EXPECT_EQ(desk.OwnWindows().size(), windowsBefore + 1) << "only the aim form the entry made, hidden";

  EXPECT_TRUE(tray->TimerHotkey().Enabled());
  EXPECT_TRUE(desk.ShownIcons().count({tray->Window().value, kTrayIconId}));
}

// ------------------------------------------------------------------ tray icon

TEST_F(TrayTest, TrayCallbackShowsOnLeftUpAndPopsUpOnRightUpOnly) {
  struct Case {
    const char* name;
    int32_t mouseMessage;
    bool shows;
    bool popsUp;
  };
  // A click arrives as a button-down and then a button-up message, so answering the up message
  // alone makes one click act once. The double-click messages must stay without effect for the
  // same reason.
  const Case cases[] = {
      {"left button up", 514, true, false},  {"right button up", 517, false, true},
      {"mouse move", 512, false, false},     {"left button down", 513, false, false},
      {"left double-click", 515, false, false}, {"right button down", 516, false, false},
      {"right double-click", 518, false, false}, {"middle button up", 520, false, false},
  };
  ASSERT_EQ(Start(), StartResult::Running);
  // Puts the cursor at a known place, which the popup position is compared with below.
  desk.MoveMouse(1200, 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Hide writes a journal entry of its own, so it has to come before the clear.
    linkWindow.Hide();
    journal.clear();
    const size_t popups = desk.MenuPopups().size();
    TrayMouse(c.mouseMessage);
    EXPECT_EQ(linkWindow.visible, c.shows);
    EXPECT_EQ(IndexOf(journal, "link Show") < journal.size(), c.shows);
    // Must stop the test on a mismatch, because the lines below read the last popup.
    ASSERT_EQ(desk.MenuPopups().size(), popups + (c.popsUp ? 1 : 0));
    if (c.popsUp) {
      EXPECT_EQ(desk.MenuPopups().back().owner, tray->Window());
      EXPECT_EQ(desk.MenuPopups().back().at, (core::IntPoint{1200, 1000})) << "at the cursor";
    }
  }
}

TEST_F(TrayTest, LeftUpLoadsAClosedLinkWindowAgain) {
  ASSERT_EQ(Start(), StartResult::Running);
  linkWindow.Unload();  // the user closed it
  TrayMouse(kTrayLeftButtonUp);
  EXPECT_TRUE(linkWindow.loaded && linkWindow.visible);
  // Start-up made the first load and the click the second. Showing the window without loading it
  // again would leave the count at 1.
  EXPECT_EQ(linkWindow.loads, 2);
}

TEST_F(TrayTest, OtherEventsReachThePreviousProcedure) {
  ASSERT_EQ(Start(), StartResult::Running);
  // Another callback message and the form's other events pass through TrayWndProc untouched.
  for (const WindowEvent e : {WindowEvent{WindowEventKind::Notify, tray->Window(), 2026, 514},
                              WindowEvent{WindowEventKind::Notify, tray->Window(), 2026, 517},
                              WindowEvent{WindowEventKind::HotKey, tray->Window(), 1, 0}}) {
    // The first two events carry the mouse codes 514 and 517, which act under callback message
    // 2025; under 2026 they must leave no trace.
    journal.clear();
    EXPECT_EQ(tray->Icon().TrayWndProc(e), 0);
    EXPECT_TRUE(journal.empty());
  }
  EXPECT_TRUE(desk.MenuPopups().empty());
  // The form's own procedure ends the program when the form is closed.
  tray->Icon().TrayWndProc(WindowEvent{WindowEventKind::Close, tray->Window(), 0, 0});
  EXPECT_TRUE(tray->Unloaded());
  EXPECT_EQ(desk.QuitCode(), 0);
}

TEST_F(TrayTest, ClosingTheFormFromOutsideRunsTheExitSequence) {
  ASSERT_EQ(Start(), StartResult::Running);
  // Asks for the close through the desk and lets the loop run, instead of calling the procedure by
  // hand as the previous test does, so the delivery to the form is covered too.
  desk.RequestClose(tray->Window());
  loop.RunPending();
  EXPECT_TRUE(tray->Unloaded());
  EXPECT_TRUE(desk.ShownIcons().empty());
  EXPECT_FALSE(linkWindow.loaded);
  EXPECT_EQ(desk.QuitCode(), 0);
}

// ------------------------------------------------------------------ menu

TEST_F(TrayTest, MenuHasItsCaptionsInOrder) {
  // The value 2 is neither 0 nor the -1 that the program writes, and it still has to check the
  // remote item.
  ASSERT_EQ(Start("[SETTINGS]\nChkRemote=2\n"), StartResult::Running);
  TrayMouse(kTrayRightButtonUp);
  ASSERT_EQ(desk.MenuPopups().size(), 1u);
  const std::vector<platform::MenuItem>& items = desk.MenuPopups()[0].items;
  struct Want {
    int32_t id;
    const char* caption;
    bool separator;
    bool visible;
  };
  const Want want[] = {
      {kIdCloseMe, "关闭菜单", false, true}, {kIdReload, "ReLoad", false, false}, {kIdSep4, "-", true, true},
      {kIdRemote, "Dovrel", false, true},    {kIdSep1, "-", true, true},          {kIdUpdate, "在线升级", false, true},
      {kIdHelp, "使用帮助", false, true},    {kIdAbout, "显示窗口", false, true},  {kIdHideIcon, "隐藏图标", false, true},
      {kIdClose, "退出程序", false, true},
  };
  // Stops the test when the counts differ, because the loop runs over the popup's items and would
  // index past the end of `want`.
  ASSERT_EQ(items.size(), std::size(want));
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(want[i].caption);
    EXPECT_EQ(items[i].id, want[i].id);
    EXPECT_EQ(items[i].caption, want[i].caption);
    EXPECT_EQ(items[i].separator, want[i].separator);
    // A hidden ReLoad stays in the list with its visible flag off. Removing it would shift the
    // items after it and break the id - 1 lookup.
    EXPECT_EQ(items[i].visible, want[i].visible);
    EXPECT_EQ(items[i].checked, want[i].id == kIdRemote) << "ChkRemote=2 checks the remote item only";
  }
}

TEST(FrmTray, ReloadIsShownBySettingAndRereadsOnlyTheDebugSection) {
  struct Case {
    const char* name;
    const char* showMenuReLoad;
    bool visible;
  };
  for (const Case c : {Case{"absent", "", false}, Case{"1", "1", true}, Case{"0", "0", false}}) {
    SCOPED_TRACE(c.name);
    // A fresh program for each case, because the visibility of the item comes from a setting read
    // at start-up.
    Program p;
    // The first case gives the key an empty value, which leaves the item hidden just as 0 does.
    ASSERT_EQ(p.Start(std::string("[SETTINGS]\nShowMenuReLoad=") + c.showMenuReLoad +
                      "\nHotKeyCode=113\n[DEBUG]\nFullPower=5000\nDiameter=20\n"),
              StartResult::Running);
    EXPECT_EQ(p.tray->mnuTray()[kIdReload - 1].visible, c.visible);

    // The new file differs from the one read at start-up in three ways: FullPower goes from 5000
    // to 6000, HotKeyCode from 113 to 114, and Diameter is gone. Only the first may change the
    // settings after a reload.
    p.files.PutFile(kIniPath, "[SETTINGS]\nHotKeyCode=114\n[DEBUG]\nFullPower=6000\n");
    p.journal.clear();
    p.Choose(kIdReload);
    ASSERT_EQ(p.desk.MenuPopups().size(), 1u);
    // The popup itself is shown in every case; a choice of 0 means that it closed without picking
    // an item.
    EXPECT_EQ(p.desk.MenuPopups()[0].chosen, c.visible ? kIdReload : 0) << "a hidden item cannot be chosen";
    if (c.visible) {
      EXPECT_TRUE(Entries(p.journal, "read SETTINGS").empty());
      // The same eight DEBUG keys that start-up reads. A setting added to that section changes
      // this number as well as the start-up journal.
      EXPECT_EQ(Entries(p.journal, "read DEBUG").size(), 8u);
      EXPECT_EQ(p.state.settings.FullPower, 6000.0f);
      EXPECT_EQ(p.state.settings.Diameter, 20.0) << "an absent diameter keeps the value read before";
      EXPECT_EQ(p.state.settings.HotKeyCode, 113) << "SETTINGS is read at start-up only";
    } else {
      EXPECT_TRUE(Entries(p.journal, "read").empty());
      EXPECT_EQ(p.state.settings.FullPower, 5000.0f);
    }
  }
}

TEST_F(TrayTest, RemoteChosenTwiceIsBackAsItWasAndTheFileSaysSo) {
  // HotKeyCode is in the file so that the test can see whether writing ChkRemote leaves the other
  // keys in place.
  ASSERT_EQ(Start("[SETTINGS]\nHotKeyCode=113\n"), StartResult::Running);
  ASSERT_FALSE(state.RemoteMode);
  journal.clear();

  Choose(kIdRemote);
  EXPECT_TRUE(state.RemoteMode);
  EXPECT_TRUE(tray->mnuTray()[kIdRemote - 1].checked);
  // Exactly one write per choice, made at once and not at exit: -1 for on, and 0 after the second
  // choice.
  EXPECT_EQ(Entries(journal, "write"), (Journal{"write SETTINGS.ChkRemote=-1"}));
  TrayMouse(kTrayRightButtonUp);  // the next popup shows the mark
  EXPECT_TRUE(desk.MenuPopups().back().items[kIdRemote - 1].checked);

  journal.clear();
  Choose(kIdRemote);
  EXPECT_FALSE(state.RemoteMode);
  EXPECT_EQ(Entries(journal, "write"), (Journal{"write SETTINGS.ChkRemote=0"}));
  const std::string text = *files.FileText(kIniPath);
  EXPECT_NE(text.find("ChkRemote=0"), std::string::npos) << text;
  EXPECT_NE(text.find("HotKeyCode=113"), std::string::npos) << "the other keys stay: " << text;
  EXPECT_EQ(reports.ends, 0) << "nothing is sent";
}

TEST_F(TrayTest, UpdateOpensOurPageWithTheBuildTag) {
  ASSERT_EQ(Start(), StartResult::Running);
  desk.SetShellOpenResult(false);  // a failing shell is not reported
  Choose(kIdUpdate);
  // The call is recorded although the shell was told to fail, so the attempt and its silent
  // failure are both visible.
  ASSERT_EQ(desk.ShellCalls().size(), 1u);
  EXPECT_EQ(desk.ShellCalls()[0].target, "https://vantelo.example.com/ornavel/vanteloupdate.asp?version=100920");
  EXPECT_EQ(desk.ShellCalls()[0].owner, tray->Window());
  EXPECT_TRUE(desk.MessageBoxes().empty());
}

TEST(FrmTray, HelpOpensThePageFromTheCurrentDirectoryThenBesideTheProgram) {
  struct Case {
    const char* name;
    bool inCurrentDirectory;
    bool besideProgram;
    bool shellWorks;
    const char* opened;  ///< nullptr: the message instead
  };
  // The message depends on the page being missing, not on the shell: in the third case the page
  // exists and the shell fails, and no box appears.
  const Case cases[] = {
      {"in the current directory", true, true, true, "help.htm"},
      {"beside the program only", false, true, true, "C:\\Games\\Vantelo\\help.htm"},
      {"the shell cannot open it", true, false, false, "help.htm"},
      {"nowhere", false, false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p;
    // This is the current directory that the relative name is resolved against. A page found here
    // is opened as plain help.htm, one beside the program by its full path.
    if (c.inCurrentDirectory) p.desk.AddFile("C:\\Users\\player\\help.htm");
    if (c.besideProgram) p.desk.AddFile("C:\\Games\\Vantelo\\help.htm");
    p.desk.SetShellOpenResult(c.shellWorks);
    // 99 is a count that cannot come up here, so a window that was never hidden is told apart from
    // one hidden while no box was open.
    size_t boxesAtHide = 99;
    // Message boxes leave no entry in the journal, so the order of hiding and telling is caught by
    // counting the boxes at the moment of the hide.
    p.linkWindow.onHide = [&] { boxesAtHide = p.desk.MessageBoxes().size(); };
    ASSERT_EQ(p.Start(), StartResult::Running);
    p.journal.clear();

    p.Choose(kIdHelp);
    if (c.opened != nullptr) {
      ASSERT_EQ(p.desk.ShellCalls().size(), 1u);
      EXPECT_EQ(p.desk.ShellCalls()[0].target, c.opened);
      EXPECT_EQ(p.desk.ShellCalls()[0].owner, p.tray->Window());
      EXPECT_TRUE(p.desk.MessageBoxes().empty());
      EXPECT_TRUE(p.linkWindow.visible);
    } else {
      EXPECT_TRUE(p.desk.ShellCalls().empty());
      EXPECT_EQ(p.journal, (Journal{"menu", "link Hide"}));
      EXPECT_EQ(boxesAtHide, 0u) << "hidden before the message";
      EXPECT_FALSE(p.linkWindow.visible);
      ASSERT_EQ(p.desk.MessageBoxes().size(), 1u);
      EXPECT_EQ(p.desk.MessageBoxes()[0].text, "找不到文件help.htm");
      EXPECT_EQ(p.desk.MessageBoxes()[0].icon, platform::MessageBoxIcon::Error);
    }
  }
}

TEST_F(TrayTest, ShowWindowAndCloseMenuItems) {
  ASSERT_EQ(Start(), StartResult::Running);
  linkWindow.Unload();
  journal.clear();
  Choose(kIdAbout);
  // The window was unloaded and no "link Load" appears, yet it ends up loaded: showing it is
  // enough to bring it back.
  EXPECT_EQ(journal, (Journal{"menu", "link Show"}));
  EXPECT_TRUE(linkWindow.loaded && linkWindow.visible);

  // "关闭菜单" only closes the menu.
  journal.clear();
  const bool remote = state.RemoteMode;
  Choose(kIdCloseMe);
  EXPECT_EQ(journal, (Journal{"menu"}));
  EXPECT_EQ(state.RemoteMode, remote);
  EXPECT_TRUE(desk.ShellCalls().empty());
  EXPECT_TRUE(desk.MessageBoxes().empty());
  EXPECT_FALSE(tray->Unloaded());
}

TEST_F(TrayTest, HiddenIconComesBackWithKey192WithTheSameTipAndMenu) {
  ASSERT_EQ(Start(), StartResult::Running);
  const auto key = std::pair{tray->Window().value, kTrayIconId};
  // A copy, not a reference, because hiding the icon removes this entry from the map.
  const platform::fake::ShownIcon before = desk.ShownIcons().at(key);

  Choose(kIdHideIcon);
  EXPECT_TRUE(state.IconHidden);
  EXPECT_TRUE(desk.ShownIcons().empty());
  EXPECT_FALSE(tray->Icon().TrayProcInstalled());
  // The form's own procedure is back: a stray callback does nothing.
  journal.clear();
  // Goes through WindowProc, not TrayWndProc: with the tray procedure taken out, the event has to
  // reach the form's own procedure, which ignores both button codes.
  tray->Icon().WindowProc(WindowEvent{WindowEventKind::Notify, tray->Window(), kTrayCallbackMessage, kTrayRightButtonUp});
  tray->Icon().WindowProc(WindowEvent{WindowEventKind::Notify, tray->Window(), kTrayCallbackMessage, kTrayLeftButtonUp});
  EXPECT_TRUE(journal.empty());

  Tap(core::kVkOem3);
  EXPECT_FALSE(state.IconHidden);
  // Stops the test when the icon did not come back, because the lookup below needs the entry. The
  // key also shows that the icon returned under the same window and id.
  ASSERT_TRUE(desk.ShownIcons().count(key));
  const platform::fake::ShownIcon& after = desk.ShownIcons().at(key);
  EXPECT_EQ(after.tip, before.tip);
  EXPECT_EQ(after.icon, before.icon);
  EXPECT_EQ(after.callbackMessage, before.callbackMessage);
  EXPECT_TRUE(tray->Icon().TrayProcInstalled());

  // The same menu answers again, and the key hides the icon once more.
  Choose(kIdRemote);
  EXPECT_TRUE(state.RemoteMode);
  Tap(core::kVkOem3);
  EXPECT_TRUE(state.IconHidden);
  EXPECT_TRUE(desk.ShownIcons().empty());
}

TEST_F(TrayTest, AHeldKey192TogglesTheIconOnEveryTick) {
  ASSERT_EQ(Start(), StartResult::Running);
  // The key is never released, so each later query finds it still down.
  desk.PressKey(core::kVkOem3);
  std::vector<bool> hidden;
  for (int i = 0; i < 4; ++i) {
    // One interval of TimerHotkey, so each round covers one tick.
    loop.RunFor(100);
    hidden.push_back(state.IconHidden);
  }
  // The icon is shown at first, so four ticks give hidden, shown, hidden, shown. There is no wait
  // for the key's release; an even number of ticks ends where it began.
  EXPECT_EQ(hidden, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(desk.ShownIcons().size(), 1u);
}

TEST_F(TrayTest, ExitDuringAnAimReleasesItsDrawingAndEndsTheProgram) {
  OpenGame(SceneWithCue());
  ASSERT_EQ(Start(), StartResult::Running);
  Capture();
  loop.RunFor(100);
  ASSERT_TRUE(aim->Aiming());
  // Without this the later checks for zero contexts and pens would pass even if the aim had never
  // drawn.
  ASSERT_GT(desk.LiveDcCount(), 0) << "the aim holds the game window's drawing context";

  journal.clear();
  Choose(kIdClose);
  // Unloading the aim form leaves no journal entry; the counts of contexts and pens and the
  // missing aim window below stand for that step.
  EXPECT_EQ(journal, (Journal{"menu", "link Unload", "icon delete"}));
  EXPECT_TRUE(tray->Unloaded());
  EXPECT_EQ(desk.QuitCode(), 0);
  EXPECT_EQ(desk.LiveDcCount(), 0);
  EXPECT_EQ(desk.LivePenCount(), 0);
  EXPECT_TRUE(desk.DrawingFaults().empty());
  EXPECT_TRUE(desk.ShownIcons().empty());
  EXPECT_FALSE(aim->Window());
  EXPECT_EQ(desk.Find(tray->Window()), nullptr);

  // Nothing of the program runs on.
  const size_t ops = desk.DrawOps().size();
  const int32_t escapeQueries = desk.KeyQueryCount(core::kVkEscape);
  // Five seconds are 50 intervals of TimerHotkey and 10 each of TimerDelay and TimerExit, time
  // enough for a timer left running to draw or query a key.
  loop.RunFor(5000);
  EXPECT_EQ(desk.DrawOps().size(), ops);
  EXPECT_EQ(desk.KeyQueryCount(core::kVkEscape), escapeQueries);
}

TEST_F(TrayTest, ExitCarriesOnWhenAStepFails) {
  ASSERT_EQ(Start(), StartResult::Running);
  Choose(kIdHideIcon);  // the icon is gone already: deleting it again is harmless
  // Makes the link window's unload fail. The icon's removal comes after it in the exit sequence
  // and has to run all the same.
  linkWindow.failUnload = true;
  journal.clear();
  // Called directly and not through the popup, so the journal holds no "menu" entry.
  tray->mnuTrayClose_Click();
  EXPECT_EQ(journal, (Journal{"link Unload", "icon delete"}));
  EXPECT_FALSE(tray->Icon().TrayProcInstalled());
  EXPECT_TRUE(tray->Unloaded());
  EXPECT_EQ(desk.QuitCode(), 0);
  tray->mnuTrayClose_Click();  // a second unload does nothing
  // Still the two entries of the first exit: the second call neither unloads the link window nor
  // deletes the icon again.
  EXPECT_EQ(journal.size(), 2u);
}

// ------------------------------------------------------------------ notices

// Told before the icon is there (the refused table file, by the program's entry) or during
// start-up (Dovrel's address, by the link window): one balloon once start-up is done. Then each
// new cause at once, each cause only once per run, and while the icon is hidden nothing until
// the icon comes back.
TEST_F(TrayTest, NoticesComeOutAsBalloonsFromTheIconOncePerCause) {
  const std::string table = RefusedTableNotice(core::Layout800(0));
  // Runs while start-up is loading the link window. The icon is already there at that point, but
  // the notice has to wait so that it shares one balloon with the earlier one.
  linkWindow.onLoad = [&] { tray->Tell("RemoteIP", "address", state::NoticeLevel::Warning); };
  // The second argument runs before start-up has added the icon, so this notice is the first to
  // wait.
  ASSERT_EQ(Start("", [&] { tray->Tell(RefusedTableCause(core::Layout800(0)), table, state::NoticeLevel::Warning); }),
            StartResult::Running);
  // The waiting texts are joined with a line break in the order in which they were told, and one
  // balloon shows them both.
  EXPECT_EQ(Entries(journal, "balloon"), Journal{"balloon " + table + "\naddress"});
  EXPECT_EQ(journal.back(), "balloon " + table + "\naddress") << "after start-up, the icon and the link window";
  ASSERT_EQ(desk.Balloons().size(), 1u);
  EXPECT_EQ(desk.Balloons()[0].title, "Vantelo");
  EXPECT_EQ(desk.Balloons()[0].icon, platform::BalloonIcon::Warning);
  EXPECT_TRUE(desk.Balloons()[0].ok);

  // The cause is what counts as already told. It stays on record after its balloon was shown, so
  // telling it again adds neither a balloon nor a waiting notice.
  tray->Tell("RemoteIP", "address", state::NoticeLevel::Warning);
  tray->mnuTrayAbout_Click();  // the link window shows again; it loaded once only
  tray->Tell("learning", "learning", state::NoticeLevel::Information);
  ASSERT_EQ(desk.Balloons().size(), 2u) << "a cause already told is dropped";
  EXPECT_EQ(desk.Balloons()[1].text, "learning");
  EXPECT_EQ(desk.Balloons()[1].icon, platform::BalloonIcon::Information);

  Choose(kIdHideIcon);
  tray->Tell("learned", "learned", state::NoticeLevel::Information);
  EXPECT_EQ(desk.Balloons().size(), 2u) << "no icon, no balloon";
  EXPECT_EQ(tray->PendingNotices(), 1u);
  // Showing the icon again also brings out what was waiting; no further notice is needed to set it
  // off.
  Tap(core::kVkOem3);
  ASSERT_EQ(desk.Balloons().size(), 3u);
  EXPECT_EQ(desk.Balloons()[2].text, "learned");
  EXPECT_TRUE(desk.Balloons()[2].ok);
  EXPECT_EQ(tray->PendingNotices(), 0u);
  EXPECT_TRUE(desk.MessageBoxes().empty());
}

// A game whose balls are drawn larger than the diameter setting: the capture says so once, with
// the size seen and the setting to change; the game's own balls say nothing.
TEST_F(TrayTest, BallsOfAnotherSizeThanTheSettingAreToldOnce) {
  ASSERT_EQ(Start(), StartResult::Running);
  const std::vector<artwork::SceneBall> balls{{200, 200, artwork::BallStyle::Cue}, {500, 250, artwork::BallStyle::Red},
                                              {300, 120, artwork::BallStyle::Blue}, {650, 330, artwork::BallStyle::Black}};
  OpenGame(balls);
  Capture();
  EXPECT_TRUE(Entries(journal, "balloon").empty()) << "the game's own balls";

  core::Image larger = artwork::DrawTable(state.layout);
  artwork::DrawLookBalls(larger, state.layout, balls, artwork::BallLook{.radiusChange = 2, .edge = 1});
  desk.SetWindowPixels(game, larger);
  Tap(core::kVkEscape);
  Capture();
  ASSERT_TRUE(aim->Aiming()) << "the aim runs on the balls found";
  core::BallTable scanned;
  const double seen = recognition::ScanTable({larger, artwork::DrawTable(state.layout), state.layout}, scanned).seenDiameter;
  EXPECT_NEAR(seen, 2 * (10.95 + 2), 0.9);
  EXPECT_EQ(Entries(journal, "balloon"), Journal{"balloon " + BallSizeNotice(state.layout, seen)});
  Tap(core::kVkEscape);
  Capture();
  EXPECT_EQ(Entries(journal, "balloon").size(), 1u) << "once per run";
}

TEST(FrmTray, BallSizeNoticeNamesTheSizeAndTheSettingsOfTheLayout) {
  const std::string small = BallSizeNotice(core::Layout800(21.8), 25.84);
  EXPECT_NE(small.find("25.8"), std::string::npos);
  EXPECT_NE(small.find("21.8"), std::string::npos);
  EXPECT_NE(small.find("[DEBUG] 的 Diameter 设为 25.8"), std::string::npos);
  EXPECT_NE(small.find("Diameter_Min"), std::string::npos);
  const std::string large = BallSizeNotice(core::Layout1024(27.9), 24.05);
  EXPECT_NE(large.find("DiameterMax 设为 24.0"), std::string::npos);
  EXPECT_NE(large.find("Diameter_Max"), std::string::npos);
}

TEST(FrmTray, RefusedTableNoticeNamesTheFileAndItsSize) {
  // The two layouts have different causes, so a refusal of one table does not silence the notice
  // about the other.
  EXPECT_EQ(RefusedTableCause(core::Layout800(0)), "table800");
  EXPECT_EQ(RefusedTableCause(core::Layout1024(0)), "table1024");
  // The name and the size both follow the layout passed in: the 1024 layout gives table1024 and
  // 1024 × 559.
  EXPECT_EQ(RefusedTableNotice(core::Layout1024(0)),
            "Vantelo 旁的球台图片 table1024 不能用（须为 1024 × 559 像素的 BMP 或 PNG），现用内置的球台图片。");
}

// SaveCaptures: each capture, whether or not it starts an aim, goes into "captures" beside the
// program as a PNG, named by layout and time; without the setting nothing is written.
TEST_F(TrayTest, SaveCapturesWritesEveryCaptureBesideTheProgram) {
  const std::string folder = std::string(kFolder) + "\\captures";
  ASSERT_EQ(Start("[DEBUG]\r\nSaveCaptures=1\r\n"), StartResult::Running);
  OpenGame(SceneWithCue());
  Capture();
  EXPECT_TRUE(aim->Aiming());
  ASSERT_NE(tray->SavedCaptures(), nullptr);
  tray->SavedCaptures()->WaitUntilIdle();
  std::vector<std::string> names = desk.FilesIn(folder);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("capture800-20261214-2115", 0), 0u) << names[0];
  EXPECT_EQ(names[0].size(), std::string("capture800-20261214-211530-123.png").size()) << names[0];
  EXPECT_EQ(desk.FileBytes(folder + "\\" + names[0]), picture_files::PngBytes(artwork::RenderScene(core::Layout800(0), SceneWithCue())));

  desk.SetWindowPixels(game, artwork::RenderScene(core::Layout800(0), SceneWithoutCue()));
  loop.RunFor(1000);
  Capture();
  EXPECT_FALSE(aim->Aiming()) << "no cue ball, no aim";
  tray->SavedCaptures()->WaitUntilIdle();
  names = desk.FilesIn(folder);
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(desk.FileBytes(folder + "\\" + names[1]), picture_files::PngBytes(artwork::RenderScene(core::Layout800(0), SceneWithoutCue())));
}

TEST_F(TrayTest, SaveCapturesOffOrFailingLeavesTheAimAlone) {
  const std::string folder = std::string(kFolder) + "\\captures";
  {
    SCOPED_TRACE("off");
    ASSERT_EQ(Start("[DEBUG]\r\nSaveCaptures=0\r\n"), StartResult::Running);
    OpenGame(SceneWithCue());
    Capture();
    EXPECT_TRUE(aim->Aiming());
    // The writer is created by the first capture to be saved, so a null pointer shows that saving
    // was never begun.
    EXPECT_EQ(tray->SavedCaptures(), nullptr);
    EXPECT_TRUE(desk.FilesIn(folder).empty());
  }
  {
    SCOPED_TRACE("the disk fails");
    files.PutFile(kIniPath, "[DEBUG]\r\nSaveCaptures=-1\r\n");
    // SaveCaptures is in the DEBUG section, so a reload turns it on without a restart. The handler
    // is called directly because the ReLoad item is hidden here and could not be chosen.
    tray->mnuTrayReload_Click();
    desk.FailFileWrites(true);
    loop.RunFor(1000);
    Capture();
    EXPECT_TRUE(aim->Aiming());
    ASSERT_NE(tray->SavedCaptures(), nullptr);
    tray->SavedCaptures()->WaitUntilIdle();
    // One capture gives one counted failure. The failure stays with the writer: no file is left
    // behind, and the aim checked above goes on.
    EXPECT_EQ(tray->SavedCaptures()->Failed(), 1);
    EXPECT_TRUE(desk.FilesIn(folder).empty());
  }
}

}  // namespace
}  // namespace vantelo::shell::testing
