#include "platform/win32/win32_internal.h"

namespace platform::win32 {

class Win32Timer : public Timer {
 public:
  explicit Win32Timer(Shared& shared) : shared_(shared), id_(shared.nextTimerId++) { shared_.timers[id_] = this; }
  ~Win32Timer() override {
    KillTimer(shared_.sink, id_);
    shared_.timers.erase(id_);
  }

  void SetEnabled(bool enabled) override {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Apply();
  }
  bool Enabled() const override { return enabled_; }
  void SetInterval(int32_t intervalMs) override {
    interval_ = intervalMs;
    if (enabled_) Apply();
  }
  int32_t Interval() const override { return interval_; }
  void SetTickHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

  const std::function<void()>& handler() const { return handler_; }

 private:
  // Setting a timer again with the same id restarts its period.
  void Apply() {
    if (enabled_ && interval_ > 0) {
      SetTimer(shared_.sink, id_, static_cast<UINT>(interval_), nullptr);
    } else {
      KillTimer(shared_.sink, id_);
    }
  }

  Shared& shared_;
  UINT_PTR id_;
  bool enabled_ = false;
  int32_t interval_ = 0;
  std::function<void()> handler_;
};

std::unique_ptr<Timer> Win32Timers::CreateTimer() { return std::make_unique<Win32Timer>(shared_); }

void Win32Timers::Dispatch(Shared& shared, UINT_PTR id) {
  auto it = shared.timers.find(id);
  // A tick that comes while another handler runs (inside a message box or a menu) is dropped:
  // handlers never nest.
  if (it == shared.timers.end() || shared.handlerDepth > 0 || !it->second->Enabled()) return;
  auto handler = it->second->handler();  // the handler may destroy its own timer
  if (handler) RunHandler(shared, handler);
}

}  // namespace platform::win32
