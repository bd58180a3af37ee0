#pragma once
// The potting map computed away from the GUI thread: the live loops ask for the map of their
// balls at their power on every tick and draw whichever map was finished last, so that a tick
// never waits for a sweep.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/ball_on.h"
#include "core/helper_thread.h"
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

/// One slot for the latest request and one for the latest finished map.
///
/// Contract: Request and Latest are called from one thread, the host's GUI thread, and hold the
/// lock only to swap a pointer. The worker computes on its own thread (or, made Manual, in
/// RunPending on the caller's): it takes the latest request, computes it without the lock and
/// publishes the result, unless a request for another table came in meanwhile (the result is
/// then stale and dropped). Requests that come while it computes replace each other; only the
/// last is computed next. A request equal to the previous one is ignored, so the host may ask on
/// every tick. The thread starts with the first request; the destructor lets the computation in
/// progress end (one sweep) and joins it.
class PotMapWorker {
 public:
  enum class Threading {
    OwnThread,  ///< computes on a thread of its own
    Manual,     ///< computes only in RunPending, on the caller's thread (tests)
  };
  explicit PotMapWorker(Threading threading = Threading::OwnThread, PotMapComputation compute = nullptr);
  ~PotMapWorker();
  PotMapWorker(const PotMapWorker&) = delete;
  PotMapWorker& operator=(const PotMapWorker&) = delete;

  /// Asks for the map of `request` unless it equals the previous request; returns at once. When
  /// the thread cannot be started, no map ever comes.
  void Request(const PotMapRequest& request);
  /// The latest finished map, of whatever table and power; null before the first.
  std::shared_ptr<const FinishedPotMap> Latest() const;

  /// Manual: computes the waiting request on the caller's thread; false when none waits.
  bool RunPending();
  /// Blocks until no request waits and none is being computed, or until `timeout` has passed;
  /// true when idle (tools and tests; the GUI thread never waits).
  bool WaitUntilIdle(std::chrono::milliseconds timeout) const;
  /// Maps computed, and of those the ones dropped as stale, so far.
  int32_t Computed() const;
  int32_t Dropped() const;

 private:
  void Run();
  /// Computes `request` and publishes the result unless it went stale meanwhile.
  void Compute(std::unique_lock<std::mutex>& lock, std::unique_ptr<PotMapRequest> request);

  const Threading threading_;
  HelperThread sweepHelper_;  ///< the sweeps' second thread, kept from one map to the next
  const PotMapComputation compute_;
  std::unique_ptr<PotMapRequest> previous_;  ///< the last request asked for; the requesting thread's own

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::unique_ptr<PotMapRequest> pending_;          ///< waiting to be computed
  uint64_t latestTableId_ = 0;                      ///< table of the latest request
  std::shared_ptr<const FinishedPotMap> finished_;  ///< the latest published map
  bool busy_ = false;
  bool stopping_ = false;
  int32_t computed_ = 0;
  int32_t dropped_ = 0;
  std::thread thread_;  ///< last, so that it starts and stops with everything above in place
};

}  // namespace core
