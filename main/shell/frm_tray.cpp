/*
 * Runs the program from a tray icon and drives capture cycles by polling. Form_Load creates the
 * window, lets InitMain read the settings and add the icon, then starts the polling timers.
 * TimerHotkey_Timer or CaptureFromLink leads to showform, which fills the shared program state
 * with the layout and table image, has the aim scan it and switches TimerExit on. That timer's
 * enabled state marks a running cycle, and the cursor keys work only while it is on. A click on
 * the table adds TimerDelay, and either timer finishes through EndCycle. Notices pass through a
 * queue that waits until the icon can show them.
 */
#include "main/shell/frm_tray.h"

#include "core/rounding.h"
#include "core/virtual_keys.h"
#include "platform/ports/previous_instance.h"
#include "settings/program_settings.h"
#include "settings/settings_access.h"

namespace vantelo::shell {

namespace {

constexpr int32_t kClickMargin = 50;     ///< click area and keep area, sideways
constexpr int32_t kKeepMarginY = 100;    ///< keep area, above and below

/// The items of mnuTray, top to bottom.
std::vector<platform::MenuItem> DesignedMenu() {
  auto item = [](TrayMenuId id, const char* caption) {
    platform::MenuItem m;
    m.id = id;
    m.caption = caption;
    return m;
  };
  auto separator = [](TrayMenuId id) {
    platform::MenuItem m;
    m.id = id;
    m.caption = "-";
    m.separator = true;
    return m;
  };
  // The order must match TrayMenuId without gaps, separators included, because Item() finds an
  // entry by its id's distance from kIdCloseMe.
  return {
      item(kIdCloseMe, "关闭菜单"),   item(kIdReload, "ReLoad"),     separator(kIdSep4),
      item(kIdRemote, "Dovrel"),      separator(kIdSep1),            item(kIdUpdate, "在线升级"),
      item(kIdHelp, "使用帮助"),      item(kIdAbout, "显示窗口"),    item(kIdHideIcon, "隐藏图标"),
      item(kIdClose, "退出程序"),
  };
}

/// Runs one step of a sequence whose every step must run: a failure is dropped, not reported.
template <class F>
void CarryOn(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

/// TimerHotkey stays off while a capture runs, and is on again afterwards whatever happened.
class HotkeyPause {
 public:
  explicit HotkeyPause(platform::Timer& timer) : timer_(timer) { timer_.SetEnabled(false); }
  // Switches the timer on whatever its state was before the pause, so use this only where polling
  // should run afterwards.
  ~HotkeyPause() { timer_.SetEnabled(true); }
  HotkeyPause(const HotkeyPause&) = delete;
  HotkeyPause& operator=(const HotkeyPause&) = delete;

 private:
  platform::Timer& timer_;
};

}  // namespace

// The width in the key keeps the causes of tables of different widths apart; BallSizeCause does
// the same.
std::string RefusedTableCause(const core::TableLayout& layout) {
  return "table" + std::to_string(layout.LayoutWidth);
}

std::string RefusedTableNotice(const core::TableLayout& layout) {
  const std::string width = std::to_string(layout.LayoutWidth);
  return "Vantelo 旁的球台图片 table" + width + " 不能用（须为 " + width + " × " + std::to_string(layout.LayoutHeight) +
         " 像素的 BMP 或 PNG），现用内置的球台图片。";
}

std::string BallSizeCause(const core::TableLayout& layout) { return "ball size" + std::to_string(layout.LayoutWidth); }

std::string BallSizeNotice(const core::TableLayout& layout, double seen) {
  // One decimal by integer arithmetic: 24.36 becomes 243.6, rounds to 244 and is written "24.4".
  // Splitting with / and % needs a value of zero or more.
  const auto tenths = [](double v) {
    const auto t = static_cast<int64_t>(core::RoundHalfEven(v * 10));
    return std::to_string(t / 10) + "." + std::to_string(t % 10);
  };
  return "这个游戏的球约 " + tenths(seen) + " 像素宽，与设置的 " + tenths(layout.BallDiameter) +
         " 像素不符，瞄准线会偏：请把 Vantelo.ini 中 [DEBUG] 的 " + std::string(settings::kVanteloDiameterKeys.Of(layout)) +
         " 设为 " + tenths(seen) + "（Dovrel.ini 中为 " + std::string(settings::kDovrelDiameterKeys.Of(layout)) +
         "），再重新启动 Vantelo。";
}

// The strict comparisons matter at the edge: with InnerLeft 100, x = 50 is outside this area but
// still inside the keep area, so a click there neither counts as the shot nor ends the aim.
bool InClickArea(const core::TableLayout& t, core::IntPoint p) {
  return p.x > t.InnerLeft - kClickMargin && p.x < t.InnerRight + kClickMargin &&
         p.y > t.InnerTop - kClickMargin && p.y < t.InnerBottom + kClickMargin;
}

bool InKeepArea(const core::TableLayout& t, core::IntPoint p) {
  return p.x >= t.InnerLeft - kClickMargin && p.x <= t.InnerRight + kClickMargin &&
         p.y >= t.InnerTop - kKeepMarginY && p.y <= t.InnerBottom + kKeepMarginY;
}

// The timer handlers and icon callbacks hold `this`, so the form must stay where it is; copying is
// deleted. learning_ is handed *this and is declared last, so it is built after, and destroyed
// before, the notice queue and flags that Tell uses.
FrmTray::FrmTray(const platform::Ports& ports, settings::IniService& ini, state::ProgramState& state,
                 state::AimControl& aim, state::LinkSettingsWindow& linkSettings,
                 capture::TableLearner::Threading learning)
    : ports_(ports),
      ini_(ini),
      state_(state),
      aim_(aim),
      linkSettings_(linkSettings),
      mnuTray_(DesignedMenu()),
      timerHotkey_(ports.timers.CreateTimer()),
      timerCursor_(ports.timers.CreateTimer()),
      timerDelay_(ports.timers.CreateTimer()),
      timerExit_(ports.timers.CreateTimer()),
      trayIcon_(ports.tray, TrayIcon::Clicks{[this] { linkSettings_.Show(); }, [this] { PopUpTrayMenu(); }},
                [this](const platform::WindowEvent& e) { return FormWndProc(e); }),
      learning_(ports, state, *this, learning) {
  Item(kIdReload).visible = false;  // designed hidden; the settings may show it
  // Nothing here switches a timer on: Form_Load starts the two polling timers, and a capture or a
  // click starts the other two.
  timerHotkey_->SetInterval(kHotkeyIntervalMs);
  timerCursor_->SetInterval(kCursorIntervalMs);
  timerDelay_->SetInterval(kDelayIntervalMs);
  timerExit_->SetInterval(kExitIntervalMs);
  timerHotkey_->SetTickHandler([this] { TimerHotkey_Timer(); });
  timerCursor_->SetTickHandler([this] { TimerCursor_Timer(); });
  timerDelay_->SetTickHandler([this] { TimerDelay_Timer(); });
  timerExit_->SetTickHandler([this] { TimerExit_Timer(); });
}

// Runs in Unload and again in the destructor, so stopping a timer that is already off must stay
// harmless.
void FrmTray::StopTimers() {
  timerHotkey_->SetEnabled(false);
  timerCursor_->SetEnabled(false);
  timerDelay_->SetEnabled(false);
  timerExit_->SetEnabled(false);
  learning_.StopTimer();
}

FrmTray::~FrmTray() {
  StopTimers();
  // Never leave an icon behind in the notification area, even without the exit sequence.
  if (loaded_ && !unloaded_ && !state_.IconHidden) trayIcon_.RemoveTrayIcon();
  // Unload empties window_, so a form that was already unloaded does not destroy its window a
  // second time.
  if (window_) ports_.windows.DestroyWindow(window_);
}

// ------------------------------------------------------------------ start-up and exit

StartResult FrmTray::Form_Load() {
  ports_.windows.SetTaskListVisible(false);
  // Returning before loaded_ is set makes Unload do nothing and keeps the destructor from removing
  // an icon that was never added.
  if (platform::QuitIfPrevInstance(ports_.windows, kProgramName)) return StartResult::PreviousInstance;
  platform::FormOptions options;
  options.caption = kTrayCaption;
  options.visible = false;
  window_ = ports_.windows.CreateForm(options, [this](const platform::WindowEvent& e) { trayIcon_.WindowProc(e); });
  // Fetched before InitMain, which passes it to AddTrayIcon; ToggleTrayIcon uses it again later.
  imgIcon_ = ports_.tray.AppIcon();
  // Must be set before InitMain, whose closing ShowPendingNotices returns at once while loaded_ is
  // false and would leave the start-up notices waiting.
  loaded_ = true;
  InitMain();
  timerHotkey_->SetEnabled(true);
  timerCursor_->SetEnabled(true);
  return StartResult::Running;
}

void FrmTray::InitMain() {
  holdNotices_ = true;
  state_.layout.IsLargeLayout = false;
  // Comes before the first SettingsFile() call, which builds its path from this prefix.
  appFolder_ = settings::AppFolder(ports_.system.ProcessFolder());
  const std::string file = SettingsFile();
  // Only queued at this point, since holdNotices_ is set; the balloon follows at the end of
  // InitMain, once the icon exists.
  if (ini_.TooLarge(file)) Tell(kTooLargeSettingsCause, kTooLargeSettingsNotice, state::NoticeLevel::Warning);
  settings::LoadKeySettings(ini_, file, state_.settings);
  // An absent switch counts as 0, so remote mode starts off.
  state_.RemoteMode = state_.settings.ChkRemote.value_or(0) != 0;
  // An absent switch leaves ReLoad as designed: hidden.
  if (state_.settings.ShowMenuReLoad) Item(kIdReload).visible = *state_.settings.ShowMenuReLoad != 0;
  settings::LoadTuningSettings(ini_, file, state_.settings);
  // The aim form was loaded hidden by the program's entry, which owns it.
  trayIcon_.AddTrayIcon(window_, mnuTray_, imgIcon_);
  trayTipText_ = kTrayTipText;
  trayIcon_.SetTrayTip(trayTipText_);
  linkSettings_.Load();
  linkSettings_.Show();
  // Cleared before the call below, which shows nothing while the hold is on.
  holdNotices_ = false;
  ShowPendingNotices();
}

std::string FrmTray::SettingsFile() const { return appFolder_ + std::string(settings::kVanteloIniName); }

void FrmTray::Form_QueryUnload() {
  CarryOn([&] { aim_.Unload(); });
  CarryOn([&] { linkSettings_.Unload(); });
  CarryOn([&] { trayIcon_.RemoveTrayIcon(); });
}

void FrmTray::Unload() {
  if (unloaded_ || !loaded_) return;
  // Raised before any step runs, so a Close event that arrives during the sequence finds it set
  // and returns, and no balloon is shown while the icon is being removed.
  unloaded_ = true;
  Form_QueryUnload();
  StopTimers();
  if (window_) ports_.windows.DestroyWindow(window_);
  window_ = {};
  ports_.windows.Quit(0);
}

// ------------------------------------------------------------------ tray icon

int32_t FrmTray::FormWndProc(const platform::WindowEvent& event) {
  switch (event.kind) {
    case platform::WindowEventKind::Close:
      // Closed from outside (the system or another program): the same exit as the menu's.
      Unload();
      break;
    case platform::WindowEventKind::HotKey:
    case platform::WindowEventKind::Click:
    case platform::WindowEventKind::DoubleClick:
    case platform::WindowEventKind::Notify:
      break;
  }
  return 0;
}

void FrmTray::PopUpTrayMenu() {
  // InitMain sets RemoteMode without touching the item, so the check mark is brought into line
  // each time before the menu opens.
  Item(kIdRemote).checked = state_.RemoteMode;
  OnMenuChoice(trayIcon_.PopupMenu());
}

void FrmTray::OnMenuChoice(int32_t id) {
  switch (id) {
    case kIdReload:
      mnuTrayReload_Click();
      break;
    case kIdRemote:
      mnuTrayRemote_Click();
      break;
    case kIdUpdate:
      mnuTrayUpdate_Click();
      break;
    case kIdHelp:
      mnuTrayHelp_Click();
      break;
    case kIdAbout:
      mnuTrayAbout_Click();
      break;
    case kIdHideIcon:
      mnuTrayHideIcon_Click();
      break;
    case kIdClose:
      mnuTrayClose_Click();
      break;
    default:
      break;  // "关闭菜单", a separator or nothing chosen: the menu only closes
  }
}

// Ids start at 1, so kIdRemote (4) gives index 3. There is no range check: pass only TrayMenuId
// values.
platform::MenuItem& FrmTray::Item(TrayMenuId id) { return mnuTray_[static_cast<size_t>(id - kIdCloseMe)]; }

// ------------------------------------------------------------------ menu

void FrmTray::mnuTrayReload_Click() {
  // Only the tuning settings are read again; those from LoadKeySettings keep their start-up
  // values. The learners are told afterwards, when the new values are in place.
  settings::LoadTuningSettings(ini_, SettingsFile(), state_.settings);
  learning_.SettingsReloaded();
}

void FrmTray::mnuTrayRemote_Click() {
  state_.RemoteMode = !state_.RemoteMode;
  Item(kIdRemote).checked = state_.RemoteMode;
  // Saved at once. RemoteMode is the live value; settings.ChkRemote keeps what was loaded at
  // start-up.
  settings::WriteChkRemote(ini_, SettingsFile(), Item(kIdRemote).checked);
}

void FrmTray::mnuTrayUpdate_Click() {
  CarryOn([&] { ports_.system.ShellOpen(window_, kUpdatePageAddress); });
}

void FrmTray::mnuTrayHelp_Click() {
  bool opened = false;
  try {
    // The bare name is the current directory's; the copy installed beside the program serves
    // when the program was started from elsewhere.
    std::string page;
    if (ports_.system.FileExists(kHelpFileName)) {
      page = kHelpFileName;
    } else if (const std::string beside = appFolder_ + kHelpFileName; ports_.system.FileExists(beside)) {
      page = beside;
    }
    if (!page.empty()) {
      ports_.system.ShellOpen(window_, page);  // a page the shell cannot open is not reported
      opened = true;
    }
  } catch (...) {
    // Also reached when ShellOpen throws, so that case ends in the same message box as a missing
    // page.
    opened = false;
  }
  if (opened) return;
  // Hiding the window and showing the message are separate steps, so a failure to hide does not
  // cost the player the message.
  CarryOn([&] { linkSettings_.Hide(); });
  CarryOn([&] {
    ports_.windows.ShowMessageBox(window_, kHelpMissingText, kProgramName, platform::MessageBoxIcon::Error);
  });
}

void FrmTray::mnuTrayAbout_Click() {
  CarryOn([&] { linkSettings_.Show(); });
}

void FrmTray::mnuTrayHideIcon_Click() {
  // From here on notices wait in the queue. The key polled by TimerHotkey_Timer brings the icon
  // back through ToggleTrayIcon, which also shows what has gathered.
  state_.IconHidden = true;
  trayIcon_.RemoveTrayIcon();
}

void FrmTray::mnuTrayClose_Click() { Unload(); }

// ------------------------------------------------------------------ capture and timers

void FrmTray::showform() {
  const std::optional<capture::FoundGameWindow> game = state_.gameWindow.FindGameWindow();
  if (!game) return;
  // The layout is stored before the copy because CopyTableImage needs it to know which table to
  // take.
  state_.layout = game->layout;
  lastVerdict_ = state_.gameWindow.CopyTableImage(state_.layout, state_.PicDeskCap);
  // The tick counts, the timers and the aim are still untouched here, so a cycle already running
  // goes on towards its own time-out; layout and lastVerdict_ already hold the new values.
  if (!lastVerdict_.FreeOfOurs()) return;
  // A capture during a running cycle starts its time-out afresh instead of inheriting the ticks
  // already counted.
  exitTicks_ = 0;
  delayTicks_ = 0;
  const state::ScanFound found = aim_.ScanForTargetBalls();
  if (found.otherBallSize > 0) {
    Tell(BallSizeCause(state_.layout), BallSizeNotice(state_.layout, found.otherBallSize), state::NoticeLevel::Warning);
  }
  // A new capture takes the form back from After shot to Cycle: without this, a delay left from
  // the previous shot could end the new aim as soon as the cursor moved.
  timerDelay_->SetEnabled(false);
  timerExit_->SetEnabled(true);
  SaveCaptureCopy();
  learning_.FromCapture(lastVerdict_, found.balls, appFolder_);
}

void FrmTray::SaveCaptureCopy() {
  if (state_.settings.SaveCaptures == 0) return;
  // A copy goes to the writer's thread: the aim has started from the capture and never waits
  // for the encoder or the disk. Whatever fails here only costs the saved copy.
  CarryOn([&] {
    if (!captureWriter_) captureWriter_ = std::make_unique<capture::CaptureWriter>(ports_.system);
    captureWriter_->Submit(state_.PicDeskCap, state_.layout, ports_.system.Now(), appFolder_);
  });
}

void FrmTray::Tell(const std::string& cause, const std::string& text, state::NoticeLevel level) {
  if (notices_.Add(cause, text, level)) ShowPendingNotices();
}

void FrmTray::ShowPendingNotices() {
  // Callers need not check whether a balloon is possible: whatever is held back here stays queued
  // until the next Tell, the end of InitMain or the icon's return.
  if (holdNotices_ || !loaded_ || unloaded_ || state_.IconHidden) return;
  const std::optional<NoticeQueue::Balloon> balloon = notices_.Waiting();
  if (!balloon) return;
  const platform::BalloonIcon icon = balloon->level == state::NoticeLevel::Warning ? platform::BalloonIcon::Warning
                                                                                  : platform::BalloonIcon::Information;
  // Kept for the next chance when the icon could not be had.
  if (trayIcon_.ShowBalloon(kNoticeTitle, balloon->text, icon)) notices_.Shown();
}

void FrmTray::CaptureFromLink() {
  if (!loaded_ || unloaded_) return;  // before start-up or after exit there is no cycle to run
  HotkeyPause pause(*timerHotkey_);
  showform();
}

void FrmTray::TimerHotkey_Timer() {
  platform::Input& in = ports_.input;
  // Both are read on every tick, so neither keeps a press for a later tick.
  const bool trigger = core::KeyActive(in.AsyncKeyState(state_.settings.HotKeyCode));
  const bool rightButton = core::KeyActive(in.AsyncKeyState(core::kVkRightButton));
  // The tests below run only when neither trigger is active. A key that is not queried on this
  // tick keeps its press, which a later tick can still see.
  if (trigger || rightButton) {
    HotkeyPause pause(*timerHotkey_);
    showform();
  } else if (core::KeyActive(in.AsyncKeyState(core::kVkOem3))) {  // the key left of 1
    ToggleTrayIcon();
  } else if (core::KeyActive(in.AsyncKeyState(core::kVkLeftButton))) {
    LeftButtonActive();
  } else if (core::KeyActive(in.AsyncKeyState(core::kVkEscape))) {
    aim_.reset_all();
  }
}

void FrmTray::ToggleTrayIcon() {
  if (state_.IconHidden) {
    trayIcon_.AddTrayIcon(window_, mnuTray_, imgIcon_);
    trayIcon_.SetTrayTip(trayTipText_);
    // Must be cleared before ShowPendingNotices, which returns while the icon counts as hidden.
    state_.IconHidden = false;
    ShowPendingNotices();
  } else {
    trayIcon_.RemoveTrayIcon();
    state_.IconHidden = true;
  }
}

void FrmTray::LeftButtonActive() {
  if (!aim_.Aiming()) return;
  clickPoint_ = ports_.input.CursorPos();
  // Converts the point in place from screen to window pixels, the units of both areas and of the
  // comparison in TimerDelay_Timer.
  state_.gameWindow.ScreenToGameWindow(clickPoint_);
  if (InClickArea(state_.layout, clickPoint_)) {
    // While the button stays down this repeats on TimerHotkey's ticks, so both counts effectively
    // begin when it is released.
    exitTicks_ = 0;
    delayTicks_ = 0;
    timerDelay_->SetEnabled(true);
  } else if (!InKeepArea(state_.layout, clickPoint_)) {
    // Ends the aim alone: unlike EndCycle it leaves TimerExit running, so the cursor keys keep
    // working until the time-out.
    aim_.reset_all();
  }
}

void FrmTray::TimerCursor_Timer() {
  // Outside a cycle the keys are not even queried, so arrows, C and V have no effect here.
  if (!timerExit_->Enabled()) return;
  platform::Input& in = ports_.input;
  // Read once, before the keys, as the base for both a move and a kept point: at (300, 200) the
  // Left arrow leads to (299, 200).
  const core::IntPoint at = in.CursorPos();
  const CursorKeyTick tick = ReadCursorKeys(in, keyRepeatCount_);
  keyRepeatCount_ = tick.keyRepeatCount;
  // C and V return no interval, so pressing them leaves the current pace as it is.
  if (tick.interval) timerCursor_->SetInterval(*tick.interval);
  switch (tick.action) {
    case CursorKeyTick::Action::Move:
      in.SetCursorPos(at.x + tick.step.x, at.y + tick.step.y);
      break;
    case CursorKeyTick::Action::KeepPoint:
      savedCursorPoint_ = at;
      break;
    case CursorKeyTick::Action::ReturnToPoint:
      in.SetCursorPos(savedCursorPoint_.x, savedCursorPoint_.y);
      break;
    case CursorKeyTick::Action::None:
      break;
  }
}

void FrmTray::TimerDelay_Timer() {
  core::IntPoint at = ports_.input.CursorPos();
  state_.gameWindow.ScreenToGameWindow(at);
  ++delayTicks_;
  // The count is raised first, so a cursor that stays still ends the cycle on the 13th tick, about
  // 6.5 s after the click. A move of a single pixel, by mouse or arrow key, ends it on the next
  // tick.
  if (delayTicks_ > kDelayTickLimit || at.x != clickPoint_.x || at.y != clickPoint_.y) EndCycle();
}

void FrmTray::TimerExit_Timer() {
  ++exitTicks_;
  // With the limit at 160 the 161st tick ends the cycle, about 80.5 s after the last capture or
  // table click, since both reset the count.
  if (exitTicks_ > kExitTickLimit) EndCycle();
}

void FrmTray::EndCycle() {
  exitTicks_ = 0;
  delayTicks_ = 0;
  timerDelay_->SetEnabled(false);
  // Also silences the cursor keys, because TimerCursor_Timer checks this timer. TimerHotkey is
  // left alone and goes on waiting for the next trigger.
  timerExit_->SetEnabled(false);
  aim_.reset_all();
}

}  // namespace vantelo::shell
