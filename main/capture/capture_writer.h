#pragma once
// Saved captures are encoded and written on a thread of their own, so that the aim, which starts
// from the same capture, never waits for the PNG encoder or the disk.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "core/image.h"
#include "core/table_model.h"
#include "platform/ports/system.h"

namespace vantelo::capture {

/// Captures waiting beyond this many are dropped: a player who triggers faster than the disk
/// writes loses the newest ones, never the aim's time.
inline constexpr size_t kMaxWaitingCaptures = 2;

/// Hands captures to SaveCapture on its own thread, started with the first capture. The system
/// port belongs to the caller and outlives the writer; only its file operations are used here.
class CaptureWriter {
 public:
  explicit CaptureWriter(platform::System& system);
  /// Writes what is still waiting, then ends the thread.
  ~CaptureWriter();
  CaptureWriter(const CaptureWriter&) = delete;
  CaptureWriter& operator=(const CaptureWriter&) = delete;

  /// Takes the capture over for writing into the capture folder of `appFolder`; returns at once.
  /// Dropped silently when kMaxWaitingCaptures wait already or the thread cannot start.
  void Submit(core::Image capture, const core::TableLayout& layout, const platform::LocalTime& time,
              const std::string& appFolder);
  /// Blocks until every capture taken over has been written or given up.
  void WaitUntilIdle() const;
  /// Captures written, and captures given up (a failed write or a full queue), so far.
  int32_t Written() const;
  int32_t Failed() const;

 private:
  struct Job {
    core::Image capture;
    core::TableLayout layout;
    platform::LocalTime time;
    std::string appFolder;
  };
  void Run();

  platform::System& system_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<Job> waiting_;
  bool busy_ = false;
  bool stopping_ = false;
  int32_t written_ = 0;
  int32_t failed_ = 0;
  std::thread thread_;  ///< last, so that it starts and stops with everything above in place
};

}  // namespace vantelo::capture
