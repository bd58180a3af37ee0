#include "platform/fake/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace platform::fake {
namespace {

class EventLoopTest : public ::testing::Test {
 protected:
  std::unique_ptr<Timer> MakeTimer(const std::string& name, int32_t interval,
                                   std::function<void(Timer&)> body = {}) {
    auto t = loop.CreateTimer();
    Timer* self = t.get();
    t->SetInterval(interval);
    t->SetTickHandler([this, name, self, body] {
      log += name + std::to_string(loop.Now()) + " ";
      if (body) body(*self);
    });
    return t;
  }
  EventLoop loop;
  std::string log;
};

TEST_F(EventLoopTest, FiresDueTimersInTimeThenSchedulingOrder) {
  auto a = MakeTimer("A", 30);
  auto b = MakeTimer("B", 20);
  a->SetEnabled(true);
  b->SetEnabled(true);
  loop.Post(20, [this] { log.append("P").append(std::to_string(loop.Now())).append(" "); });
  loop.RunFor(60);
  // At 60, A was rescheduled (at 30) before B (at 40).
  EXPECT_EQ(log, "B20 P20 A30 B40 A60 B60 ");
  EXPECT_EQ(loop.Now(), 60);
}

TEST_F(EventLoopTest, IntervalSetInsideOwnTickStartsTheNextPeriod) {
  int count = 0;
  auto t = MakeTimer("T", 250, [&](Timer& self) { self.SetInterval(40 - ++count); });
  t->SetEnabled(true);
  loop.RunFor(250 + 39 + 38 + 37);
  EXPECT_EQ(log, "T250 T289 T327 T364 ");
  EXPECT_EQ(t->Interval(), 36);
}

TEST_F(EventLoopTest, DisableAndEnableInsideHandlersAreHonoured) {
  std::unique_ptr<Timer> other;
  // A restarts itself with a new interval, as a handler that must not be re-entered does.
  auto a = MakeTimer("A", 100, [&](Timer& self) {
    self.SetEnabled(false);
    self.SetInterval(250);
    self.SetEnabled(true);
    other->SetEnabled(!other->Enabled());
  });
  other = MakeTimer("O", 100);
  a->SetEnabled(true);
  other->SetEnabled(true);
  // At 100 A fires first and disables O, which was due at the same instant: O must not fire.
  // At 350 A enables O again, which then ticks 100 ms later.
  loop.RunFor(500);
  EXPECT_EQ(log, "A100 A350 O450 ");
}

TEST_F(EventLoopTest, TimerStopsWhenDisabledOrWithoutInterval) {
  auto once = MakeTimer("S", 10, [](Timer& self) { self.SetEnabled(false); });
  auto zero = MakeTimer("Z", 0);
  once->SetEnabled(true);
  zero->SetEnabled(true);
  loop.RunFor(100);
  EXPECT_EQ(log, "S10 ");
}

TEST_F(EventLoopTest, TimerDestroyedInsideItsOwnTickStops) {
  std::unique_ptr<Timer> t = MakeTimer("D", 10, [&](Timer&) { t.reset(); });
  t->SetEnabled(true);
  loop.RunFor(50);
  EXPECT_EQ(log, "D10 ");
}

TEST_F(EventLoopTest, EventPostedForNowRunsAfterTheCurrentOne) {
  loop.Post(0, [this] {
    log += "first ";
    loop.Post(0, [this] { log += "third "; });
  });
  loop.Post(0, [this] { log += "second "; });
  loop.RunPending();
  EXPECT_EQ(log, "first second third ");
}

TEST_F(EventLoopTest, EndlessPostingAtOneInstantIsStopped) {
  std::function<void()> again = [&] { loop.Post(0, again); };
  loop.Post(0, again);
  EXPECT_THROW(loop.RunPending(), std::runtime_error);
}

}  // namespace
}  // namespace platform::fake
