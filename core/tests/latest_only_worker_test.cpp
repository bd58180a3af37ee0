#include "core/latest_only_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace core {
namespace {

// Generous: it only bounds a wait that a failure would make endless.
constexpr std::chrono::milliseconds kFailureBound{60'000};

// Jobs that come before the worker gets to them leave only the last; one that throws is lost and
// the next is done; a job discarded is never done.
TEST(LatestOnlyWorker, DoesOnlyTheLatestJobAndGoesOnAfterOneThatThrows) {
  std::vector<int> done;
  LatestOnlyWorker<int> worker(WorkerThreading::Manual, [&](const int& job, const std::atomic<bool>&) {
    if (job < 0) throw std::runtime_error("lost");
    done.push_back(job);
  });
  EXPECT_FALSE(worker.RunPending()) << "nothing posted";
  ASSERT_TRUE(worker.Post(std::make_unique<int>(1)));
  ASSERT_TRUE(worker.Post(std::make_unique<int>(2)));
  EXPECT_TRUE(worker.RunPending());
  EXPECT_FALSE(worker.RunPending());
  EXPECT_EQ(done, std::vector<int>{2});

  worker.Post(std::make_unique<int>(-1));
  EXPECT_TRUE(worker.RunPending()) << "the job that throws is taken out of the slot";
  worker.Post(std::make_unique<int>(3));
  worker.Discard();
  EXPECT_FALSE(worker.RunPending());
  worker.Post(std::make_unique<int>(4));
  EXPECT_TRUE(worker.RunPending());
  EXPECT_EQ(done, (std::vector<int>{2, 4}));
  EXPECT_TRUE(worker.WaitUntilIdle(kFailureBound));
}

// On its own thread: the destructor tells the job in progress to stop and waits for it, however
// long it would have run.
TEST(LatestOnlyWorker, LeavingStopsTheJobInProgressAndJoinsIt) {
  std::atomic<bool> started = false, sawStop = false;
  {
    LatestOnlyWorker<int> worker(WorkerThreading::OwnThread, [&](const int&, const std::atomic<bool>& stopping) {
      started = true;
      const auto end = std::chrono::steady_clock::now() + kFailureBound;
      while (!stopping && std::chrono::steady_clock::now() < end) std::this_thread::yield();
      sawStop = stopping.load();
    });
    ASSERT_TRUE(worker.Post(std::make_unique<int>(1)));
    const auto end = std::chrono::steady_clock::now() + kFailureBound;
    while (!started && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    ASSERT_TRUE(started);
    EXPECT_FALSE(worker.WaitUntilIdle(std::chrono::milliseconds(1))) << "busy";
  }
  EXPECT_TRUE(sawStop);
}

}  // namespace
}  // namespace core
