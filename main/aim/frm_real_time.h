#pragma once
// FrmRealTime: the hidden host of the aim. It holds the aim timers and the drawing state, its
// window owns the aim's hot keys, and it runs the live aim loop, the keyboard fine tuning and the
// start and teardown of an aim.
#include <cstdint>
#include <memory>
#include <optional>

#include "core/ball_on.h"
#include "core/live_pot_map.h"
#include "core/pocket_aiming.h"
#include "core/pot_map_worker.h"
#include "core/table_model.h"
#include "main/aim/overlay_drawing.h"
#include "main/state/program_state.h"
#include "main/state/seams.h"
#include "platform/ports/ports.h"

namespace vantelo::aim {

inline constexpr int32_t kDrawLinesIntervalMs = 10;  ///< TimerDrawLines
inline constexpr int32_t kFineTurnIntervalMs = 250;  ///< TimerFineTurn, idle polling
inline constexpr int32_t kFineTurnRepeatBaseMs = 30;  ///< a held key repeats every 30 − count ms
inline constexpr int32_t kFineTurnHoldLimit = 25;     ///< FineTuneHoldCount stops here (5 ms)
inline constexpr int16_t kFineTapRadius = 50;         ///< search radius of a tapped key, pixels
inline constexpr int16_t kFineHoldRadius = 2;         ///< search radius of a held key, pixels

/// States: Idle (no drawing context, no hot keys, both timers off, the ball table empty) and
/// Aiming (from a ScanForTargetBalls that found the cue ball until reset_all). The ports, the
/// program state, the link reports and a potting map worker handed in belong to the program's
/// entry and outlive the form. The shell meets it through state::AimControl only.
class FrmRealTime final : public state::AimControl, public state::RemoteAim {
 public:
  /// Makes the form's timers, TimerDrawLines (10 ms) and TimerFineTurn (250 ms), both disabled;
  /// the window comes with Form_Load. Without `potMap` the form has a worker of its own, which
  /// starts its thread when the map is first asked for.
  FrmRealTime(const platform::Ports& ports, state::ProgramState& state, state::LinkReports& link,
              core::PotMapWorker* potMap = nullptr);
  /// Unloads the form if that has not happened yet.
  ~FrmRealTime() override;
  FrmRealTime(const FrmRealTime&) = delete;
  FrmRealTime& operator=(const FrmRealTime&) = delete;

  /// Loads the form without showing it: its window, captioned "VanteloRealTime", which owns the
  /// aim's hot keys. The program's entry loads it before the tray form; nothing while it is loaded.
  void Form_Load();

  // ---- start and teardown ----
  /// Tears down any aim, starts drawing on the game window, scans the capture against the
  /// layout's empty table and, when the cue ball was found, arms the aim; otherwise tears down
  /// again. Returns what the scan found.
  state::ScanFound ScanForTargetBalls() override;
  /// The one way back to Idle; safe when already idle.
  void reset_all() override;

  // ---- timers ----
  /// The live aim loop, every 10 ms while aiming. With the cursor over the game window it
  /// draws the ball markers and updates the aim (both only while the icon is shown), then has
  /// the link report the cursor and remembers it. A tick that drew ends with a flush. While the
  /// potting map's key is held, the update also asks for the map of the balls at the aim's
  /// power, draws the latest finished map of these balls over the prediction, and a pocket key
  /// moves the cursor to that pocket's shown pot instead of locking on the best aim seen. The
  /// ball-on key moves the rule on (shown at the cue ball; a prediction whose first ball is not
  /// on is crossed out, and the map and the pocket search take only balls on); a press of the
  /// stepping key moves the cursor to the next stop of the map's order once the map is there.
  void TimerDrawLines_Timer();
  /// Keyboard fine tuning: a tapped Z or X turns the aim by one careful step, a held one repeats
  /// small steps ever faster; with neither the timer returns to idle polling.
  void TimerFineTurn_Timer();

  void RegisterAimKeys();
  void UnregisterAimKeys();

  /// The unload event: ends the drawing, and nothing else; the unload is never cancelled.
  void Form_QueryUnload();
  /// Unloads the form: its unload event, then its window goes, and its timers with it.
  void Unload() override;

  void AimPointFromLink(core::IntPoint point) override;

  // ---- read-only views (the shell, tests, tools) ----
  /// The form's window: the owner of the hot keys; none before Form_Load and after Unload.
  platform::WindowHandle Window() const { return window_; }
  /// An aim is active exactly while the live loop's timer runs.
  bool Aiming() const override { return timerDrawLines_->Enabled(); }
  const platform::Timer& TimerDrawLines() const { return *timerDrawLines_; }
  const platform::Timer& TimerFineTurn() const { return *timerFineTurn_; }
  const OverlayDrawing& Overlay() const { return overlay_; }
  const core::PotMapWorker& PotMap() const { return potMap_.Worker(); }
  /// Counts the ball tables of the scans; a map is shown only for the current one.
  uint64_t TableId() const { return potMap_.TableId(); }

 private:
  void OnWindowEvent(const platform::WindowEvent& event);

  // Live aim loop.
  void DrawBallMarkers();
  void UpdateAim();
  /// Direction and power of the cue ball towards `cursor`, then the prediction.
  void AimAndPredict(const core::IntPoint& cursor);
  void SampleLeftButton();
  /// Holds the cursor on the best aim of the pocket search, if there is one.
  void LockOnBestAim();
  /// The balls on under the player's rule.
  core::BallMask BallsOn() const;
  core::PocketContext Pockets();

  // Fine tuning.
  /// Moves the cursor (`cursor` in window pixels) by the fine step of `radius`.
  void FineStep(const core::IntPoint& cursor, int16_t radius, bool clockwise);
  void FineTap(const core::IntPoint& cursor, bool clockwise);
  void FineHold(const core::IntPoint& cursor, bool clockwise);

  void MoveCursorToWindowPoint(core::IntPoint point);
  /// Moves the cursor to the aim point that waits, if one does, as this tick's.
  void TakePendingAimPoint();

  platform::Ports ports_;
  state::ProgramState& state_;
  state::LinkReports& link_;

  // Controls.
  platform::WindowHandle window_;
  std::unique_ptr<platform::Timer> timerDrawLines_;
  std::unique_ptr<platform::Timer> timerFineTurn_;
  OverlayDrawing overlay_;

  core::LivePotMap potMap_;  ///< a new table for every scan
  bool aimPointTaken_ = false;  ///< an aim point from the link moved the cursor since the latest tick
  std::optional<core::IntPoint> pendingAimPoint_;  ///< the latest that waits for the next tick
  float aimPower_ = 0;       ///< Cue.Power of the latest prediction: the power gauge's
};

}  // namespace vantelo::aim
