#include "main/shell/frm_tray.h"

#include <algorithm>

#include "core/virtual_keys.h"
#include "platform/ports/previous_instance.h"
#include "recognition/ball_recognition.h"
#include "recognition/reference_fit.h"
#include "recognition/reference_picture.h"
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
  ~HotkeyPause() { timer_.SetEnabled(true); }
  HotkeyPause(const HotkeyPause&) = delete;
  HotkeyPause& operator=(const HotkeyPause&) = delete;

 private:
  platform::Timer& timer_;
};

}  // namespace

std::string RefusedTableCause(const core::TableLayout& layout) {
  return "table" + std::to_string(layout.LayoutWidth);
}

std::string RefusedTableNotice(const core::TableLayout& layout) {
  const std::string width = std::to_string(layout.LayoutWidth);
  return "Vantelo 旁的球台图片 table" + width + " 不能用（须为 " + width + " × " + std::to_string(layout.LayoutHeight) +
         " 像素的 BMP 或 PNG），现用内置的球台图片。";
}

std::string TableMisfitNotice(bool learning) {
  if (learning) return "球台图片与这个游戏的球台不符：Vantelo 正从接下来的截图中学习这个球台，学会后会告诉你。";
  return "球台图片与这个游戏的球台不符。自动学习已关闭（Vantelo.ini 中 LearnTable=0），校准步骤见 help.htm。";
}

std::string LearnedTableCause(const core::TableLayout& layout) {
  return "learned table" + std::to_string(layout.LayoutWidth);
}

std::string LearnedTableNotice(const capture::LearnedResult& learned) {
  const std::string name = recognition::LearnedTableFileName(learned.layout);
  std::string text = "Vantelo 已从 " + std::to_string(learned.captures) + " 次截图学会这个游戏的球台，现在就用它";
  if (learned.kept) {
    text += "，并已存为 Vantelo.exe 旁的 " + name + "。";
  } else {
    text += "；但不能在 Vantelo.exe 旁保存 " + name + "（文件夹不能写入），下次启动须重新学习。";
  }
  for (const std::string& aside : learned.movedAside) {
    const std::string shortName = aside.substr(aside.find_last_of("\\/") + 1);
    text += "原来的图片改名为 " + shortName + "。";
  }
  return text;
}

bool InClickArea(const core::TableLayout& t, core::IntPoint p) {
  return p.x > t.InnerLeft - kClickMargin && p.x < t.InnerRight + kClickMargin &&
         p.y > t.InnerTop - kClickMargin && p.y < t.InnerBottom + kClickMargin;
}

bool InKeepArea(const core::TableLayout& t, core::IntPoint p) {
  return p.x >= t.InnerLeft - kClickMargin && p.x <= t.InnerRight + kClickMargin &&
         p.y >= t.InnerTop - kKeepMarginY && p.y <= t.InnerBottom + kKeepMarginY;
}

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
      timerLearn_(ports.timers.CreateTimer()),
      trayIcon_(ports.tray, TrayIcon::Clicks{[this] { linkSettings_.Show(); }, [this] { PopUpTrayMenu(); }},
                [this](const platform::WindowEvent& e) { return FormWndProc(e); }),
      learning_(learning) {
  Item(kIdReload).visible = false;  // designed hidden; the settings may show it
  timerHotkey_->SetInterval(kHotkeyIntervalMs);
  timerCursor_->SetInterval(kCursorIntervalMs);
  timerDelay_->SetInterval(kDelayIntervalMs);
  timerExit_->SetInterval(kExitIntervalMs);
  timerLearn_->SetInterval(kLearnIntervalMs);
  timerHotkey_->SetTickHandler([this] { TimerHotkey_Timer(); });
  timerCursor_->SetTickHandler([this] { TimerCursor_Timer(); });
  timerDelay_->SetTickHandler([this] { TimerDelay_Timer(); });
  timerExit_->SetTickHandler([this] { TimerExit_Timer(); });
  timerLearn_->SetTickHandler([this] { TimerLearn_Timer(); });
}

void FrmTray::StopTimers() {
  timerHotkey_->SetEnabled(false);
  timerCursor_->SetEnabled(false);
  timerDelay_->SetEnabled(false);
  timerExit_->SetEnabled(false);
  timerLearn_->SetEnabled(false);
}

FrmTray::~FrmTray() {
  StopTimers();
  // Never leave an icon behind in the notification area, even without the exit sequence.
  if (loaded_ && !unloaded_ && !state_.IconHidden) trayIcon_.RemoveTrayIcon();
  if (window_) ports_.windows.DestroyWindow(window_);
}

// ------------------------------------------------------------------ start-up and exit

