#pragma once
// FrmTray: Vantelo's hidden start-up form. It starts the program, owns the tray icon with its
// popup menu, and polls the trigger keys, the shot click and the cursor keys with four timers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/table_model.h"
#include "main/capture/capture_writer.h"
#include "main/capture/game_window.h"
#include "main/capture/table_learner.h"
#include "main/shell/cursor_keys.h"
#include "main/shell/layout_learners.h"
#include "main/shell/notice_queue.h"
#include "main/shell/product_version.h"
#include "main/shell/tray_icon.h"
#include "main/state/program_state.h"
#include "main/state/seams.h"
#include "platform/ports/ports.h"
#include "settings/ini_service.h"

namespace vantelo::shell {

/// The name by which a second instance finds the first, and the message boxes' caption.
inline constexpr const char* kProgramName = "Vantelo";
inline constexpr const char* kTrayCaption = "VanteloTray";
/// The tray tip: the product title and its major and minor version ("Vantelo V1.1").
inline constexpr const char* kTrayTipText = "Vantelo V" VANTELO_VERSION_SHORT;
/// The update page: our site, then the folder, the page and the build tag of this release.
inline constexpr const char* kUpdatePageAddress =
    "https://vantelo.example.com/ornavel/vanteloupdate.asp?version=100920";
/// The help page, looked up in the current directory first, then beside the executable.
inline constexpr const char* kHelpFileName = "help.htm";
inline constexpr const char* kHelpMissingText = "找不到文件help.htm";
/// The title of the balloons in which the tray icon tells the player something.
inline constexpr const char* kNoticeTitle = "Vantelo";

// Timers: intervals in milliseconds and the tick counts at which a cycle ends (TimerCursor's
// are in cursor_keys.h).
inline constexpr int32_t kHotkeyIntervalMs = 100;
inline constexpr int32_t kDelayIntervalMs = 500;
inline constexpr int32_t kExitIntervalMs = 500;
inline constexpr int16_t kDelayTickLimit = 12;    ///< the aim ends on the delay tick after this
inline constexpr int16_t kExitTickLimit = 160;    ///< the cycle ends on the exit tick after this

/// Ids of the items of mnuTray, top to bottom.
enum TrayMenuId : int32_t {
  kIdCloseMe = 1,
  kIdReload,
  kIdSep4,
  kIdRemote,
  kIdSep1,
  kIdUpdate,
  kIdHelp,
  kIdAbout,
  kIdHideIcon,
  kIdClose,
};

/// Around the active layout's inner rectangle, in window pixels. A left click inside the click
/// area (bounds exclusive, 50 pixels around) is the shot; outside the keep area (bounds
/// inclusive, 50 pixels sideways, 100 above and below) it ends the aim; between them it does
/// nothing.
bool InClickArea(const core::TableLayout& layout, core::IntPoint p);
bool InKeepArea(const core::TableLayout& layout, core::IntPoint p);

/// How start-up ended.
enum class StartResult {
  Running,           ///< the icon is shown and the timers run
  PreviousInstance,  ///< another Vantelo runs: ended silently, nothing read, shown or added
};

/// The cause and text of the notice that a table picture beside the program was refused.
std::string RefusedTableCause(const core::TableLayout& layout);
std::string RefusedTableNotice(const core::TableLayout& layout);

/// The notice that Vantelo.ini is larger than any settings file (settings::kMaxIniFileBytes): it
/// is neither read nor written, and the defaults serve.
inline constexpr const char* kTooLargeSettingsCause = "settings file too large";
inline constexpr const char* kTooLargeSettingsNotice =
    "Vantelo 旁的 Vantelo.ini 大于 64 KB，不是设置文件，没有读取：现用默认设置，设置的改动也不能保存。";

/// The notice that the game draws its balls `seen` pixels across, plainly other than the
/// layout's diameter setting, with the settings to change so that the aim meets the balls.
std::string BallSizeCause(const core::TableLayout& layout);
std::string BallSizeNotice(const core::TableLayout& layout, double seen);

/// The tray form. States of its timers: Idle (TimerExit and TimerDelay off), Cycle (after a
/// capture: TimerExit on) and After shot (a click on the table: both on). The ports, the INI
/// service, the program state, the aim and the link window belong to the program's entry and
/// outlive the form; everything runs on the GUI thread. It meets the aim form through
/// state::AimControl and the link through its seams only.
///
/// Each capture that the aim scanned goes on to the learning of the tables (LayoutLearners), with
/// what the scan found.
///
/// Notices for the player (a NoticeQueue) come out as one balloon from the tray icon. Those told
/// before the icon is there, during start-up or while the icon is hidden wait, and come out
/// together as soon as the icon shows.
class FrmTray final : public state::CaptureRequests, public state::PlayerNotices {
 public:
  FrmTray(const platform::Ports& ports, settings::IniService& ini, state::ProgramState& state,
          state::AimControl& aim, state::LinkSettingsWindow& linkSettings,
          capture::TableLearner::Threading learning = capture::TableLearner::Threading::OwnThread);
  ~FrmTray() override;
  FrmTray(const FrmTray&) = delete;
  FrmTray& operator=(const FrmTray&) = delete;

