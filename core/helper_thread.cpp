#include "core/helper_thread.h"

#include <system_error>
#include <utility>

namespace core {

namespace {

// Checks of running_ before the owner sleeps on the condition: about as long as being woken up
// from it takes (some tens of microseconds on a busy machine; each check is a load or two), so
// that the spin costs at worst twice what it may spare.
constexpr int kSpinChecks = 1 << 17;

}  // namespace

HelperThread::~HelperThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool HelperThread::Start(std::function<void()> job) {
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return false;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = std::move(job);
    failure_ = nullptr;
    running_.store(true, std::memory_order_relaxed);
  }
  changed_.notify_all();
  return true;
}

void HelperThread::Wait() {
  // The owner waits once its own part is done. Work split in small pieces, each taken by whoever
  // is free, leaves the helper at most one piece behind by then, unless the system held it up: a
  // short spin spares the owner the wake-up that sleeping on the condition would cost.
  for (int check = 0; check < kSpinChecks && running_.load(std::memory_order_acquire); ++check) {
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !running_.load(std::memory_order_relaxed); });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void HelperThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return job_ || stopping_; });
    if (!job_) return;
    std::function<void()> job = std::move(job_);
    job_ = nullptr;
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    job = nullptr;
    lock.lock();
    failure_ = failure;
    running_.store(false, std::memory_order_release);
    changed_.notify_all();
  }
}

}  // namespace core