StartResult FrmTray::Form_Load() {
  ports_.windows.SetTaskListVisible(false);
  if (platform::QuitIfPrevInstance(ports_.windows, kProgramName)) return StartResult::PreviousInstance;
  platform::FormOptions options;
  options.caption = kTrayCaption;
  options.visible = false;
  window_ = ports_.windows.CreateForm(options, [this](const platform::WindowEvent& e) { trayIcon_.WindowProc(e); });
  imgIcon_ = ports_.tray.AppIcon();
  loaded_ = true;
  InitMain();
  timerHotkey_->SetEnabled(true);
  timerCursor_->SetEnabled(true);
  return StartResult::Running;
}

void FrmTray::InitMain() {
  holdNotices_ = true;
  state_.layout.IsLargeLayout = false;
  appFolder_ = settings::AppFolder(ports_.system.ProcessFolder());
  const std::string file = SettingsFile();
  if (ini_.TooLarge(file)) Tell(kTooLargeSettingsCause, kTooLargeSettingsNotice, state::NoticeLevel::Warning);
  settings::LoadKeySettings(ini_, file, state_.settings);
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

platform::MenuItem& FrmTray::Item(TrayMenuId id) { return mnuTray_[static_cast<size_t>(id - kIdCloseMe)]; }

// ------------------------------------------------------------------ menu

void FrmTray::mnuTrayReload_Click() {
  settings::LoadTuningSettings(ini_, SettingsFile(), state_.settings);
  if (state_.settings.LearnTable != 0) return;
  // Switched off: a learning still under way stops and keeps nothing.
  for (const bool large : {false, true}) {
    if (!learners_.Of(large).taken) learners_.Of(large).learner.reset();
  }
}

void FrmTray::mnuTrayRemote_Click() {
  state_.RemoteMode = !state_.RemoteMode;
  Item(kIdRemote).checked = state_.RemoteMode;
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
    opened = false;
  }
  if (opened) return;
  CarryOn([&] { linkSettings_.Hide(); });
  CarryOn([&] {
    ports_.windows.ShowMessageBox(window_, kHelpMissingText, kProgramName, platform::MessageBoxIcon::Error);
  });
}

void FrmTray::mnuTrayAbout_Click() {
  CarryOn([&] { linkSettings_.Show(); });
}

void FrmTray::mnuTrayHideIcon_Click() {
  state_.IconHidden = true;
  trayIcon_.RemoveTrayIcon();
}

void FrmTray::mnuTrayClose_Click() { Unload(); }

// ------------------------------------------------------------------ capture and timers

void FrmTray::showform() {
  if (!state_.gameWindow.FindGameWindow()) return;
  lastVerdict_ = state_.gameWindow.CopyTableImage(aim_.PicDeskCap());
  if (!lastVerdict_.FreeOfOurs()) return;
  exitTicks_ = 0;
  delayTicks_ = 0;
  aim_.ScanForTargetBalls();
  timerDelay_->SetEnabled(false);
  timerExit_->SetEnabled(true);
  SaveCaptureCopy();
  LearnFromCapture();
}

void FrmTray::SaveCaptureCopy() {
  if (state_.settings.SaveCaptures == 0) return;
  // A copy goes to the writer's thread: the aim has started from the capture and never waits
  // for the encoder or the disk. Whatever fails here only costs the saved copy.
  CarryOn([&] {
    if (!captureWriter_) captureWriter_ = std::make_unique<capture::CaptureWriter>(ports_.system);
    captureWriter_->Submit(aim_.PicDeskCap(), state_.layout, ports_.system.Now(), appFolder_);
  });
}

void FrmTray::LearnFromCapture() {
  // Only the game's own pixels tell whether the picture fits.
  if (!lastVerdict_.Clean()) return;
  std::unique_ptr<capture::TableLearner>& learner = learners_.Of(state_.layout).learner;
  const bool learning = state_.settings.LearnTable != 0;
  if (!learner) {
    const recognition::ScanInput in{aim_.PicDeskCap(), aim_.Reference(state_.layout), state_.layout};
    core::BallTable found;
    recognition::ScanTable(in, found);
    if (recognition::AssessReference(in, found).fits) return;
    Tell(kTableMisfitCause, TableMisfitNotice(learning), state::NoticeLevel::Information);
    if (!learning) return;
    learner = std::make_unique<capture::TableLearner>(ports_.system, appFolder_, state_.layout, learning_);
    timerLearn_->SetEnabled(true);
  }
  if (!learning || learner->Succeeded()) return;
  if (!capture::FitForLearning(lastVerdict_)) {
    // The game repainted what our window uncovered for the copy, but that is not learned from:
    // left where it opened, the link window would keep the learning waiting for ever.
    Tell(kOwnWindowOverTableCause, kOwnWindowOverTableNotice, state::NoticeLevel::Information);
    return;
  }
  learner->Add(aim_.PicDeskCap());
}