  // ---- start-up and exit ----
  /// Keeps the program out of the task list, ends a second instance (asking the platform to
  /// quit with code 0), then creates the hidden form, runs InitMain and starts TimerHotkey and
  /// TimerCursor.
  StartResult Form_Load();
  /// The exit sequence: unloads the aim form and the link window and removes the icon, each
  /// step even when an earlier one failed.
  void Form_QueryUnload();
  /// Unloads the form: the exit sequence, the timers stop, the window goes and the program ends.
  /// Only the first call does anything.
  void Unload();

  // ---- tray icon ----
  /// The icon and its procedure chain, through which the platform delivers the form's events: a
  /// left click on the icon shows the link window, a right click pops the menu up. Not const, so
  /// that tests can deliver events to the procedures themselves.
  TrayIcon& Icon() { return trayIcon_; }

  // ---- menu ----
  void mnuTrayReload_Click();
  void mnuTrayRemote_Click();
  void mnuTrayUpdate_Click();
  void mnuTrayHelp_Click();
  void mnuTrayAbout_Click();
  void mnuTrayHideIcon_Click();
  void mnuTrayClose_Click();

  // ---- capture and timers ----
  /// The whole capture: find the game window, copy it, scan, start the cycle's time-out. A copy
  /// that may show our own drawing or windows (the game did not repaint in time) is no capture:
  /// nothing changes, as when no game window is found, and a running aim goes on.
  void showform();
  void TimerHotkey_Timer();
  void TimerCursor_Timer();
  void TimerDelay_Timer();
  void TimerExit_Timer();
  // state::CaptureRequests
  void CaptureFromLink() override;
  // state::PlayerNotices
  void Tell(const std::string& cause, const std::string& text, state::NoticeLevel level) override;

  // ---- read-only views (tests, tools) ----
  platform::WindowHandle Window() const { return window_; }
  const std::vector<platform::MenuItem>& mnuTray() const { return mnuTray_; }
  const std::string& TrayTipText() const { return trayTipText_; }
  /// The folder prefix of the settings path, set by InitMain.
  const std::string& AppFolder() const { return appFolder_; }
  bool Unloaded() const { return unloaded_; }
  const platform::Timer& TimerHotkey() const { return *timerHotkey_; }
  const platform::Timer& TimerCursor() const { return *timerCursor_; }
  const platform::Timer& TimerDelay() const { return *timerDelay_; }
  const platform::Timer& TimerExit() const { return *timerExit_; }
  /// The learning of the tables, with its TimerLearn. Not const, so that tests can run a Manual
  /// learner.
  LayoutLearners& Learning() { return learning_; }
  int16_t ExitTicks() const { return exitTicks_; }
  int16_t DelayTicks() const { return delayTicks_; }
  core::IntPoint ClickPoint() const { return clickPoint_; }
  core::IntPoint SavedCursorPoint() const { return savedCursorPoint_; }
  int32_t KeyRepeatCount() const { return keyRepeatCount_; }
  /// The writer of saved captures (setting SaveCaptures); none before the first capture it saves.
  const capture::CaptureWriter* SavedCaptures() const { return captureWriter_.get(); }
  /// What the latest copy of the game window showed besides the game's own pixels.
  const capture::CaptureVerdict& LastCaptureVerdict() const { return lastVerdict_; }
  /// Notices told and not yet shown.
  size_t PendingNotices() const { return notices_.Pending(); }

 private:
  void InitMain();
  std::string SettingsFile() const;
  /// The form's own procedure: the one the icon's TrayWndProc stands in front of.
  int32_t FormWndProc(const platform::WindowEvent& event);
  void OnMenuChoice(int32_t id);
  void PopUpTrayMenu();
  void ToggleTrayIcon();
  void LeftButtonActive();
  void StopTimers();
  /// The end of a capture cycle: both counts start again, TimerDelay and TimerExit stop and the
  /// aim ends.
  void EndCycle();
  void SaveCaptureCopy();
  /// Shows the waiting notices as one balloon when the icon is there.
  void ShowPendingNotices();
  platform::MenuItem& Item(TrayMenuId id);

  platform::Ports ports_;
  settings::IniService& ini_;
  state::ProgramState& state_;
  state::AimControl& aim_;
  state::LinkSettingsWindow& linkSettings_;

  // Controls.
  platform::WindowHandle window_;
  platform::IconHandle imgIcon_;
  std::vector<platform::MenuItem> mnuTray_;
  std::unique_ptr<platform::Timer> timerHotkey_;
  std::unique_ptr<platform::Timer> timerCursor_;
  std::unique_ptr<platform::Timer> timerDelay_;
  std::unique_ptr<platform::Timer> timerExit_;
  TrayIcon trayIcon_;

  // State.
  std::string appFolder_;
  std::string trayTipText_;
  bool loaded_ = false;
  bool unloaded_ = false;
  int16_t exitTicks_ = 0;
  int16_t delayTicks_ = 0;
  core::IntPoint clickPoint_;        ///< window pixels
  core::IntPoint savedCursorPoint_;  ///< screen pixels; survives from one cycle to the next
  int32_t keyRepeatCount_ = 0;
  std::unique_ptr<capture::CaptureWriter> captureWriter_;  ///< started by the first saved capture
  capture::CaptureVerdict lastVerdict_;
  NoticeQueue notices_;
  bool holdNotices_ = false;  ///< start-up runs: notices wait for its end, to come out as one
  LayoutLearners learning_;
};

}  // namespace vantelo::shell
