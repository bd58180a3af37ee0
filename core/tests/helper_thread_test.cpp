#include "core/helper_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace core {
namespace {

// Job after job on the one thread, each one's writes seen by the owner once it has waited, and
// the owner's own part done meanwhile.
TEST(HelperThread, RunsEachJobOnItsThreadWhileTheOwnerWorks) {
  HelperThread helper;
  std::vector<std::thread::id> ran;
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    std::vector<int> written(1000, 0);
    std::thread::id id;
    ASSERT_TRUE(helper.Start([&] {
      id = std::this_thread::get_id();
      for (int& w : written) w = round;
    }));
    long owned = 0;
    for (int k = 0; k < 1000; ++k) owned += k;
    helper.Wait();
    EXPECT_EQ(owned, 499500);
    for (int w : written) ASSERT_EQ(w, round);
    ran.push_back(id);
  }
  EXPECT_NE(ran.front(), std::this_thread::get_id());
  for (const std::thread::id& id : ran) EXPECT_EQ(id, ran.front()) << "one thread for every job";
}

// What a job throws comes out of the owner's wait, once, and the thread takes the next job.
TEST(HelperThread, HandsWhatAJobThrewToTheOwner) {
  HelperThread helper;
  ASSERT_TRUE(helper.Start([] { throw std::runtime_error("no room"); }));
  EXPECT_THROW(helper.Wait(), std::runtime_error);
  bool ran = false;
  ASSERT_TRUE(helper.Start([&] { ran = true; }));
  EXPECT_NO_THROW(helper.Wait());
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace core
