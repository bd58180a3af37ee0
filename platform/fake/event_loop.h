#pragma once
// The fake platform's event loop: a manual millisecond clock that fires due timers and posted
// events in time order, one at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ports/timer.h"

namespace platform::fake {

/// Nothing runs until a Run call moves the clock. Events due at the same millisecond fire in the
/// order in which they were scheduled; a timer is scheduled when it is enabled, when its
/// interval is set while enabled, and again at the end of each of its ticks.
class EventLoop : public TimerFactory {
 public:
  EventLoop();
  ~EventLoop() override;
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  /// Milliseconds since the loop was made.
  int64_t Now() const { return now_; }

  /// Runs `event` once, `delayMs` after now, after everything already scheduled for that time.
  void Post(int64_t delayMs, std::function<void()> event);

  /// Fires everything due up to now + `ms`, then leaves the clock there.
  void RunFor(int64_t ms);
  /// Fires everything due up to `time` (not before now), then leaves the clock there.
  void RunUntil(int64_t time);
  /// Fires what is due now, including what those events schedule for now.
  void RunPending() { RunUntil(now_); }

  /// Events fired so far, timer ticks included.
  int64_t FiredCount() const { return fired_; }

  std::unique_ptr<Timer> CreateTimer() override;

  /// More events than this at one millisecond means a handler keeps posting to itself.
  static constexpr int64_t kMaxEventsPerInstant = 1'000'000;

 private:
  friend class FakeTimer;
  struct TimerState;
  struct Posted {
    int64_t due;
    uint64_t seq;
    std::function<void()> event;
  };
  void Schedule(TimerState& timer);

  int64_t now_ = 0;
  uint64_t nextSeq_ = 1;
  int64_t fired_ = 0;
  std::vector<Posted> posted_;
  std::vector<std::shared_ptr<TimerState>> timers_;
};

}  // namespace platform::fake
