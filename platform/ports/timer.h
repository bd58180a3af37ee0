#pragma once
// Timer port: periodic timers ticking on the GUI thread.
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

/// A periodic timer. Created disabled with interval 0. Ticks come from the event loop, one
/// handler at a time; a tick never runs inside another handler. Enabling a disabled timer or
/// setting the interval of an enabled one starts a fresh period; both may be done inside the
/// timer's own tick. An interval of 0 or less gives no ticks.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
  /// Milliseconds.
  virtual void SetInterval(int32_t intervalMs) = 0;
  virtual int32_t Interval() const = 0;
  virtual void SetTickHandler(std::function<void()> handler) = 0;
};

class TimerFactory {
 public:
  virtual ~TimerFactory() = default;
  virtual std::unique_ptr<Timer> CreateTimer() = 0;
};

}  // namespace platform
