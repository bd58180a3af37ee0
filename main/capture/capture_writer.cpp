/*
 * Passes captures from the submitting thread to one worker thread through a short queue. Submit
 * adds jobs, Run takes them in order and saves them, and one mutex guards the queue, flags and
 * counts. A single condition variable signals new work, stopping and finished jobs alike.
 */
#include "main/capture/capture_writer.h"

#include <system_error>
#include <utility>

#include "main/capture/capture_archive.h"

namespace vantelo::capture {

CaptureWriter::CaptureWriter(platform::System& system) : system_(system) {}

CaptureWriter::~CaptureWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Joined with the mutex released, since Run needs it to finish.
  if (thread_.joinable()) thread_.join();
}

void CaptureWriter::Submit(core::Image capture, const core::TableLayout& layout, const platform::LocalTime& time,
                           const std::string& appFolder) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The job being written has already left the queue, so up to three captures can be held at once.
  if (waiting_.size() >= kMaxWaitingCaptures) {
    ++failed_;
    return;
  }
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      ++failed_;
      return;
    }
  }
  waiting_.push_back(Job{std::move(capture), layout, time, appFolder});
  changed_.notify_all();
}

void CaptureWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping, and nothing left to write
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    // Set before unlocking, so that WaitUntilIdle does not take an empty queue for finished work
    // during the write.
    busy_ = true;
    lock.unlock();
    const bool ok = SaveCapture(system_, job.appFolder, job.capture, job.layout, job.time);
    lock.lock();
    busy_ = false;
    ++(ok ? written_ : failed_);
    changed_.notify_all();
  }
}

void CaptureWriter::WaitUntilIdle() const {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.empty() && !busy_; });
}

int32_t CaptureWriter::Written() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

int32_t CaptureWriter::Failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

}  // namespace vantelo::capture
