// TimerCursor's keys as a function of the key states and KeyRepeatCount: which test decides,
// what the tick does, and which keys it reads (a read takes the key's press).
#include "main/shell/cursor_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "core/virtual_keys.h"

namespace vantelo::shell {
namespace {

// Runs ReadCursorKeys on scripted key states and checks the returned tick together with the exact
// list of keys it asked for. ScriptedKeys supplies the states and records the queries. The table
// test runs one tick per case on a fresh reader, while the last test runs three ticks on one
// reader, so that a press left unread carries over. The order of queries counts as much as the
// result, because a query uses up the press it reports.
constexpr int16_t kDown = -32768;  // top bit: the key is down now
constexpr int16_t kPressed = 1;    // lowest bit: pressed since the previous query

/// Key states as set; a query takes the pressed bit, as the system's does.
class ScriptedKeys : public core::KeyStateReader {
 public:
  int16_t AsyncKeyState(int32_t virtualKey) override {
    queried.push_back(virtualKey);
    // Inserts 0 for a key the case did not set, so an unlisted key reads as up and not pressed.
    int16_t& state = states[virtualKey];
    const int16_t now = state;
    // Clears the lowest bit alone: down and pressed, -32767, becomes -32768, so the second pass
    // over the arrows still finds the key held but no longer tapped.
    state = static_cast<int16_t>(state & ~kPressed);
    return now;
  }
  std::map<int32_t, int16_t> states;
  std::vector<int32_t> queried;
};

using Action = CursorKeyTick::Action;
using core::kVkC, core::kVkDown, core::kVkLeft, core::kVkRight, core::kVkUp, core::kVkV;
// The first four reads look for a tap, the next four for a held key. A tick decided by an arrow
// stops somewhere along this list.
const std::vector<int32_t> kAllArrowTests = {kVkUp, kVkDown, kVkLeft, kVkRight, kVkUp, kVkDown, kVkLeft, kVkRight};

// Takes the list by value, so the shared constant stays as it is.
std::vector<int32_t> Then(std::vector<int32_t> first, std::initializer_list<int32_t> more) {
  first.insert(first.end(), more);
  return first;
}

TEST(ReadCursorKeys, TheFirstTestThatHoldsDecidesTheTick) {
  struct Case {
    const char* name;
    std::map<int32_t, int16_t> states;
    int32_t keyRepeatCount;
    Action action;
    core::IntPoint step;
    std::optional<int32_t> interval;
    int32_t wantCount;
    std::vector<int32_t> queried;
  };
  // For a held arrow the count rises before it sets the interval: 0 becomes 1 and gives 39 ms, 34
  // becomes 35 and gives 5 ms. At 35 it stays, which keeps the interval at 5 ms.
  const Case cases[] = {
      {"no key: the count and the interval start again", {}, 7, Action::None, {}, 250, 0,
       Then(kAllArrowTests, {kVkC, kVkV})},
      {"Up tapped: one pixel up, 250 ms, the count kept", {{kVkUp, kPressed}}, 5, Action::Move, {0, -1}, 250, 5,
       {kVkUp}},
      {"Down tapped", {{kVkDown, kPressed}}, 0, Action::Move, {0, 1}, 250, 0, {kVkUp, kVkDown}},
      {"Left tapped", {{kVkLeft, kPressed}}, 0, Action::Move, {-1, 0}, 250, 0, {kVkUp, kVkDown, kVkLeft}},
      {"Right tapped while Up is held: the tap first", {{kVkUp, kDown}, {kVkRight, kPressed}}, 35, Action::Move,
       {1, 0}, 250, 35, {kVkUp, kVkDown, kVkLeft, kVkRight}},
      {"Down just pressed and still down: held, the count starts", {{kVkDown, kDown | kPressed}}, 0, Action::Move,
       {0, 1}, 39, 1, {kVkUp, kVkDown, kVkLeft, kVkRight, kVkUp, kVkDown}},
      {"Right held below the limit: 40 - count ms", {{kVkRight, kDown}}, 34, Action::Move, {1, 0}, 5, 35,
       kAllArrowTests},
      {"Left held at the limit: the count stays", {{kVkLeft, kDown}}, 35, Action::Move, {-1, 0}, 5, 35,
       {kVkUp, kVkDown, kVkLeft, kVkRight, kVkUp, kVkDown, kVkLeft}},
      {"Up held before Down held", {{kVkUp, kDown}, {kVkDown, kDown}}, 2, Action::Move, {0, -1}, 37, 3,
       {kVkUp, kVkDown, kVkLeft, kVkRight, kVkUp}},
      {"C pressed: the place kept, interval and count as they are", {{kVkC, kPressed}}, 3, Action::KeepPoint, {},
       std::nullopt, 3, Then(kAllArrowTests, {kVkC})},
      {"C held", {{kVkC, kDown}}, 0, Action::KeepPoint, {}, std::nullopt, 0, Then(kAllArrowTests, {kVkC})},
      {"C and V: C first, V keeps its press", {{kVkC, kPressed}, {kVkV, kPressed}}, 0, Action::KeepPoint, {},
       std::nullopt, 0, Then(kAllArrowTests, {kVkC})},
      {"V held: back to the kept place", {{kVkV, kDown}}, 9, Action::ReturnToPoint, {}, std::nullopt, 9,
       Then(kAllArrowTests, {kVkC, kVkV})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeys keys;
    keys.states = c.states;
    const CursorKeyTick tick = ReadCursorKeys(keys, c.keyRepeatCount);
    EXPECT_EQ(tick.action, c.action);
    EXPECT_EQ(tick.step, c.step);
    EXPECT_EQ(tick.interval, c.interval);
    EXPECT_EQ(tick.keyRepeatCount, c.wantCount);
    // Compares order and length too: one read too many would take a press that the next tick
    // needs.
    EXPECT_EQ(keys.queried, c.queried);
  }
}

// Two arrows tapped between two ticks: the first moves now, the second, never read, moves at
// the next tick.
TEST(ReadCursorKeys, ASecondTapWaitsForTheNextTick) {
  ScriptedKeys keys;
  keys.states = {{kVkUp, kPressed}, {kVkRight, kPressed}};
  EXPECT_EQ(ReadCursorKeys(keys, 0).step, (core::IntPoint{0, -1}));
  // The first call cleared Up's press and stopped there, so this one passes Up, Down and Left and
  // finds Right.
  const CursorKeyTick next = ReadCursorKeys(keys, 0);
  EXPECT_EQ(next.action, Action::Move);
  EXPECT_EQ(next.step, (core::IntPoint{1, 0}));
  EXPECT_EQ(ReadCursorKeys(keys, 0).action, Action::None);
}

}  // namespace
}  // namespace vantelo::shell
