#pragma once
// One set-up for the tray form's tests: a fake desktop with a game window, the settings file in
// memory, the aim form, recording doubles of the link, and one journal that shows the order in
// which the tray reaches the settings file, the tray icon and the link window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "artwork/scene.h"
#include "core/virtual_keys.h"
#include "main/aim/frm_real_time.h"
#include "main/shell/frm_tray.h"
#include "platform/fake/fake_desktop.h"
#include "settings/memory_ini_service.h"

namespace vantelo::shell::testing {

using Journal = std::vector<std::string>;

/// The settings file in memory; every read and write is journaled as "read SECTION.Key" or
/// "write SECTION.Key=value".
class JournalIni final : public settings::IniService {
 public:
  JournalIni(settings::MemoryIniService& files, Journal& journal) : files_(files), journal_(journal) {}
  uint32_t ReadKey(std::string_view file, std::string_view section, std::string_view key,
                   std::string_view defaultValue, std::span<char> buffer) override;
  bool WriteKey(std::string_view file, std::string_view section, std::string_view key,
                std::string_view value) override;
  bool TooLarge(std::string_view file) override { return files_.TooLarge(file); }

 private:
  settings::MemoryIniService& files_;
  Journal& journal_;
};

/// The fake's tray, journaling "icon add", "icon tip <text>", "balloon <text>", "icon delete" and
/// "menu".
class JournalTray final : public platform::Tray {
 public:
  JournalTray(platform::Tray& tray, Journal& journal) : tray_(tray), journal_(journal) {}
  platform::IconHandle AppIcon() override { return tray_.AppIcon(); }
  bool AddIcon(platform::WindowHandle owner, int32_t iconId, int32_t callbackMessage,
               platform::IconHandle icon) override;
  bool SetIconTip(platform::WindowHandle owner, int32_t iconId, const std::string& tip) override;
  bool ShowBalloon(platform::WindowHandle owner, int32_t iconId, const std::string& title, const std::string& text,
                   platform::BalloonIcon icon) override;
  bool DeleteIcon(platform::WindowHandle owner, int32_t iconId) override;
  int32_t PopupMenu(platform::WindowHandle owner, const std::vector<platform::MenuItem>& items) override;

 private:
  platform::Tray& tray_;
  Journal& journal_;
};

/// The link settings window: journals "link Load/Show/Hide/Unload" and keeps its state as the
/// real window would (Show loads a closed window again).
class LinkWindowDouble final : public state::LinkSettingsWindow {
 public:
  explicit LinkWindowDouble(Journal& journal) : journal_(journal) {}
  void Load() override;
  void Show() override;
  void Hide() override;
  void Unload() override;

  bool loaded = false;
  bool visible = false;
  int loads = 0;
  bool failUnload = false;  ///< Unload throws, as a failing step of the exit sequence
  std::function<void()> onHide;  ///< runs inside Hide
  std::function<void()> onLoad;  ///< runs inside Load, as the settings are read

 private:
  Journal& journal_;
};

/// A ball table as the recording reports keep it: "cue x,y" and one " x,y,colour" per object ball.
std::string BallListText(const core::BallTable& table);

/// The aim's reports; counts the end notices (one per reset_all in remote mode), notes whether
/// TimerHotkey ran while a ball list went out (that is, inside showform) and the balls it held.
class RecordingReports final : public state::LinkReports {
 public:
  void SendBallList() override;
  void ReportPosition() override {}
  void SendEnd() override { ++ends; }

  const FrmTray* tray = nullptr;
  const state::ProgramState* state = nullptr;
  int ballLists = 0;
  int ends = 0;
  std::vector<bool> hotkeyOnAtBallList;
  /// Each ball list as "cue x,y" and one "x,y,colour" per object ball.
  std::vector<std::string> ballListTexts;
};

/// Notices as the player gets them, each cause once: "cause: text".
class RecordingNotices final : public state::PlayerNotices {
 public:
  void Tell(const std::string& cause, const std::string& text, state::NoticeLevel level) override {
    if (queue_.Add(cause, text, level)) told.push_back(cause + ": " + text);
  }
  std::vector<std::string> told;

 private:
  NoticeQueue queue_;
};

inline constexpr const char* kFolder = "C:\\Games\\Vantelo";
inline constexpr const char* kIniPath = "C:\\Games\\Vantelo\\Vantelo.ini";
inline constexpr int32_t kF1 = core::kVkF1;  ///< the trigger key of a missing settings file

/// A game scene with the cue ball at (200, 200) and a red at (500, 250) on the 800 table.
std::span<const artwork::SceneBall> SceneWithCue();
/// Only the red.
std::span<const artwork::SceneBall> SceneWithoutCue();

/// One Vantelo on a fake desktop of its own. The game's 800-wide window lies at (kGameLeft,
/// kGameTop). Start() runs Form_Load at time 0, so TimerHotkey ticks at every multiple of 100 ms;
/// the helpers below keep the clock on such multiples.
struct Program {
  static constexpr int32_t kGameLeft = 100;  ///< screen pixels
  static constexpr int32_t kGameTop = 100;   ///< screen pixels

  Program();
  /// Writes `iniText` as the settings file (none when empty), makes the forms and loads the tray;
  /// `beforeLoad` runs between the two, as the program's entry may tell something then.
  StartResult Start(const std::string& iniText = "", const std::function<void()>& beforeLoad = {});
  /// Opens the game window showing `balls`.
  void OpenGame(std::span<const artwork::SceneBall> balls);

  /// The user moves the mouse to (x, y), window pixels of the game.
  void MoveMouseTo(int32_t x, int32_t y) { desk.MoveMouse(kGameLeft + x, kGameTop + y); }
  core::IntPoint CursorInGame() const;
  /// A tap of `vk`, then 100 ms: exactly one TimerHotkey tick sees it.
  void Tap(int32_t vk);
  /// The trigger key over the game at (400, 200).
  void Capture();
  /// The left button held over (x, y) for one TimerHotkey tick, then released.
  void ClickAt(int32_t x, int32_t y);
  /// A mouse message over the tray icon, delivered.
  void TrayMouse(int32_t mouseMessage);
  /// Opens the menu with the right button and chooses `id`.
  void Choose(TrayMenuId id);

  Journal journal;
  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork net{loop};
  platform::fake::FakeDesktop desk{loop, net};
  settings::MemoryIniService files;
  JournalIni ini{files, journal};
  JournalTray trayPort{desk, journal};
  platform::Ports ports{desk, desk, desk, loop, desk, trayPort, desk};
  state::ProgramState state{ports};
  RecordingReports reports;
  LinkWindowDouble linkWindow{journal};
  /// A form of ours lying over the table: (x, y) to (x + 340, y + 68) of the game window, as the
  /// link settings window may; topmost.
  platform::WindowHandle OpenOwnWindowOverTable(int32_t x, int32_t y);
  /// The table learning runs only when a test runs it (Learning().Learner(...)->RunPending()).
  capture::TableLearner::Threading learning = capture::TableLearner::Threading::Manual;
  std::unique_ptr<aim::FrmRealTime> aim;
  std::unique_ptr<FrmTray> tray;
  platform::WindowHandle game;
};

class TrayTest : public ::testing::Test, public Program {};

}  // namespace vantelo::shell::testing
