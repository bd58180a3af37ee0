/*
 * Checks how key presses turn into advice, with key states written by hand so that no real
 * keyboard or timing takes part. A fake reader feeds KeyPress, which finds the ticks where a press
 * begins, and LiveAdvisor, which moves the rule on or keeps a step waiting. TakeStep then uses
 * that waiting step up once it is given a map for the right table and balls on. Order matters:
 * ReadKeys has to see a press before TakeStep can return a stop.
 */
#include "core/live_advisor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace core {
namespace {

class ScriptedKeys : public KeyStateReader {
 public:
  int16_t AsyncKeyState(int32_t virtualKey) override {
    const auto it = states.find(virtualKey);
    // A key the test never set reads as 0, that is, up and not pressed. Reading does not clear the
    // lowest bit, so a test has to put the state back itself.
    return it == states.end() ? 0 : it->second;
  }
  std::map<int32_t, int16_t> states;
};

constexpr int16_t kDown = -32768;           // down now
// Both bits at once: -32768 + 1 = -32767.
constexpr int16_t kDownPressed = -32767;    // down now, pressed since the previous query
constexpr int16_t kTapped = 1;              // pressed and released since the previous query
constexpr int16_t kBallOnKey = 114, kStepKey = 113;

// One state a tick: a press counts once, however long the key is held, and a tap between ticks
// counts too.
TEST(LiveAdvisor, KeyCountsOncePerPress) {
  struct Case {
    const char* name;
    std::vector<int16_t> states;
    // Runs in step with states: want[i] is the answer expected for states[i].
    std::vector<bool> want;
  };
  const Case cases[] = {
      {"held over three ticks", {kDownPressed, kDown, kDown, 0}, {true, false, false, false}},
      {"tapped between ticks, twice", {kTapped, 0, kTapped}, {true, false, true}},
      {"held, let go, held again", {kDownPressed, 0, kDownPressed}, {true, false, true}},
      {"a repeat of a held key", {kDownPressed, kDownPressed}, {true, false}},
      {"let go and tapped again before the next tick", {kDownPressed, kTapped, 0}, {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeys keys;
    // Made anew for each case but kept across its ticks, because telling a held key from a new
    // press needs the previous tick's state.
    KeyPress press;
    for (size_t i = 0; i < c.states.size(); ++i) {
      keys.states[kStepKey] = c.states[i];
      EXPECT_EQ(press.Pressed(keys, kStepKey), c.want[i]) << "tick " << i;
    }
  }
  ScriptedKeys keys;
  // Code 0 is scripted as down, so the false below comes from the code itself and not from an
  // unset key.
  keys.states[0] = kDownPressed;
  EXPECT_FALSE(KeyPress().Pressed(keys, 0)) << "key code 0 names no key";
}

std::shared_ptr<FinishedPotMap> MapWithStops(uint64_t tableId, BallMask on, int stops) {
  auto map = std::make_shared<FinishedPotMap>();
  map->request.tableId = tableId;
  map->request.onBalls = on;
  // The cursor's x tells the stops apart: three stops give 100, 101 and 102, all at y = 50.
  for (int i = 0; i < stops; ++i) map->order.push_back({false, i, {100 + i, 50}});
  return map;
}

TEST(LiveAdvisor, BallOnKeyMovesTheRuleRound) {
  ScriptedKeys keys;
  LiveAdvisor advisor;
  EXPECT_EQ(advisor.Rule(), BallOn::AnyBall);
  // Four taps for three rules, so the last one shows the round starting over at ARed.
  const BallOn want[] = {BallOn::ARed, BallOn::AColour, BallOn::AnyBall, BallOn::ARed};
  for (const BallOn w : want) {
    keys.states[kBallOnKey] = kTapped;
    advisor.ReadKeys(keys, kBallOnKey, kStepKey);
    keys.states[kBallOnKey] = 0;
    // This second read sees the key up and must leave the rule where the tap put it.
    advisor.ReadKeys(keys, kBallOnKey, kStepKey);
    EXPECT_EQ(advisor.Rule(), w);
  }
  EXPECT_FALSE(advisor.StepWaiting());
}

// Each press goes to the next stop of the order and round again; a press waits for a map of
// this table and these balls on, and another table starts from the first stop.
TEST(LiveAdvisor, StepKeyGoesThroughTheOrderAndRound) {
  ScriptedKeys keys;
  LiveAdvisor advisor;
  const auto press = [&] {
    keys.states[kStepKey] = kTapped;
    advisor.ReadKeys(keys, kBallOnKey, kStepKey);
    keys.states[kStepKey] = 0;
  };
  EXPECT_EQ(advisor.TakeStep(MapWithStops(1, kEveryBall, 3).get(), 1, kEveryBall), std::nullopt) << "no press";
  press();
  EXPECT_TRUE(advisor.StepWaiting());
  EXPECT_EQ(advisor.TakeStep(nullptr, 1, kEveryBall), std::nullopt) << "no map yet";
  // The temporary map lives until the end of the statement, so its raw pointer is good for this
  // one call.
  EXPECT_EQ(advisor.TakeStep(MapWithStops(0, kEveryBall, 3).get(), 1, kEveryBall), std::nullopt) << "the last table's";
  EXPECT_EQ(advisor.TakeStep(MapWithStops(1, 0b1, 3).get(), 1, kEveryBall), std::nullopt) << "other balls on";
  EXPECT_TRUE(advisor.StepWaiting());
  const std::shared_ptr<FinishedPotMap> map = MapWithStops(1, kEveryBall, 3);
  const int32_t want[] = {100, 101, 102, 100, 101};
  for (const int32_t x : want) {
    EXPECT_EQ(advisor.TakeStep(map.get(), 1, kEveryBall), (IntPoint{x, 50}));
    EXPECT_FALSE(advisor.StepWaiting());
    EXPECT_EQ(advisor.TakeStep(map.get(), 1, kEveryBall), std::nullopt) << "one stop per press";
    // Serves the next round of the loop; the one left after the last round is taken by table 2
    // below.
    press();
  }
  EXPECT_EQ(advisor.TakeStep(MapWithStops(2, kEveryBall, 2).get(), 2, kEveryBall), (IntPoint{100, 50}))
      << "a new table starts from its first stop";
  press();
  EXPECT_EQ(advisor.TakeStep(MapWithStops(2, kEveryBall, 0).get(), 2, kEveryBall), std::nullopt);
  EXPECT_FALSE(advisor.StepWaiting()) << "an empty order uses the press up";
}

}  // namespace
}  // namespace core
