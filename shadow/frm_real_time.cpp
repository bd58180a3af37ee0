#include "shadow/frm_real_time.h"

#include <string_view>
#include <type_traits>
#include <variant>

#include "core/ball_on.h"
#include "core/geometry.h"
#include "core/pocket_aiming.h"
#include "core/shot_advisor.h"
#include "core/shot_simulation.h"
#include "linkmsg/link_codec.h"
#include "linkmsg/sender_check.h"
#include "platform/ports/previous_instance.h"
#include "settings/link_settings.h"
#include "settings/settings_access.h"
#include "shadow/table_view.h"

namespace shadow {

namespace {

constexpr int32_t kExitFailure = 1;

}  // namespace

std::string VanteloClockText(int64_t seconds) {
  const std::string how = seconds > 0 ? std::to_string(seconds) + " s ahead of" : std::to_string(-seconds) + " s behind";
  return "Vantelo's clock is " + how + " this one's (more than " + std::to_string(linkmsg::kClockWindowUs / 1'000'000) +
         " s): set both clocks right";
}

FrmRealTime::FrmRealTime(const platform::Ports& ports, settings::IniService& ini, linkmsg::Hmac& hmac,
                         core::PerLayout<core::Image> pictures, core::PotMapWorker* potMap)
    : ports_(ports),
      ini_(ini),
      tablePictures_(std::move(pictures)),
      timerDrawLines_(ports.timers.CreateTimer()),
      timerExit_(ports.timers.CreateTimer()),
      timerHotkey_(ports.timers.CreateTimer()),
      linkKey_(hmac, linkmsg::Receiver::Dovrel),
      peerCheck_([this] {
        return wsDovrel_ ? std::vector<std::string>{wsDovrel_->LocalIp(), wsDovrel_->LocalIpTowardRemote()}
                         : std::vector<std::string>{};
      }),
      potMap_(potMap) {
  timerDrawLines_->SetInterval(kDrawIntervalMs);
  timerExit_->SetInterval(kExitIntervalMs);
  timerHotkey_->SetInterval(kHotkeyIntervalMs);
  timerDrawLines_->SetTickHandler([this] { TimerDrawLines_Timer(); });
  timerExit_->SetTickHandler([this] { TimerExit_Timer(); });
  timerHotkey_->SetTickHandler([this] { TimerHotkey_Timer(); });
}

FrmRealTime::~FrmRealTime() {
  timerDrawLines_->SetEnabled(false);
  timerExit_->SetEnabled(false);
  timerHotkey_->SetEnabled(false);
  if (wsDovrel_) wsDovrel_->SetArrivalHandler(nullptr);
  if (window_) ports_.windows.DestroyWindow(window_);
}

// ------------------------------------------------------------------ start-up and state

StartResult FrmRealTime::Form_Load() {
  ports_.windows.SetTaskListVisible(false);
  if (platform::QuitIfPrevInstance(ports_.windows, kProgramName)) return StartResult::PreviousInstance;
  CreateWindowAndControls();
  if (!InitShadow()) return StartResult::Failed;
  ports_.windows.ShowWindow(window_, true);
  timerHotkey_->SetEnabled(true);
  return StartResult::Running;
}

void FrmRealTime::CreateWindowAndControls() {
  platform::FormOptions options;
  options.caption = kProgramName;
  options.outer = platform::Rect{kStartLeft, kStartTop, kStartLeft + 800 + kFrameWidth,
                                 kStartTop + 436 + kFrameHeight};
  options.visible = false;
  window_ = ports_.windows.CreateForm(options, [this](const platform::WindowEvent& e) { OnWindowEvent(e); });
  picDesk_ = ports_.windows.CreateControl(window_, platform::ControlKind::Picture,
                                          platform::Rect{0, 0, 800, 436}, "");
  drawing_ = std::make_unique<TableDrawing>(ports_.drawing, picDesk_);
  wsDovrel_ = ports_.udp.CreateUdpSocket();
  wsDovrel_->SetArrivalHandler([this](const platform::Datagram& d) { WSDovrel_DataArrival(d); });
}

bool FrmRealTime::InitShadow() {
  SelectLayout(false);
  const std::string file = settings::AppFolder(ports_.system.ProcessFolder()) +
                           std::string(settings::kDovrelIniName);
  if (ini_.TooLarge(file)) {
    Fail("Dovrel.ini is larger than " + std::to_string(settings::kMaxIniFileBytes >> 10) +
         " KB, more than any settings file holds, and was not read.");
    return false;
  }
  settings::LoadKeySettings(ini_, file, settings_);

  const settings::LinkSettings link =
      settings::ReadLinkSettings(ini_, file, settings::kDovrelLinkDefaults);
  const auto remotePort = settings::PortFromText(link.RemotePort);
  if (!remotePort) {
    Fail("The setting RemotePort in Dovrel.ini is not a port number: \"" + link.RemotePort + "\".");
    return false;
  }
  const auto localPort = settings::PortFromText(link.LocalPort);
  if (!localPort) {
    Fail("The setting LocalPort in Dovrel.ini is not a port number: \"" + link.LocalPort + "\".");
    return false;
  }
  // Without a destination Dovrel could never ask for the first capture, and the main program
  // names itself in "[IPP]" only after one: an address or name that leads nowhere stops here.
  if (!wsDovrel_->SetRemoteHost(link.RemoteIP)) {
    Fail("The setting RemoteIP in Dovrel.ini is neither an IPv4 address nor the name of a machine "
         "that can be found: \"" + link.RemoteIP + "\".");
    return false;
  }
  wsDovrel_->SetRemotePort(*remotePort);
  wsDovrel_->SetLocalPort(*localPort);
  vanteloAddress_ = wsDovrel_->RemoteAddress();
  vanteloPort_ = *remotePort;
  linkKey_.SetKey(link.LinkKey);
  if (!wsDovrel_->Bind()) {
    Fail("Dovrel cannot receive on UDP port " + std::to_string(*localPort) +
         ": the port is in use by another program.");
    return false;
  }

  settings::LoadTuningSettings(ini_, file, settings_);
  ports_.windows.SetTopmost(window_);
  return true;
}

void FrmRealTime::Fail(const std::string& text) {
  ports_.windows.ShowMessageBox(window_, text, kProgramName, platform::MessageBoxIcon::Error);
  ports_.windows.Quit(kExitFailure);
}

void FrmRealTime::SelectLayout(bool large) {
  layout_ = large ? core::Layout1024(settings_.Diameter_Max) : core::Layout800(settings_.Diameter_Min);
  ports_.drawing.SetPictureImage(picDesk_, tablePictures_.Of(large));
  ports_.windows.ResizeWindow(window_, layout_.LayoutWidth + kFrameWidth,
                              layout_.LayoutHeight + kFrameHeight);
  // The same balls on the other table are another table: the map of this one is not shown there.
  potMap_.NewTable();
}

void FrmRealTime::WSDovrel_DataArrival(const platform::Datagram& datagram) {
  if (!peerCheck_.SentByPeer(vanteloAddress_, vanteloPort_, datagram.senderHost, datagram.senderPort,
                             ports_.system.Milliseconds())) {
    return;
  }
  const linkmsg::LinkKey::Opened opened = linkKey_.Open(datagram.text, ports_.system.UtcMicroseconds());
  ShowKeyProblem(opened);
  if (!linkmsg::Counts(opened.check)) return;
  const linkmsg::DecodeResult decoded = linkmsg::Decode(opened.text, linkmsg::Receiver::Dovrel);
  if (!decoded.message) return;
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, linkmsg::AddressMessage>) {
          // Replies never go to a third machine, whoever sent from Vantelo's address.
          if (peerCheck_.SameMachine(m.host, datagram.senderHost, ports_.system.Milliseconds())) {
            ApplyRemoteAddress(m.host, m.port);
          }
        } else if constexpr (std::is_same_v<M, linkmsg::BallListMessage>) {
          SelectLayout(m.large);
          ApplyBallList(m);
        } else if constexpr (std::is_same_v<M, linkmsg::PositionMessage>) {
          ApplyPosition(m.x, m.y);
        } else if constexpr (std::is_same_v<M, linkmsg::EndMessage>) {
          ResetAll();
        }
        // "[BSP]" and "[VTL]" never decode for Dovrel.
      },
      *decoded.message);
}

