#include "core/pot_map_worker.h"

#include <bit>
#include <exception>
#include <system_error>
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
    : threading_(threading),
      compute_(compute ? std::move(compute)
                       : PotMapComputation([this, helped = std::thread::hardware_concurrency() >= 2](
                                               const PotMapRequest& r) {
                           return helped ? ComputePotMap(r, sweepHelper_) : ComputePotMap(r, 1);
                         })) {}

PotMapWorker::~PotMapWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PotMapWorker::Request(const PotMapRequest& request) {
  if (previous_ && SameRequest(*previous_, request)) return;
  previous_ = std::make_unique<PotMapRequest>(request);
  if (threading_ == Threading::OwnThread && !thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return;  // no thread, no map; the next different request tries again
    }
  }
  auto next = std::make_unique<PotMapRequest>(request);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.swap(next);
    latestTableId_ = request.tableId;
  }
  changed_.notify_all();
  // `next` now holds the request that was still waiting, if any: freed here, outside the lock.
}

std::shared_ptr<const FinishedPotMap> PotMapWorker::Latest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

bool PotMapWorker::RunPending() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!pending_) return false;
  Compute(lock, std::move(pending_));
  return true;
}

void PotMapWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || pending_ != nullptr; });
    if (stopping_) return;
    Compute(lock, std::move(pending_));
  }
}

void PotMapWorker::Compute(std::unique_lock<std::mutex>& lock, std::unique_ptr<PotMapRequest> request) {
  busy_ = true;
  lock.unlock();
  std::shared_ptr<const FinishedPotMap> result;
  try {
    result = std::make_shared<const FinishedPotMap>(compute_(*request));
  } catch (const std::exception&) {
    // Out of memory or threads: this map is lost, the next request tries again.
  }
  request.reset();
  lock.lock();
  busy_ = false;
  ++computed_;
  if (result && result->request.tableId == latestTableId_) {
    finished_.swap(result);
  } else {
    ++dropped_;
  }
  changed_.notify_all();
  // `result` holds the map replaced or dropped: freed without the lock, so that Latest never
  // waits for it.
  lock.unlock();
  result.reset();
  lock.lock();
}

bool PotMapWorker::WaitUntilIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return pending_ == nullptr && !busy_; });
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
