#include <string>

#include "platform/tests/contract_fixture.h"

namespace platform::contract {
namespace {

VANTELO_CONTRACT_SUITE(SystemContract);

TEST_P(SystemContract, FilesFoldersAndClock) {
  System& s = env->ports().system;
  const std::string path = env->MakeFile("help.htm");
  EXPECT_TRUE(s.FileExists(path));
  EXPECT_FALSE(s.FileExists(path + ".missing"));
  EXPECT_FALSE(s.FileExists(path.substr(0, path.find_last_of("\\/")))) << "a folder is no file";

  const std::string folder = s.ProcessFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(folder.back() != '\\' || folder.size() == 3) << folder;
  EXPECT_FALSE(s.CurrentDirectory().empty());

  const int32_t start = s.Milliseconds();
  env->PumpUntil([] { return false; }, 60);
  const int32_t elapsed = s.Milliseconds() - start;
  EXPECT_GE(elapsed, 50);
  EXPECT_LT(elapsed, 5000);
}

}  // namespace
}  // namespace platform::contract
