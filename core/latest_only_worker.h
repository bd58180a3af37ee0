#pragma once
// Work done away from the GUI thread, one job at a time and only the latest: the shape under the
// potting map's worker and the learner of the empty table. Its contract is written once, in
// docs/architecture.md ("Everything runs on the GUI thread with three exceptions").
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace core {

/// Where a worker works.
enum class WorkerThreading {
  OwnThread,  ///< on a thread of its own, started with the first job
  Manual,     ///< only in RunPending, on the caller's thread (tests)
};

/// A one-place slot and the work that takes jobs out of it.
///
/// The owner's thread alone calls Post, which holds the lock only to swap a pointer: a job posted
/// while another waits replaces it, so only the latest is done. The work runs
/// without the lock and publishes its result itself, under a lock of its own, before it returns;
/// work that throws loses its job, and the next one tries again. The destructor sets the
/// stopping flag (which long work reads to give up), lets the work in progress end and joins the
/// thread: the owner declares its worker last, so that the work never outlives what it uses.
template <class Job>
class LatestOnlyWorker {
 public:
  /// Does one job; `stopping` turns true when the worker is being destroyed.
  using Work = std::function<void(const Job& job, const std::atomic<bool>& stopping)>;

  LatestOnlyWorker(WorkerThreading threading, Work work) : threading_(threading), work_(std::move(work)) {}
  ~LatestOnlyWorker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  LatestOnlyWorker(const LatestOnlyWorker&) = delete;
  LatestOnlyWorker& operator=(const LatestOnlyWorker&) = delete;

  /// Puts `job` into the slot in place of one still waiting, and returns at once. False when the
  /// thread cannot be started: the job is dropped, and the next Post tries again.
  bool Post(std::unique_ptr<Job> job) {
    if (threading_ == WorkerThreading::OwnThread && !thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        return false;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.swap(job);
    }
    changed_.notify_all();
    // `job` now holds the one that was still waiting, if any: freed here, outside the lock.
    return true;
  }

  /// Drops the job that waits, if any.
  void Discard() {
    std::unique_ptr<Job> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(pending_);
  }

  /// Manual: does the waiting job on the caller's thread; false when none waits.
  bool RunPending() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!pending_) return false;
    WorkOnPending(lock);
    return true;
  }

  /// Blocks until no job waits and none is being worked on, or until `timeout` has passed; true
  /// when idle (tools and tests: the GUI thread never waits).
  bool WaitUntilIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return pending_ == nullptr && !busy_; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || pending_ != nullptr; });
      if (stopping_) return;
      WorkOnPending(lock);
    }
  }

  void WorkOnPending(std::unique_lock<std::mutex>& lock) {
    std::unique_ptr<Job> job = std::move(pending_);
    busy_ = true;
    lock.unlock();
    try {
      work_(*job, stopping_);
    } catch (const std::exception&) {
      // Out of memory, or given up on stopping: this job is lost.
    }
    job.reset();
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }

  const WorkerThreading threading_;
  const Work work_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::unique_ptr<Job> pending_;  ///< the slot
  bool busy_ = false;             ///< a job is being worked on
  std::atomic<bool> stopping_ = false;
  std::thread thread_;  ///< last, so that it starts and stops with everything above in place
};

}  // namespace core
