#include "main/aim/frm_real_time.h"

#include "main/aim/aim_keys.h"

namespace aim {

namespace {
constexpr int32_t kDrawLinesIntervalMs = 10;
constexpr int32_t kFineTurnIntervalMs = 250;
}  // namespace

FrmRealTime::FrmRealTime(const platform::Ports& ports, const settings::VanteloSettings& settings)
    : TimerDrawLines(ports.timers.CreateTimer()),
      TimerFineTurn(ports.timers.CreateTimer()),
      Overlay(ports.drawing),
      ports_(ports),
      settings_(settings) {
  TimerDrawLines->SetInterval(kDrawLinesIntervalMs);
  TimerFineTurn->SetInterval(kFineTurnIntervalMs);
  platform::FormOptions options;
  options.caption = "VanteloRealTime";
  options.visible = false;
  // The hot-key notifications are ignored: the keys are read by polling their state.
  window_ = ports_.windows.CreateForm(options, [this](const platform::WindowEvent& e) {
    if (e.kind == platform::WindowEventKind::Close) {
      Form_QueryUnload();
      window_ = {};  // the platform destroys the window after this event
    }
  });
}

FrmRealTime::~FrmRealTime() { Unload(); }

void FrmRealTime::RegisterAimKeys() { aim::RegisterAimKeys(ports_.windows, window_, settings_); }

void FrmRealTime::UnregisterAimKeys() { aim::UnregisterAimKeys(ports_.windows, window_); }

void FrmRealTime::Form_QueryUnload() { Overlay.EndOverlayDrawing(); }

void FrmRealTime::Unload() {
  if (!window_) return;
  Form_QueryUnload();
  ports_.windows.DestroyWindow(window_);
  window_ = {};
}

}  // namespace aim
