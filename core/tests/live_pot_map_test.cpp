#include "core/live_pot_map.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/pocket_aiming.h"
#include "core/pot_map.h"
#include "core/shot_advisor.h"
#include "core/tests/recording_primitives.h"
#include "core/virtual_keys.h"

namespace core {
namespace {

using testing::RecordingPrimitives;

// A cue ball and one red that goes straight into the bottom-right pocket.
struct Balls {
  Balls() {
    const PointF target = PocketTargetPoint(layout, Pocket::BottomRight);
    PlaceBall(table.Cue, kCueNumber, target.x - 350, target.y - 210, kWhite);
    PlaceBall(table.Balls[0], 0, target.x - 150, target.y - 90, 0x0000FF);
    table.HighestIndex = 0;
  }
  TableLayout layout = Layout800(21.8);
  BallTable table;
  AimState aim;
};

class FixedKey : public KeyStateReader {
 public:
  explicit FixedKey(int16_t state) : state_(state) {}
  int16_t AsyncKeyState(int32_t) override { return state_; }

 private:
  int16_t state_;
};

TEST(LivePotMap, TheKeyCountsWhileItIsDownAndCodeZeroNamesNone) {
  FixedKey down(static_cast<int16_t>(0x8000)), tapped(1), up(0);
  EXPECT_TRUE(LivePotMap::KeyHeld(down, kVkTab));
  EXPECT_FALSE(LivePotMap::KeyHeld(tapped, kVkTab)) << "pressed and let go since: not held";
  EXPECT_FALSE(LivePotMap::KeyHeld(up, kVkTab));
  EXPECT_FALSE(LivePotMap::KeyHeld(down, 0));
}

// What a tick draws is the latest finished map of the current balls, or nothing: not before the
// first is done, never one of a table that came before, and one of an older power until the
// newer one is done. The chosen pocket's shown pot is where the cursor goes.
TEST(LivePotMap, ShowsTheLatestMapOfTheCurrentBallsAndTheChosenPocketsPot) {
  // Soft enough that the red reaches only some pockets, its own among them.
  constexpr float kSoft = 700;
  PotMapWorker worker(PotMapWorker::Threading::Manual);
  LivePotMap live(&worker);
  Balls b;
  const auto tick = [&](float power, RecordingPrimitives& draw) {
    return live.Tick(PotMapTick{b.layout, b.table, b.aim, power, 0.7825, 1.33, draw, draw, draw}, true).shownPot;
  };
  const auto drawn = [&](float power) {
    RecordingPrimitives map;
    const PotMapRequest request{live.TableId(), b.layout, b.table, power, 0.7825, 1.33, live.BallsOn(b.table)};
    const FinishedPotMap done = ComputePotMap(request, 1);
    DrawPotMap(b.layout, done.shown, map, map, map);
    DrawEscapes(b.layout, done.escapes, map, map, map);
    return map.calls;
  };

  RecordingPrimitives first;
  EXPECT_EQ(tick(4000, first), std::nullopt);
  EXPECT_TRUE(first.calls.empty()) << "nothing before the first map is done";
  ASSERT_TRUE(worker.RunPending());
  RecordingPrimitives shown;
  EXPECT_EQ(tick(4000, shown), std::nullopt) << "no pocket chosen";
  ASSERT_FALSE(drawn(4000).empty());
  EXPECT_EQ(shown.calls, drawn(4000));
  EXPECT_FALSE(worker.RunPending()) << "the same request again is no new work";

  b.aim.PocketFlags[static_cast<size_t>(Pocket::BottomRight)] = true;
  RecordingPrimitives softer;
  const std::optional<IntPoint> cursor = tick(kSoft, softer);
  EXPECT_EQ(softer.calls, drawn(4000)) << "the full-power map until the softer one is done";
  const std::optional<PotPath>& pot = worker.Latest()->shown[static_cast<size_t>(Pocket::BottomRight)];
  ASSERT_TRUE(pot && pot->cursor);
  EXPECT_EQ(cursor, pot->cursor);
  ASSERT_TRUE(worker.RunPending());
  EXPECT_EQ(worker.Latest()->request.power, kSoft);

  int withoutPot = -1;
  for (int p = 0; p < kPocketCount && withoutPot < 0; ++p) withoutPot = worker.Latest()->shown[p] ? -1 : p;
  ASSERT_GE(withoutPot, 0);
  b.aim.PocketFlags = {};
  b.aim.PocketFlags[static_cast<size_t>(withoutPot)] = true;
  RecordingPrimitives noPot;
  EXPECT_EQ(tick(kSoft, noPot), std::nullopt) << "no pot for that pocket";
  EXPECT_EQ(noPot.calls, drawn(kSoft));

  live.NewTable();
  RecordingPrimitives next;
  EXPECT_EQ(tick(kSoft, next), std::nullopt);
  EXPECT_TRUE(next.calls.empty()) << "the map of the previous table is never shown";
  ASSERT_TRUE(worker.RunPending());
  EXPECT_EQ(worker.Latest()->request.tableId, live.TableId());
}

// A press of the stepping key asks for the map even with the map's key up, waits for the map of
// these balls and balls on, and takes the next stop of its order once; the rule moved on, the
// map of the earlier balls on is not taken.
TEST(LivePotMap, AStepPressWaitsForTheMapOfTheBallsOnAndTakesOneStop) {
  PotMapWorker worker(PotMapWorker::Threading::Manual);
  LivePotMap live(&worker);
  Balls b;
  RecordingPrimitives draw;
  const auto tick = [&] {
    return live.Tick(PotMapTick{b.layout, b.table, b.aim, 4000, 0.7825, 1.33, draw, draw, draw}, false);
  };
  FixedKey pressed(1), up(0);
  EXPECT_FALSE(tick().step);
  EXPECT_FALSE(worker.RunPending()) << "no press, no map asked for";

  live.Advisor().ReadKeys(pressed, 0, kVkF2);
  EXPECT_FALSE(tick().step) << "the map is not done yet";
  ASSERT_TRUE(worker.RunPending());
  live.Advisor().ReadKeys(up, 0, kVkF2);
  const PotMapTargets to = tick();
  ASSERT_FALSE(worker.Latest()->order.empty());
  EXPECT_EQ(to.step, worker.Latest()->order[0].cursor);
  EXPECT_FALSE(to.shownPot) << "the map's key is up";
  EXPECT_TRUE(draw.calls.empty()) << "nor is the map drawn";
  EXPECT_FALSE(tick().step) << "one stop a press";

  live.Advisor().ReadKeys(pressed, kVkF3, kVkF2);  // the ball on moves on with the press
  ASSERT_NE(live.BallsOn(b.table), worker.Latest()->request.onBalls);
  EXPECT_FALSE(tick().step) << "the map of the earlier balls on is not taken";
  ASSERT_TRUE(worker.RunPending());
  EXPECT_EQ(worker.Latest()->request.onBalls, live.BallsOn(b.table));
}

}  // namespace
}  // namespace core
