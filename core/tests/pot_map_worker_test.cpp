#include "core/pot_map_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/pocket_aiming.h"

namespace core {
namespace {

// Generous: it only bounds a wait that a failure would make endless.
constexpr std::chrono::milliseconds kFailureBound{60'000};

// A cue ball and one red that goes straight into the bottom-right pocket.
PotMapRequest StraightPot(uint64_t tableId, float power = 4000) {
  PotMapRequest r;
  r.tableId = tableId;
  r.layout = Layout800(21.8);
  const PointF target = PocketTargetPoint(r.layout, Pocket::BottomRight);
  r.table.Cue = {kCueNumber, target.x - 350, target.y - 210, 0, 0, 0, 0, 0, 0, kWhite, true, false, 0, 0};
  BallRecord& red = r.table.Balls[0];
  red.X = target.x - 150;
  red.Y = target.y - 90;
  red.Colour = 0x0000FF;
  red.OnTable = true;
  r.table.HighestIndex = 0;
  r.power = power;
  r.ReboundRate = 0.7825;
  r.AnglePower = 1.33;
  return r;
}

// What the worker publishes is the sweep of its request and the paths of the shown pots.
TEST(PotMapWorker, PublishesTheMapOfTheRequestOnlyOnceComputed) {
  PotMapWorker worker(PotMapWorker::Threading::Manual);
  EXPECT_EQ(worker.Latest(), nullptr);
  const PotMapRequest request = StraightPot(1);
  worker.Request(request);
  EXPECT_EQ(worker.Latest(), nullptr) << "nothing before it is computed";
  ASSERT_TRUE(worker.RunPending());
  const std::shared_ptr<const FinishedPotMap> latest = worker.Latest();
  ASSERT_NE(latest, nullptr);
  const FinishedPotMap direct = ComputePotMap(request, 1);
  EXPECT_EQ(latest->request.tableId, 1u);
  EXPECT_EQ(latest->map, direct.map);
  EXPECT_EQ(latest->shown, direct.shown);
  EXPECT_TRUE(latest->shown[static_cast<int>(Pocket::BottomRight)].has_value());
  EXPECT_FALSE(worker.RunPending()) << "nothing left to compute";
}

// Asked on every tick: the same request again is no new work, and requests that come before the
// worker gets to them leave only the last.
TEST(PotMapWorker, ComputesOnlyTheLatestOfNewRequests) {
  PotMapWorker worker(PotMapWorker::Threading::Manual);
  worker.Request(StraightPot(1, 4000));
  worker.Request(StraightPot(1, 2500));
  worker.Request(StraightPot(1, 3000));
  ASSERT_TRUE(worker.RunPending());
  EXPECT_FALSE(worker.RunPending());
  EXPECT_EQ(worker.Computed(), 1);
  ASSERT_NE(worker.Latest(), nullptr);
  EXPECT_EQ(worker.Latest()->request.power, 3000);
  worker.Request(StraightPot(1, 3000));
  EXPECT_FALSE(worker.RunPending()) << "the same request again";
  worker.Request(StraightPot(1, 2000));
  EXPECT_TRUE(worker.RunPending()) << "another power";
  worker.Request(StraightPot(2, 2000));
  EXPECT_TRUE(worker.RunPending()) << "another table";
  EXPECT_EQ(worker.Latest()->request.tableId, 2u);
  PotMapRequest noneOn = StraightPot(2, 2000);
  noneOn.onBalls = 0;
  worker.Request(noneOn);
  EXPECT_TRUE(worker.RunPending()) << "other balls on";
  EXPECT_EQ(worker.Latest()->request.onBalls, 0u);
  EXPECT_FALSE(worker.Latest()->shown[static_cast<int>(Pocket::BottomRight)].has_value()) << "the red is not on";
}

// A computation that waits for the test to let it finish, so that requests can come in while
// the worker's own thread is busy with an earlier one.
class HeldComputation {
 public:
  PotMapComputation Function() {
    return [this](const PotMapRequest& r) {
      std::unique_lock<std::mutex> lock(mutex_);
      const int mine = ++started_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_ >= mine; });
      FinishedPotMap done;
      done.request = r;
      return done;
    };
  }
  /// Waits until the `n`th computation has started.
  bool Started(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kFailureBound, [&] { return started_ >= n; });
  }
  /// Lets every computation started so far finish.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = started_;
    changed_.notify_all();
  }
  void ReleaseAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = 1 << 30;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
  int released_ = 0;
};

// On its own thread: a map finished for a table that was replaced meanwhile is dropped, and the
// replacing table's map follows; a map finished for an older power of the same table is shown
// until the newer one is done.
TEST(PotMapWorker, DropsAMapOfATableThatWasReplacedMeanwhile) {
  HeldComputation held;
  PotMapWorker worker(PotMapWorker::Threading::OwnThread, held.Function());
  worker.Request(StraightPot(1));
  ASSERT_TRUE(held.Started(1));
  worker.Request(StraightPot(2));  // a new capture while the first map is computed
  held.Release();
  ASSERT_TRUE(held.Started(2));
  EXPECT_EQ(worker.Latest(), nullptr) << "the first table's map is stale";
  EXPECT_EQ(worker.Dropped(), 1);
  worker.Request(StraightPot(2, 1000));  // the same table at another power
  held.Release();
  ASSERT_TRUE(held.Started(3));
  ASSERT_NE(worker.Latest(), nullptr);
  EXPECT_EQ(worker.Latest()->request.tableId, 2u);
  EXPECT_EQ(worker.Latest()->request.power, 4000) << "the latest finished map, until the newer one is done";
  held.Release();
  ASSERT_TRUE(worker.WaitUntilIdle(kFailureBound));
  EXPECT_EQ(worker.Latest()->request.power, 1000);
  EXPECT_EQ(worker.Computed(), 3);
  EXPECT_EQ(worker.Dropped(), 1);
  held.ReleaseAll();
}

// The real computation on the worker's own thread gives what it gives on the caller's.
TEST(PotMapWorker, OwnThreadComputesTheSameMap) {
  PotMapWorker worker;
  const PotMapRequest request = StraightPot(7);
  worker.Request(request);
  ASSERT_TRUE(worker.WaitUntilIdle(kFailureBound));
  ASSERT_NE(worker.Latest(), nullptr);
  const FinishedPotMap direct = ComputePotMap(request, 1);
  EXPECT_EQ(worker.Latest()->map, direct.map);
  EXPECT_EQ(worker.Latest()->shown, direct.shown);
}

}  // namespace
}  // namespace core
