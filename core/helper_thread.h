#pragma once
// A second thread for work that its owner splits in two, kept from one piece of work to the next.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace core {

/// Runs one job at a time on a thread of its own while the owner does its own part of the work,
/// and stays for the next job, so that a job does not pay for starting a thread and for ending
/// it (together about a tenth of a millisecond on a busy machine, each time). The thread starts
/// with the first job and ends with the object.
///
/// Contract: one owner thread calls Start and then Wait, in turns; the destructor is called when
/// no job runs. A job's writes are visible to the owner once Wait has returned.
class HelperThread {
 public:
  HelperThread() = default;
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  /// Has the thread run `job` and returns at once; false when no thread could be started (the
  /// job is then not run, and the owner does the work alone).
  bool Start(std::function<void()> job);
  /// Returns once the job of the last successful Start has returned; rethrows what it threw.
  void Wait();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;  ///< waiting to run; empty when none waits
  std::exception_ptr failure_;  ///< what the last job threw
  bool stopping_ = false;
  /// From Start until the job has returned; read without the lock while the owner spins.
  std::atomic<bool> running_{false};
  std::thread thread_;  ///< last, so that it starts and stops with everything above in place
};

}  // namespace core