void FrmRealTime::ApplyRemoteAddress(const std::string& host, int32_t port) {
  if (!wsDovrel_->SetRemoteHost(host) || !wsDovrel_->SetRemotePort(port)) return;
  vanteloPort_ = port;
}

void FrmRealTime::ShowKeyProblem(const linkmsg::LinkKey::Opened& opened) {
  std::string problem;
  switch (opened.check) {
    case linkmsg::KeyCheck::NoCode: problem = kVanteloKeyMissingText; break;
    case linkmsg::KeyCheck::WrongCode: problem = kVanteloKeyWrongText; break;
    case linkmsg::KeyCheck::PeerKeyed: problem = kVanteloKeyedText; break;
    case linkmsg::KeyCheck::OutOfTime: problem = VanteloClockText(opened.aheadUs / 1'000'000); break;
    // A replay says nothing about the pair; what the caption says stands.
    case linkmsg::KeyCheck::Replayed: return;
    case linkmsg::KeyCheck::Plain:
    case linkmsg::KeyCheck::Verified: break;
  }
  if (problem == keyProblem_) return;
  keyProblem_ = problem;
  ports_.windows.SetText(window_, problem.empty() ? std::string(kProgramName) : std::string(kProgramName) + " - " + problem);
}

void FrmRealTime::ApplyBallList(const linkmsg::BallListMessage& list) {
  linkmsg::TakeBallList(list, table_);
  potMap_.NewTable();
  timerDrawLines_->SetEnabled(true);
  exitTicks_ = 0;
  // A fresh period, so that the count runs from this list and not from an earlier tick.
  timerExit_->SetEnabled(false);
  timerExit_->SetEnabled(true);
}

