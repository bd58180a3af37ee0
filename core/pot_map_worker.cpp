#include "core/pot_map_worker.h"

#include <atomic>
#include <bit>
#include <thread>
#include <utility>

namespace core {

namespace {

bool SameLayout(const TableLayout& a, const TableLayout& b) {
  return a.LayoutWidth == b.LayoutWidth && a.LayoutHeight == b.LayoutHeight && a.InnerLeft == b.InnerLeft &&
         a.InnerTop == b.InnerTop && a.InnerRight == b.InnerRight && a.InnerBottom == b.InnerBottom &&
         a.BallRadius == b.BallRadius && std::bit_cast<uint64_t>(a.BallDiameter) == std::bit_cast<uint64_t>(b.BallDiameter) &&
         a.IsLargeLayout == b.IsLargeLayout;
}

// The same table id stands for the same balls; the rest is compared bit for bit, so that a value
// that is not a number still equals itself.
bool SameRequest(const PotMapRequest& a, const PotMapRequest& b) {
  return a.tableId == b.tableId && SameLayout(a.layout, b.layout) &&
         std::bit_cast<uint32_t>(a.power) == std::bit_cast<uint32_t>(b.power) &&
         std::bit_cast<uint64_t>(a.ReboundRate) == std::bit_cast<uint64_t>(b.ReboundRate) &&
         std::bit_cast<uint64_t>(a.AnglePower) == std::bit_cast<uint64_t>(b.AnglePower) && a.onBalls == b.onBalls;
}

PotSweepInput SweepInput(const PotMapRequest& r) {
  return {r.layout, r.table, r.power, r.ReboundRate, r.AnglePower, r.onBalls};
}

// The finished map of `request` from its sweep.
FinishedPotMap Advise(const PotMapRequest& request, PotMap map) {
  FinishedPotMap done;
  done.request = request;
  const PotSweepInput input = SweepInput(request);
  done.map = std::move(map);
  done.shown = TraceShownPots(input, done.map);
  done.escapes = FindEscapes(input, done.map);
  done.order = StepOrder(done.shown, done.escapes);
  return done;
}

}  // namespace

FinishedPotMap ComputePotMap(const PotMapRequest& request, int threads) {
  return Advise(request, SweepPots(SweepInput(request), threads));
}

FinishedPotMap ComputePotMap(const PotMapRequest& request, HelperThread& helper) {
  return Advise(request, SweepPots(SweepInput(request), helper));
}

PotMapWorker::PotMapWorker(Threading threading, PotMapComputation compute)
    : compute_(compute ? std::move(compute)
                       : PotMapComputation([this, helped = std::thread::hardware_concurrency() >= 2](
                                               const PotMapRequest& r) {
                           return helped ? ComputePotMap(r, sweepHelper_) : ComputePotMap(r, 1);
                         })),
      worker_(threading, [this](const PotMapRequest& r, const std::atomic<bool>&) { Compute(r); }) {}

void PotMapWorker::Request(const PotMapRequest& request) {
  if (previous_ && SameRequest(*previous_, request)) return;
  previous_ = std::make_unique<PotMapRequest>(request);
  {
    // Before the request goes in: a map of another table that finishes meanwhile is stale.
    std::lock_guard<std::mutex> lock(mutex_);
    latestTableId_ = request.tableId;
  }
  worker_.Post(std::make_unique<PotMapRequest>(request));
}

std::shared_ptr<const FinishedPotMap> PotMapWorker::Latest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

void PotMapWorker::Compute(const PotMapRequest& request) {
  std::shared_ptr<const FinishedPotMap> result = std::make_shared<const FinishedPotMap>(compute_(request));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++computed_;
    if (result->request.tableId == latestTableId_) {
      finished_.swap(result);
    } else {
      ++dropped_;
    }
  }
  // `result` holds the map replaced or dropped: freed here, without the lock, so that Latest
  // never waits for it.
}

int32_t PotMapWorker::Computed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return computed_;
}

int32_t PotMapWorker::Dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

}  // namespace core
