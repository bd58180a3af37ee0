#pragma once
// FrmRealTime: the hidden host of the aim. It holds the capture and reference pictures, the aim
// timers and the drawing state, and its window owns the aim's hot keys.
#include <memory>

#include "core/image.h"
#include "main/aim/overlay_drawing.h"
#include "platform/ports/ports.h"
#include "settings/program_settings.h"

namespace aim {

class FrmRealTime {
 public:
  /// Loads the form without showing it: caption "VanteloRealTime", TimerDrawLines (10 ms) and
  /// TimerFineTurn (250 ms), both disabled. The ports and the settings outlive the form.
  FrmRealTime(const platform::Ports& ports, const settings::VanteloSettings& settings);
  /// Unloads the form if that has not happened yet.
  ~FrmRealTime();
  FrmRealTime(const FrmRealTime&) = delete;
  FrmRealTime& operator=(const FrmRealTime&) = delete;

  /// The form's window: the owner of the hot keys.
  platform::WindowHandle hWnd() const { return window_; }

  void RegisterAimKeys();
  void UnregisterAimKeys();

  /// The unload event: ends the drawing, and nothing else; the unload is never cancelled.
  void Form_QueryUnload();
  /// Unloads the form: its unload event, then its window goes.
  void Unload();

  core::Image PicDeskCap;  ///< capture of the game window, window pixels
  core::Image PicDesk;     ///< empty table, 800 layout
  core::Image PicDeskMax;  ///< empty table, 1024 layout
  std::unique_ptr<platform::Timer> TimerDrawLines;  ///< live aim loop
  std::unique_ptr<platform::Timer> TimerFineTurn;   ///< keyboard fine tuning
  OverlayDrawing Overlay;  ///< the drawing state and the aim's primitives

 private:
  platform::Ports ports_;
  const settings::VanteloSettings& settings_;
  platform::WindowHandle window_;
};

}  // namespace aim
