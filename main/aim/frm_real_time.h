#pragma once
// FrmRealTime: the hidden host of the aim. It holds the capture and reference pictures, the aim
// timers and the drawing state, its window owns the aim's hot keys, and it runs the live aim
// loop, the keyboard fine tuning and the start and teardown of an aim.
#include <memory>

#include "core/image.h"
#include "main/aim/overlay_drawing.h"
#include "main/state/program_state.h"
#include "main/state/seams.h"
#include "platform/ports/ports.h"

namespace vantelo::aim {

inline constexpr int32_t kDrawLinesIntervalMs = 10;  ///< TimerDrawLines
inline constexpr int32_t kFineTurnIntervalMs = 250;  ///< TimerFineTurn, idle polling

/// The empty tables that recognition compares a capture with, one per layout.
struct ReferencePictures {
  core::Image PicDesk;     ///< 800 layout
  core::Image PicDeskMax;  ///< 1024 layout
};

/// States: Idle (no drawing context, no hot keys, both timers off, the ball table empty) and
/// Aiming (from a ScanForTargetBalls that found the cue ball until reset_all). The ports, the
/// program state and the link reports belong to the program's entry and outlive the form.
class FrmRealTime {
 public:
  /// Loads the form without showing it: caption "VanteloRealTime", TimerDrawLines (10 ms) and
  /// TimerFineTurn (250 ms), both disabled.
  FrmRealTime(const platform::Ports& ports, state::ProgramState& state, state::LinkReports& link,
              ReferencePictures pictures);
  /// Unloads the form if that has not happened yet.
  ~FrmRealTime();
  FrmRealTime(const FrmRealTime&) = delete;
  FrmRealTime& operator=(const FrmRealTime&) = delete;

  // ---- start and teardown ----
  /// Tears down any aim, starts drawing on the game window, scans PicDeskCap against the
  /// layout's reference and, when the cue ball was found, arms the aim; otherwise tears down again.
  void ScanForTargetBalls();
  /// The one way back to Idle; safe when already idle.
  void reset_all();

  // ---- timers ----
  void TimerDrawLines_Timer();
  void TimerFineTurn_Timer();

  void RegisterAimKeys();
  void UnregisterAimKeys();

  /// The unload event: ends the drawing, and nothing else; the unload is never cancelled.
  void Form_QueryUnload();
  /// Unloads the form: its unload event, then its window goes.
  void Unload();

  /// The capture of the game window in window pixels; the capture writes it before a scan.
  core::Image& PicDeskCap() { return picDeskCap_; }

  // ---- read-only views (the shell, tests, tools) ----
  /// The form's window: the owner of the hot keys.
  platform::WindowHandle hWnd() const { return window_; }
  /// An aim is active exactly while the live loop's timer runs.
  bool Aiming() const { return timerDrawLines_->Enabled(); }
  const platform::Timer& TimerDrawLines() const { return *timerDrawLines_; }
  const platform::Timer& TimerFineTurn() const { return *timerFineTurn_; }
  const OverlayDrawing& Overlay() const { return overlay_; }
  const ReferencePictures& References() const { return references_; }

 private:
  void UpdateAim();
  void OnWindowEvent(const platform::WindowEvent& event);

  platform::Ports ports_;
  state::ProgramState& state_;
  state::LinkReports& link_;

  // Controls.
  platform::WindowHandle window_;
  core::Image picDeskCap_;
  ReferencePictures references_;
  std::unique_ptr<platform::Timer> timerDrawLines_;
  std::unique_ptr<platform::Timer> timerFineTurn_;
  OverlayDrawing overlay_;
};

}  // namespace vantelo::aim