void FrmRealTime::ApplyPosition(int16_t x, int16_t y) { aim_.CursorPos = core::IntPoint{x, y}; }

void FrmRealTime::ResetAll() {
  timerDrawLines_->SetEnabled(false);
  drawing_->DeleteHeldPen();
  core::ResetTable(table_, aim_);
  ports_.drawing.ClearPicture(picDesk_);
}

void FrmRealTime::TimerExit_Timer() {
  ++exitTicks_;
  if (exitTicks_ > kExitTickLimit) {
    exitTicks_ = 0;
    timerExit_->SetEnabled(false);
    ResetAll();
  }
}

void FrmRealTime::Form_QueryUnload() {
  // The window goes with its timers; the pens go back before it does.
  timerDrawLines_->SetEnabled(false);
  timerExit_->SetEnabled(false);
  timerHotkey_->SetEnabled(false);
  drawing_->ReleasePens();
  ports_.windows.Quit(0);
}

void FrmRealTime::OnWindowEvent(const platform::WindowEvent& event) {
  switch (event.kind) {
    case platform::WindowEventKind::Click:
      if (event.source == picDesk_) PicDesk_Click();
      break;
    case platform::WindowEventKind::DoubleClick:
      if (event.source == picDesk_) PicDesk_DblClick();
      break;
    case platform::WindowEventKind::Close:
      Form_QueryUnload();
      break;
    case platform::WindowEventKind::HotKey:
    case platform::WindowEventKind::Notify:
      break;
  }
}

// ------------------------------------------------------------------ rendering

