#pragma once
// Dovrel's only window: the table view that mirrors the main program's aim, with its timers,
// its link socket and its user's clicks and keys.
#include <cstdint>
#include <memory>
#include <string>

#include "core/image.h"
#include "core/ball_on.h"
#include "core/live_pot_map.h"
#include "core/pot_map_worker.h"
#include "core/table_model.h"
#include "linkmsg/hmac.h"
#include "linkmsg/link_key.h"
#include "linkmsg/link_message.h"
#include "linkmsg/sender_check.h"
#include "platform/ports/ports.h"
#include "settings/ini_service.h"
#include "settings/program_settings.h"
#include "shadow/table_drawing.h"

namespace shadow {

/// The caption of the window and the name by which a second instance finds the first.
inline constexpr const char* kProgramName = "Dovrel";

/// What the caption says, after the program's name, when Vantelo's messages and this end's link
/// key do not go together; the caption is the name alone again once one counts.
inline constexpr const char* kVanteloKeyMissingText =
    "Vantelo sends without a link key: set the same LinkKey in Vantelo's link settings";
inline constexpr const char* kVanteloKeyWrongText =
    "messages from Vantelo's address fail the link key: set the same LinkKey on both sides";
inline constexpr const char* kVanteloKeyedText = "Vantelo uses a link key: set the same LinkKey in Dovrel.ini";
/// Vantelo's clock is `seconds` ahead of this one (behind when negative), beyond the window.
std::string VanteloClockText(int64_t seconds);

/// How start-up ended.
enum class StartResult {
  Running,           ///< the window is shown and the socket bound
  PreviousInstance,  ///< another Dovrel runs: ended silently, nothing read or bound
  Failed,            ///< a port or remote host setting or the binding failed: a message box said why
};

inline constexpr int32_t kDrawIntervalMs = 50;      ///< TimerDrawLines
inline constexpr int32_t kExitIntervalMs = 500;     ///< TimerExit
inline constexpr int32_t kHotkeyIntervalMs = 200;   ///< TimerHotkey
inline constexpr int16_t kExitTickLimit = 160;      ///< the table clears on the tick after this
inline constexpr int32_t kStartLeft = 40;           ///< window position at start, screen pixels
inline constexpr int32_t kStartTop = 40;            ///< window position at start, screen pixels
inline constexpr int32_t kFrameWidth = 6;           ///< outer width minus the table view's width
inline constexpr int32_t kFrameHeight = 25;         ///< outer height minus the table view's height

/// Dovrel's form `FrmRealTime`. States: Idle (plain table, TimerDrawLines off) and Showing (a
/// ball list arrived: the aim is redrawn every 50 ms until "[END]" or 161 ticks of TimerExit).
/// The ports, the INI service and a potting map worker handed in come from outside; all of it
/// lives on the GUI thread (the worker computes on its own) and every handler runs to its end
/// before the next event.
class FrmRealTime {
 public:
  /// `pictures` are the grey empty tables that the view shows: PicDeskMin for the 800-wide
  /// layout, PicDeskMax for the 1024-wide one. Without `potMap` the form has a worker of its own,
  /// which starts its thread when the map is first asked for. `hmac` seals and checks the
  /// datagrams once Dovrel.ini sets a link key; it outlives the form.
  FrmRealTime(const platform::Ports& ports, settings::IniService& ini, linkmsg::Hmac& hmac,
              core::PerLayout<core::Image> pictures,
              core::PotMapWorker* potMap = nullptr);
  ~FrmRealTime();
  FrmRealTime(const FrmRealTime&) = delete;
  FrmRealTime& operator=(const FrmRealTime&) = delete;

  // ---- start-up and state ----
  /// Keeps the program out of the task list, ends a second instance, creates the window and
  /// runs InitShadow. Failed and PreviousInstance have asked the platform to quit (exit codes
  /// 1 and 0).
  StartResult Form_Load();
  /// Makes the 800 (false) or the 1024 layout (true) active: its table picture in the view, its
  /// diameter setting in BallDiameter, the window (LayoutWidth + 6) x (LayoutHeight + 25) pixels
  /// at the same position.
  void SelectLayout(bool large);
  /// One datagram of the link, decoded and dispatched. Only Vantelo's count: from the configured
  /// RemoteIP, and, when that is this machine, only from the port known as Vantelo's (the
  /// configured RemotePort, or the one an "[IPP]" from there announced); with a link key, only
  /// those whose code verifies on a new number (linkmsg/link_key.h), and the caption says why
  /// Vantelo's do not. An "[IPP]" counts only when it names the machine it came from. Anything
  /// Dovrel does not accept is ignored.
  void WSDovrel_DataArrival(const platform::Datagram& datagram);
  /// Replies go to `host`:`port` from now on, and Vantelo's messages are taken from that port; a
  /// host the socket refuses changes nothing.
  void ApplyRemoteAddress(const std::string& host, int32_t port);
  /// Rebuilds the ball table from a list, starts drawing and restarts the exit count.
  void ApplyBallList(const linkmsg::BallListMessage& list);
  /// The main program's latest cursor, window pixels; used by the next drawing tick.
  void ApplyPosition(int16_t x, int16_t y);
  /// Stops drawing, deletes the held pen, empties the table, stops the pocket search and shows
  /// the plain table. TimerExit, CursorPos, the layout and the socket stay.
  void ResetAll();
  void TimerExit_Timer();
  /// The window closes: its pens are given back and the program ends; nothing is sent.
  void Form_QueryUnload();

