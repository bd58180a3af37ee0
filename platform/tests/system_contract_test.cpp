#include <algorithm>
#include <string>
#include <vector>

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
  const int64_t utcStart = s.UtcMicroseconds();
  env->PumpUntil([] { return false; }, 60);
  const int32_t elapsed = s.Milliseconds() - start;
  EXPECT_GE(elapsed, 50);
  EXPECT_LT(elapsed, 5000);
  // The system clock: past 2024-01-01 (1 704 067 200 s), and moving with the millisecond clock
  // (the system clock's steps may be 16 ms).
  EXPECT_GT(utcStart, 1'704'067'200'000'000);
  const int64_t utcElapsed = s.UtcMicroseconds() - utcStart;
  EXPECT_GE(utcElapsed, 50'000 - 16'000);
  EXPECT_LT(utcElapsed, 5'000'000);
}

TEST_P(SystemContract, FoldersAndWholeFiles) {
  System& s = env->ports().system;
  const std::string anchor = env->MakeFile("anchor.txt");
  const std::string folder = anchor.substr(0, anchor.find_last_of("\\/")) + "\\captures";
  EXPECT_TRUE(s.CreateFolder(folder));
  EXPECT_TRUE(s.CreateFolder(folder)) << "an existing folder is fine";
  EXPECT_TRUE(s.FilesIn(folder).empty());
  EXPECT_TRUE(s.FilesIn(folder + "\\missing").empty());

  EXPECT_TRUE(s.WriteWholeFile(folder + "\\a.png", {1, 2, 3}));
  EXPECT_TRUE(s.WriteWholeFile(folder + "\\a.png", {4})) << "replaces the file";
  EXPECT_TRUE(s.WriteWholeFile(folder + "\\b.png", {}));
  EXPECT_TRUE(s.CreateFolder(folder + "\\sub"));
  EXPECT_FALSE(s.WriteWholeFile(folder + "\\missing\\c.png", {1})) << "no folder, no file";
  std::vector<std::string> names = s.FilesIn(folder);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.png"})) << "files only, without their folder";
  EXPECT_TRUE(s.FileExists(folder + "\\a.png"));

  EXPECT_TRUE(s.RemoveFile(folder + "\\a.png"));
  EXPECT_FALSE(s.FileExists(folder + "\\a.png"));
  EXPECT_TRUE(s.RemoveFile(folder + "\\a.png")) << "a file that is gone stays gone";
  EXPECT_EQ(s.FilesIn(folder), std::vector<std::string>{"b.png"});

  ASSERT_TRUE(s.WriteWholeFile(folder + "\\c.png", {7}));
  EXPECT_TRUE(s.RenameFile(folder + "\\c.png", folder + "\\b.png")) << "replaces the file of that name";
  EXPECT_FALSE(s.FileExists(folder + "\\c.png"));
  EXPECT_TRUE(s.RenameFile(folder + "\\b.png", folder + "\\d.png"));
  EXPECT_FALSE(s.RenameFile(folder + "\\b.png", folder + "\\e.png")) << "a file that is gone cannot be renamed";
  EXPECT_FALSE(s.FileExists(folder + "\\e.png"));
  EXPECT_EQ(s.FilesIn(folder), std::vector<std::string>{"d.png"});

  // A folder in the way of a file: nothing is written, renamed or removed, and both stay.
  EXPECT_FALSE(s.RenameFile(folder + "\\d.png", folder + "\\sub")) << "a folder is not replaced";
  EXPECT_FALSE(s.WriteWholeFile(folder + "\\sub", {1}));
  EXPECT_FALSE(s.RemoveFile(folder + "\\sub"));
  EXPECT_TRUE(s.CreateFolder(folder + "\\sub")) << "still a folder";
  EXPECT_EQ(s.FilesIn(folder), std::vector<std::string>{"d.png"});

  const LocalTime t = s.Now();
  EXPECT_GE(t.year, 2024);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31) << t.month << "-" << t.day;
  EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 61);
  EXPECT_TRUE(t.millisecond >= 0 && t.millisecond < 1000);
}

}  // namespace
}  // namespace platform::contract
