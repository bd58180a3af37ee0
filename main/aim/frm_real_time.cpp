#include "main/aim/frm_real_time.h"

#include <utility>

#include "main/aim/aim_keys.h"

namespace vantelo::aim {

FrmRealTime::FrmRealTime(const platform::Ports& ports, state::ProgramState& state,
                         state::LinkReports& link, ReferencePictures pictures)
    : ports_(ports),
      state_(state),
      link_(link),
      references_(std::move(pictures)),
      timerDrawLines_(ports.timers.CreateTimer()),
      timerFineTurn_(ports.timers.CreateTimer()),
      overlay_(ports.drawing) {
  timerDrawLines_->SetInterval(kDrawLinesIntervalMs);
  timerFineTurn_->SetInterval(kFineTurnIntervalMs);
  platform::FormOptions options;
  options.caption = "VanteloRealTime";
  options.visible = false;
  window_ = ports_.windows.CreateForm(options, [this](const platform::WindowEvent& e) { OnWindowEvent(e); });
}

FrmRealTime::~FrmRealTime() { Unload(); }

void FrmRealTime::OnWindowEvent(const platform::WindowEvent& event) {
  switch (event.kind) {
    case platform::WindowEventKind::Close:
      Form_QueryUnload();
      window_ = {};  // the platform destroys the window after this event
      break;
    default:
      break;  // hot-key notifications are ignored: the keys are read by polling their state
  }
}

void FrmRealTime::RegisterAimKeys() { aim::RegisterAimKeys(ports_.windows, window_, state_.settings); }

void FrmRealTime::UnregisterAimKeys() { aim::UnregisterAimKeys(ports_.windows, window_); }

void FrmRealTime::Form_QueryUnload() { overlay_.EndOverlayDrawing(); }

void FrmRealTime::Unload() {
  if (!window_) return;
  Form_QueryUnload();
  ports_.windows.DestroyWindow(window_);
  window_ = {};
}

}  // namespace vantelo::aim
