#include "main/shell/notice_queue.h"

#include <gtest/gtest.h>

namespace vantelo::shell {
namespace {

using state::NoticeLevel;

// Each cause once per run; what waits comes out as one balloon, line by line in the order told,
// as a warning when any of it is one; a balloon that did not come out keeps its notices.
TEST(NoticeQueue, TellsEachCauseOnceAndJoinsWhatWaits) {
  NoticeQueue q;
  EXPECT_FALSE(q.Waiting());
  EXPECT_TRUE(q.Add("table800", "table", NoticeLevel::Warning));
  EXPECT_TRUE(q.Add("RemoteIP", "address", NoticeLevel::Information));
  EXPECT_FALSE(q.Add("RemoteIP", "address again", NoticeLevel::Information)) << "a cause already told";
  ASSERT_TRUE(q.Waiting());
  EXPECT_EQ(q.Waiting()->text, "table\naddress");
  EXPECT_EQ(q.Waiting()->level, NoticeLevel::Warning);
  EXPECT_EQ(q.Pending(), 2u) << "kept until shown";
  q.Shown();
  EXPECT_FALSE(q.Waiting());

  EXPECT_TRUE(q.Add("learning", "learning", NoticeLevel::Information));
  EXPECT_FALSE(q.Add("table800", "table", NoticeLevel::Warning)) << "told once per run, shown or not";
  EXPECT_EQ(q.Waiting()->text, "learning");
  EXPECT_EQ(q.Waiting()->level, NoticeLevel::Information);
  EXPECT_EQ(q.Pending(), 1u);
}

}  // namespace
}  // namespace vantelo::shell
