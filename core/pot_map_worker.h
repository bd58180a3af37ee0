#pragma once
// The potting map computed away from the GUI thread: the live loops ask for the map of their
// balls at their power on every tick and draw whichever map was finished last, so that a tick
// never waits for a sweep.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/ball_on.h"
#include "core/helper_thread.h"
#include "core/latest_only_worker.h"
#include "core/pot_map.h"
#include "core/shot_advisor.h"
#include "core/table_model.h"

namespace core {

/// What a map is computed from.
struct PotMapRequest {
  /// The host's count of its ball tables: a new one for every scan or ball list. Requests with
  /// the same id hold the same balls, which are therefore not compared.
  uint64_t tableId = 0;
  TableLayout layout;    ///< active layout
  BallTable table;       ///< the balls; only their places and colours are read
  float power = 0;       ///< Cue.Power of the aim, pixels of travel
  double ReboundRate = 0;
  double AnglePower = 0;
  BallMask onBalls = kEveryBall;  ///< the balls on (BallsOn of the player's rule)
};

/// A finished map and what it was computed from.
struct FinishedPotMap {
  PotMapRequest request;
  PotMap map;
  ShownPots shown;
  Escapes escapes;
  std::vector<StepTarget> order;  ///< where the stepping key goes (StepOrder)
};

/// Computes a map from a request (SweepPots, then TraceShownPots, FindEscapes and StepOrder);
/// tests put their own in.
using PotMapComputation = std::function<FinishedPotMap(const PotMapRequest&)>;

/// The sweep on `threads` threads, the paths of its shown pots, its escapes and the stepping order.
FinishedPotMap ComputePotMap(const PotMapRequest& request, int threads);
/// The same with the sweep split between this thread and `helper`'s, as the worker computes it.
FinishedPotMap ComputePotMap(const PotMapRequest& request, HelperThread& helper);

/// The latest request and the latest finished map, over a LatestOnlyWorker.
///
/// Request and Latest are called from the host's GUI thread and hold the lock only to swap a
/// pointer. A request equal to the previous one is ignored, so the host may ask on every tick. A
/// finished map is published unless a request for another table came in meanwhile (it is then
/// stale and dropped); a map of an older power of the same table is published.
class PotMapWorker {
 public:
  using Threading = WorkerThreading;
  explicit PotMapWorker(Threading threading = Threading::OwnThread, PotMapComputation compute = nullptr);
  PotMapWorker(const PotMapWorker&) = delete;
  PotMapWorker& operator=(const PotMapWorker&) = delete;

  /// Asks for the map of `request` unless it equals the previous request; returns at once. When
  /// the thread cannot be started, no map comes until another request.
  void Request(const PotMapRequest& request);
  /// The latest finished map, of whatever table and power; null before the first.
  std::shared_ptr<const FinishedPotMap> Latest() const;

  /// Manual: computes the waiting request on the caller's thread; false when none waits.
  bool RunPending() { return worker_.RunPending(); }
  /// Blocks until no request waits and none is being computed, or until `timeout` has passed;
  /// true when idle (tools and tests).
  bool WaitUntilIdle(std::chrono::milliseconds timeout) const { return worker_.WaitUntilIdle(timeout); }
  /// Maps computed, and of those the ones dropped as stale, so far.
  int32_t Computed() const;
  int32_t Dropped() const;

 private:
  /// Computes `request` and publishes the result unless it went stale meanwhile.
  void Compute(const PotMapRequest& request);

  HelperThread sweepHelper_;  ///< the sweeps' second thread, kept from one map to the next
  const PotMapComputation compute_;
  std::unique_ptr<PotMapRequest> previous_;  ///< the last request asked for; the requesting thread's own

  mutable std::mutex mutex_;  ///< guards the four below
  uint64_t latestTableId_ = 0;                      ///< table of the latest request
  std::shared_ptr<const FinishedPotMap> finished_;  ///< the latest published map
  int32_t computed_ = 0;
  int32_t dropped_ = 0;
  LatestOnlyWorker<PotMapRequest> worker_;  ///< last: its thread ends before the rest goes
};

}  // namespace core