void FrmRealTime::TimerDrawLines_Timer() {
  core::BallRecord& cue = table_.Cue;
  cue.Direction = core::AngleOf(static_cast<float>(aim_.CursorPos.x) - cue.X,
                                static_cast<float>(aim_.CursorPos.y) - cue.Y);
  cue.Power = settings_.FullPower;

  ports_.drawing.ClearPicture(picDesk_);
  TableDrawing& draw = *drawing_;
  DrawBallsAndAim(layout_, table_, shot_, aim_, draw, draw);

  core::PocketContext pocket{layout_, settings::PocketKeys(settings_), aim_, table_, shot_, ports_.input, draw, BallsOn()};
  core::ReadPocketKeys(pocket);
  potMap_.Advisor().ReadKeys(ports_.input, settings_.BallOnKeyCode, settings_.PotStepKeyCode);
  core::DrawBallOnMarker(layout_, table_, potMap_.Advisor().Rule(), draw);

  core::ShotContext shotContext{layout_, settings_.ReboundRate, settings_.AnglePower, table_, shot_, draw};
  core::SimulateShot(shotContext);
  core::DrawFoulMark(layout_, table_, shot_, BallsOn(), draw);

  const bool mapShown = core::LivePotMap::KeyHeld(ports_.input, settings_.PotMapKeyCode);
  if (!mapShown) ReportBestAim();
  // Every prediction here is a full-power shot.
  const core::PotMapTick tick{layout_, table_, aim_, settings_.FullPower, settings_.ReboundRate, settings_.AnglePower,
                              draw, draw, draw};
  const core::PotMapTargets to = potMap_.Tick(tick, mapShown);
  if (to.shownPot) Send(linkmsg::BuildAimPoint(to.shownPot->x, to.shownPot->y));
  // The main program moves the game's cursor there, as for a pocket key's aim.
  if (to.step) Send(linkmsg::BuildAimPoint(to.step->x, to.step->y));

  if (const platform::DcHandle dc = ports_.drawing.PictureDc(picDesk_)) ports_.drawing.Flush(dc);
}

// ------------------------------------------------------------------ aiming input

void FrmRealTime::TimerHotkey_Timer() {
  // Key code 0 names no key and never reads as pressed.
  if (settings_.HotKeyCode == 0) return;
  if (core::KeyActive(ports_.input.AsyncKeyState(settings_.HotKeyCode))) {
    Send(linkmsg::BuildCaptureRequest());
  }
}

void FrmRealTime::PicDesk_Click() { Send(linkmsg::BuildCaptureRequest()); }

void FrmRealTime::PicDesk_DblClick() { SelectLayout(!layout_.IsLargeLayout); }

core::BallMask FrmRealTime::BallsOn() const { return potMap_.BallsOn(table_); }

void FrmRealTime::ReportBestAim() {
  // A first ball that is not on is no pot, as a prediction that strikes nothing.
  if (!core::IsOn(BallsOn(), shot_.CueHits[0]) || !aim_.PocketSearchActive) return;
  core::PocketContext pocket{layout_, settings::PocketKeys(settings_), aim_, table_, shot_, ports_.input, *drawing_,
                             BallsOn()};
  core::TrackBestAim(pocket);
  if (!core::HasBestAim(aim_)) return;
  Send(linkmsg::BuildAimPoint(aim_.BestAimPoint.x, aim_.BestAimPoint.y));
  // Dovrel's own cursor stays where its user put it. The main program moves the game's cursor
  // to this point and reports it back, so the view's aim ring shows it; moving this machine's
  // cursor as well would take the mouse from Dovrel's user on every tick, and on a shared
  // machine pull the one cursor off the game window that the main program is aiming in.
}

void FrmRealTime::Send(const std::string& text) {
  // Sends that fail have no remedy here: the main program repeats or the user asks again. With a
  // key, a datagram the system's HMAC could not seal is not sent at all.
  if (!wsDovrel_) return;
  const std::optional<std::string> datagram = linkKey_.Seal(text, ports_.system.UtcMicroseconds());
  if (datagram) wsDovrel_->SendText(*datagram);
}

}  // namespace shadow