void FrmTray::TimerLearn_Timer() {
  bool learning = false;
  for (const bool large : {false, true}) {
    LayoutLearner& slot = learners_.Of(large);
    if (!slot.learner || slot.taken) continue;
    std::optional<capture::LearnedResult> learned = slot.learner->TakeLearned();
    if (!learned) {
      learning = true;
      continue;
    }
    slot.taken = true;
    Tell(LearnedTableCause(learned->layout), LearnedTableNotice(*learned), state::NoticeLevel::Information);
    aim_.ReplaceReference(learned->layout, std::move(learned->table));
  }
  if (!learning) timerLearn_->SetEnabled(false);
}

void FrmTray::Tell(const std::string& cause, const std::string& text, state::NoticeLevel level) {
  if (std::find(toldCauses_.begin(), toldCauses_.end(), cause) != toldCauses_.end()) return;
  toldCauses_.push_back(cause);
  pendingNotices_.push_back(Notice{text, level});
  ShowPendingNotices();
}

void FrmTray::ShowPendingNotices() {
  if (pendingNotices_.empty() || holdNotices_ || !loaded_ || unloaded_ || state_.IconHidden) return;
  std::string text;
  auto level = state::NoticeLevel::Information;
  for (const Notice& n : pendingNotices_) {
    text += (text.empty() ? "" : "\n") + n.text;
    if (n.level == state::NoticeLevel::Warning) level = n.level;
  }
  const platform::BalloonIcon icon =
      level == state::NoticeLevel::Warning ? platform::BalloonIcon::Warning : platform::BalloonIcon::Information;
  // Kept for the next chance when the icon could not be had.
  if (trayIcon_.ShowBalloon(kNoticeTitle, text, icon)) pendingNotices_.clear();
}

void FrmTray::CaptureFromLink() {
  if (!loaded_ || unloaded_) return;  // before start-up or after exit there is no cycle to run
  HotkeyPause pause(*timerHotkey_);
  showform();
}

void FrmTray::TimerHotkey_Timer() {
  platform::Input& in = ports_.input;
  // Both are read on every tick, so neither keeps a press for a later tick.
  const bool trigger = platform::KeyActive(in.AsyncKeyState(state_.settings.HotKeyCode));
  const bool rightButton = platform::KeyActive(in.AsyncKeyState(core::kVkRightButton));
  if (trigger || rightButton) {
    HotkeyPause pause(*timerHotkey_);
    showform();
  } else if (platform::KeyActive(in.AsyncKeyState(core::kVkOem3))) {  // the key left of 1
    ToggleTrayIcon();
  } else if (platform::KeyActive(in.AsyncKeyState(core::kVkLeftButton))) {
    LeftButtonActive();
  } else if (platform::KeyActive(in.AsyncKeyState(core::kVkEscape))) {
    aim_.reset_all();
  }
}

void FrmTray::ToggleTrayIcon() {
  if (state_.IconHidden) {
    trayIcon_.AddTrayIcon(window_, mnuTray_, imgIcon_);
    trayIcon_.SetTrayTip(trayTipText_);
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
  state_.gameWindow.ScreenToGameWindow(clickPoint_);
  if (InClickArea(state_.layout, clickPoint_)) {
    exitTicks_ = 0;
    delayTicks_ = 0;
    timerDelay_->SetEnabled(true);
  } else if (!InKeepArea(state_.layout, clickPoint_)) {
    aim_.reset_all();
  }
}

void FrmTray::TimerCursor_Timer() {
  if (!timerExit_->Enabled()) return;
  platform::Input& in = ports_.input;
  const core::IntPoint at = in.CursorPos();
  const CursorKeyTick tick = ReadCursorKeys(in, keyRepeatCount_);
  keyRepeatCount_ = tick.keyRepeatCount;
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
  if (delayTicks_ > kDelayTickLimit || at.x != clickPoint_.x || at.y != clickPoint_.y) EndCycle();
}

void FrmTray::TimerExit_Timer() {
  ++exitTicks_;
  if (exitTicks_ > kExitTickLimit) EndCycle();
}

void FrmTray::EndCycle() {
  exitTicks_ = 0;
  delayTicks_ = 0;
  timerDelay_->SetEnabled(false);
  timerExit_->SetEnabled(false);
  aim_.reset_all();
}

}  // namespace vantelo::shell
