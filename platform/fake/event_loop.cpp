/*
 * Simulates timers and posted events on a clock that moves only while RunUntil runs, so waiting
 * takes no real time. A FakeTimer and the loop share one TimerState: the timer's setters change
 * it, and RunUntil picks the earliest due entry, sets the clock to its due time and calls its
 * handler on the caller's stack. A 100 ms timer enabled at 0 thus ticks at 100 and 200 under
 * RunFor(250), which leaves the clock at 250.
 */
#include "platform/fake/event_loop.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace platform::fake {

struct EventLoop::TimerState {
  bool enabled = false;
  int32_t interval = 0;
  std::function<void()> handler;
  bool scheduled = false;
  int64_t due = 0;
  uint64_t seq = 0;
  bool inTick = false;
  bool alive = true;
};

class FakeTimer : public Timer {
 public:
  FakeTimer(EventLoop& loop, std::shared_ptr<EventLoop::TimerState> state)
      : loop_(loop), state_(std::move(state)) {}
  ~FakeTimer() override { state_->alive = false; }

  void SetEnabled(bool enabled) override {
    // Enabling a running timer keeps its due time. SetInterval restarts the period even for an
    // equal value: a 500 ms timer given 500 again at 400 ticks at 900.
    if (enabled == state_->enabled) return;
    state_->enabled = enabled;
    if (enabled) {
      loop_.Schedule(*state_);
    } else {
      state_->scheduled = false;
    }
  }
  bool Enabled() const override { return state_->enabled; }
  void SetInterval(int32_t intervalMs) override {
    state_->interval = intervalMs;
    if (state_->enabled) loop_.Schedule(*state_);
  }
  int32_t Interval() const override { return state_->interval; }
  void SetTickHandler(std::function<void()> handler) override { state_->handler = std::move(handler); }

 private:
  EventLoop& loop_;
  std::shared_ptr<EventLoop::TimerState> state_;
};

EventLoop::EventLoop() = default;
EventLoop::~EventLoop() = default;

// An interval of 0 or less leaves the timer enabled but never due. The fresh sequence number puts
// it behind entries already waiting for the same millisecond.
void EventLoop::Schedule(TimerState& timer) {
  timer.scheduled = timer.interval > 0;
  timer.due = now_ + timer.interval;
  timer.seq = nextSeq_++;
}

void EventLoop::Post(int64_t delayMs, std::function<void()> event) {
  posted_.push_back({now_ + std::max<int64_t>(delayMs, 0), nextSeq_++, std::move(event)});
}

std::unique_ptr<Timer> EventLoop::CreateTimer() {
  auto state = std::make_shared<TimerState>();
  timers_.push_back(state);
  return std::make_unique<FakeTimer>(*this, state);
}

void EventLoop::RunFor(int64_t ms) { RunUntil(now_ + ms); }

void EventLoop::RunUntil(int64_t time) {
  time = std::max(time, now_);
  int64_t firedAtInstant = 0;
  for (;;) {
    std::erase_if(timers_, [](const auto& t) { return !t->alive; });
    // The earliest event: smallest due time, then smallest sequence number.
    int64_t bestDue = 0;
    uint64_t bestSeq = 0;
    TimerState* bestTimer = nullptr;
    size_t bestPosted = posted_.size();
    // A bestSeq of 0 means nothing found yet, so no event may carry the sequence number 0.
    auto better = [&](int64_t due, uint64_t seq) {
      return bestSeq == 0 || due < bestDue || (due == bestDue && seq < bestSeq);
    };
    for (size_t i = 0; i < posted_.size(); ++i) {
      if (posted_[i].due <= time && better(posted_[i].due, posted_[i].seq)) {
        bestDue = posted_[i].due;
        bestSeq = posted_[i].seq;
        bestPosted = i;
        bestTimer = nullptr;
      }
    }
    for (auto& t : timers_) {
      if (t->enabled && t->scheduled && !t->inTick && t->due <= time && better(t->due, t->seq)) {
        bestDue = t->due;
        bestSeq = t->seq;
        bestTimer = t.get();
        bestPosted = posted_.size();
      }
    }
    if (bestSeq == 0) break;

    // Counts events within one millisecond, so a handler that keeps posting with delay 0 ends in
    // an exception instead of an endless loop.
    firedAtInstant = bestDue == now_ ? firedAtInstant + 1 : 1;
    if (firedAtInstant > kMaxEventsPerInstant) {
      throw std::runtime_error("fake event loop: events keep firing at the same millisecond");
    }
    now_ = bestDue;
    ++fired_;
    if (bestTimer != nullptr) {
      // Hold the state alive through the tick: the handler may destroy its own timer.
      std::shared_ptr<TimerState> keep;
      for (auto& t : timers_) {
        if (t.get() == bestTimer) keep = t;
      }
      // Cleared before the handler, so that a set flag afterwards means the handler restarted the
      // timer itself. inTick keeps a nested RunUntil from ticking this timer inside its own
      // handler.
      keep->scheduled = false;
      keep->inTick = true;
      if (keep->handler) {
        auto handler = keep->handler;  // the handler may replace itself
        handler();
      }
      keep->inTick = false;
      // Re-enabled or given a new interval inside the tick: already scheduled afresh.
      if (keep->alive && keep->enabled && !keep->scheduled) Schedule(*keep);
    } else {
      // Taken out and erased before the call, because the event may Post and so reallocate
      // posted_.
      auto event = std::move(posted_[bestPosted].event);
      posted_.erase(posted_.begin() + static_cast<std::ptrdiff_t>(bestPosted));
      if (event) event();
    }
  }
  now_ = time;
}

}  // namespace platform::fake