  // ---- rendering ----
  /// Repaints the view: table, cue ball, aim point, object balls, pocket marker, the ball on,
  /// the predicted shot from the cue ball towards CursorPos at full power (crossed out where its
  /// first ball is not on), then the best-aim report. While the potting map's key is held, the
  /// latest finished map of the balls on at full power is drawn over the prediction and the
  /// report sends the chosen pocket's shown pot instead. A press of the stepping key sends the
  /// next stop of the map's order as "[BSP]" once the map is there.
  void TimerDrawLines_Timer();

  // ---- aiming input ----
  /// Sends "[VTL]" while the trigger key is down or was pressed since the previous tick.
  void TimerHotkey_Timer();
  void PicDesk_Click();
  void PicDesk_DblClick();
  /// Scores the latest prediction for the held pocket key and sends the best aim as "[BSP]".
  void ReportBestAim();

  // ---- read-only views (tests, tools) ----
  platform::WindowHandle Window() const { return window_; }
  platform::WindowHandle PicDesk() const { return picDesk_; }
  const core::TableLayout& Layout() const { return layout_; }
  const core::BallTable& Table() const { return table_; }
  const core::ShotState& Shot() const { return shot_; }
  const core::AimState& Aim() const { return aim_; }
  const settings::DovrelSettings& Settings() const { return settings_; }
  int16_t ExitTicks() const { return exitTicks_; }
  bool DrawingEnabled() const { return timerDrawLines_->Enabled(); }
  bool ExitTimerEnabled() const { return timerExit_->Enabled(); }
  bool HotkeyTimerEnabled() const { return timerHotkey_->Enabled(); }
  /// The link socket; null before start-up has made it.
  const platform::UdpSocket* Socket() const { return wsDovrel_.get(); }
  /// The port from which Vantelo's messages count when Vantelo runs on this machine.
  int32_t VanteloPort() const { return vanteloPort_; }
  /// A link key is in force.
  bool Keyed() const { return linkKey_.HasKey(); }
  /// Pens of the drawing primitives that exist now.
  int32_t LivePens() const { return drawing_ ? drawing_->LivePens() : 0; }
  const core::PotMapWorker& PotMap() const { return potMap_.Worker(); }
  /// Counts the ball lists and changes of layout; a map is shown only for the current one.
  uint64_t TableId() const { return potMap_.TableId(); }

 private:
  void CreateWindowAndControls();
  /// False after a failure has been shown.
  bool InitShadow();
  void Fail(const std::string& text);
  void OnWindowEvent(const platform::WindowEvent& event);
  /// The caption: the program's name, and after it what is wrong with the key of Vantelo's
  /// messages; set only when it changes.
  void ShowKeyProblem(const linkmsg::LinkKey::Opened& opened);
  void Send(const std::string& text);
  /// The balls on under this view's rule.
  core::BallMask BallsOn() const;

  platform::Ports ports_;
  settings::IniService& ini_;

  // Controls.
  platform::WindowHandle window_;
  platform::WindowHandle picDesk_;
  core::PerLayout<core::Image> tablePictures_;  ///< PicDeskMin (800 x 436) and PicDeskMax (1024 x 559)
  std::unique_ptr<platform::Timer> timerDrawLines_;
  std::unique_ptr<platform::Timer> timerExit_;
  std::unique_ptr<platform::Timer> timerHotkey_;
  std::unique_ptr<platform::UdpSocket> wsDovrel_;
  std::unique_ptr<TableDrawing> drawing_;

  // The link: who Vantelo is, and its key.
  linkmsg::LinkKey linkKey_;
  linkmsg::PeerCheck peerCheck_;
  std::string vanteloAddress_;  ///< the configured RemoteIP as the socket resolved it
  int32_t vanteloPort_ = 0;     ///< the port known as Vantelo's
  std::string keyProblem_;      ///< what the caption says after the name; empty: nothing

  // State.
  settings::DovrelSettings settings_;
  core::TableLayout layout_;
  core::BallTable table_;
  core::ShotState shot_;
  core::AimState aim_;
  int16_t exitTicks_ = 0;

  /// A new table for every ball list and every change of layout. Its ball on and stepping key
  /// are this view's: Dovrel's user says what is on here, as the link carries no rule.
  core::LivePotMap potMap_;
};

}  // namespace shadow
