// The folder of saved captures: names, which captures make room, writing through the system port
// on the fake file system, and the writer's own thread.
#include "main/capture/capture_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "main/capture/capture_writer.h"
#include "picture_files/image_file.h"
#include "platform/fake/fake_desktop.h"

namespace vantelo::capture {
namespace {

constexpr const char* kAppFolder = "C:\\Games\\Vantelo\\";
constexpr const char* kFolder = "C:\\Games\\Vantelo\\captures";

TEST(CaptureArchive, NamesTellLayoutAndLocalTime) {
  struct Case {
    const char* name;
    core::TableLayout layout;
    platform::LocalTime time;
    const char* want;
  };
  const Case cases[] = {
      {"800", core::Layout800(21.8), {2026, 12, 14, 21, 15, 30, 123}, "capture800-20261214-211530-123.png"},
      {"1024, small numbers keep their zeros", core::Layout1024(27.9), {2027, 1, 2, 3, 4, 5, 6},
       "capture1024-20270102-030405-006.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CaptureFileName(c.layout, c.time), c.want);
  }
  // The separator follows the program folder: one that ends in a backslash gets "captures\", one
  // that ends in a slash gets "captures/".
  EXPECT_EQ(CaptureFilePath(kAppFolder, "a.png"), "C:\\Games\\Vantelo\\captures\\a.png");
  EXPECT_EQ(CaptureFilePath("/opt/vantelo/", "a.png"), "/opt/vantelo/captures/a.png");
}

TEST(CaptureArchive, TheOldestCapturesMakeRoomAndOtherFilesStay) {
  struct Case {
    const char* name;
    std::vector<std::string> names;
    size_t keep;
    std::vector<std::string> want;
  };
  // The four names run from oldest to newest by the stamp inside them. As plain text b would come
  // first, since "capture1024" sorts before "capture800", so an order taken from the whole name
  // would remove the wrong file.
  const std::string a = "capture800-20261214-090000-000.png";
  const std::string b = "capture1024-20261214-100000-000.png";
  const std::string c = "capture800-20261214-100000-001.png";
  const std::string d = "capture800-20261215-000000-000.png";
  // keep counts the capture about to be written, so keep minus one may stay. Four names with keep
  // 2 leave one, so a, b and c go; three names with keep 3 leave two, so only a goes. A name
  // counts only with a known width, a complete stamp, the lower-case prefix and nothing after
  // .png.
  const Case cases[] = {
      {"room left", {d, a}, 3, {}},
      {"full: the oldest goes", {c, a, b}, 3, {a}},
      {"over full: oldest first, by time across layouts", {d, c, b, a}, 2, {a, b, c}},
      {"other files are not counted or named",
       {"notes.txt", a, "capture800-x.png", "capture800-20261214-090000-000.png.bak", "capture900-20261214-080000-000.png",
        "Capture800-20261214-080000-000.png", b},
       2,
       {a}},
      {"no room at all", {a}, 0, {a}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(CapturesToRemove(k.names, k.keep), k.want);
  }
}

class SavedCaptures : public testing::Test {
 protected:
  static core::Image Capture(uint32_t fill) {
    core::Image picture(800, 436, fill);
    picture.At(3, 4) = 0x123456;
    return picture;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names = desktop.FilesIn(kFolder);
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork network{loop};
  platform::fake::FakeDesktop desktop{loop, network};
  const core::TableLayout layout = core::Layout800(21.8);
};

TEST_F(SavedCaptures, TheFolderIsMadeAndTheCaptureWrittenAsPng) {
  const core::Image capture = Capture(0x204060);
  ASSERT_TRUE(SaveCapture(desktop, kAppFolder, capture, layout, {2026, 12, 14, 21, 15, 30, 123}));
  EXPECT_EQ(Names(), std::vector<std::string>{"capture800-20261214-211530-123.png"});
  const auto bytes = desktop.FileBytes(std::string(kFolder) + "\\capture800-20261214-211530-123.png");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, picture_files::PngBytes(capture));
  ASSERT_GT(bytes->size(), 8u);
  EXPECT_EQ((*bytes)[1], 'P');
}

TEST_F(SavedCaptures, AFullFolderLosesItsOldestCaptureOnly) {
  desktop.AddFolder(kFolder);
  desktop.AddFile(std::string(kFolder) + "\\readme.txt");
  for (int i = 0; i < static_cast<int>(kMaxSavedCaptures); ++i) {
    char name[64];
    // The index becomes minutes and seconds after ten o'clock: 0 gives 100000, 1 gives 100001 and
    // 61 would give 100101. The names thus rise in time while the widths alternate, and the
    // capture saved at 21:00 is the newest.
    std::snprintf(name, sizeof name, "\\capture%s-20261214-10%02d%02d-000.png", i % 2 ? "1024" : "800", i / 60, i % 60);
    desktop.AddFile(kFolder + std::string(name));
  }
  ASSERT_TRUE(SaveCapture(desktop, kAppFolder, Capture(1), layout, {2026, 12, 14, 21, 0, 0, 0}));
  const std::vector<std::string> names = Names();
  EXPECT_EQ(names.size(), kMaxSavedCaptures + 1);  // the captures and the readme
  EXPECT_EQ(std::count(names.begin(), names.end(), "capture800-20261214-100000-000.png"), 0) << "the oldest went";
  EXPECT_EQ(std::count(names.begin(), names.end(), "capture1024-20261214-100001-000.png"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "capture800-20261214-210000-000.png"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "readme.txt"), 1);
}

TEST_F(SavedCaptures, AFailingDiskIsNoError) {
  desktop.FailFileWrites(true);
  EXPECT_FALSE(SaveCapture(desktop, kAppFolder, Capture(1), layout, {2026, 12, 14, 21, 0, 0, 0}));
  desktop.FailFileWrites(false);
  desktop.AddFolder(kFolder);
  desktop.FailFileWrites(true);
  EXPECT_FALSE(SaveCapture(desktop, kAppFolder, Capture(1), layout, {2026, 12, 14, 21, 0, 0, 0}));
  EXPECT_TRUE(Names().empty());
}

// The program ended in the middle of a write: half the file reached the disk and the write never
// returned. That file never bears a capture's name, and the next capture clears it away.
class DiskThatStopsHalfway : public platform::fake::FakeDesktop {
 public:
  using FakeDesktop::FakeDesktop;
  bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) override {
    if (!stopHalfway) return FakeDesktop::WriteWholeFile(path, bytes);
    // Half the bytes, rounded down, do land on the fake disk under the path SaveCapture chose, and
    // the caller is told of a failure whatever the base call returned.
    FakeDesktop::WriteWholeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    return false;
  }
  bool stopHalfway = true;
};

TEST_F(SavedCaptures, AWriteCutShortNeverBearsACapturesName) {
  DiskThatStopsHalfway disk{loop, network};
  EXPECT_FALSE(SaveCapture(disk, kAppFolder, Capture(1), layout, {2026, 12, 14, 21, 0, 0, 1}));
  // With keep 1 a single capture name would already be listed for removal, so an empty answer
  // proves that no file in the folder has such a name.
  EXPECT_TRUE(CapturesToRemove(disk.FilesIn(kFolder), 1).empty()) << "no file is named as a capture";
  disk.stopHalfway = false;
  // The same disk is used again, so the half file is still there when this save starts; the later
  // millisecond gives the new capture a name of its own.
  ASSERT_TRUE(SaveCapture(disk, kAppFolder, Capture(2), layout, {2026, 12, 14, 21, 0, 0, 2}));
  EXPECT_EQ(disk.FilesIn(kFolder), std::vector<std::string>{"capture800-20261214-210000-002.png"})
      << "what the cut write left is gone";
  EXPECT_EQ(disk.FileBytes(std::string(kFolder) + "\\capture800-20261214-210000-002.png"), picture_files::PngBytes(Capture(2)));
}

// Holds every write until the test opens the gate, so that captures pile up behind it.
class GatedDisk : public platform::fake::FakeDesktop {
 public:
  using FakeDesktop::FakeDesktop;
  bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) override {
    // The lock guards arrived_ and open_. The test and the writing thread both wait on changed_,
    // each for its own condition, hence notify_all and a predicate in both waits.
    std::unique_lock<std::mutex> lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    // Released before the real write, so the test can go on calling WaitForWrites and Open
    // meanwhile. Once open, the gate stays open and later writes pass straight through.
    lock.unlock();
    return FakeDesktop::WriteWholeFile(path, bytes);
  }
  void WaitForWrites(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return arrived_ >= n; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};

TEST_F(SavedCaptures, TheWriterQueuesAFewAndDropsTheRest) {
  // Declared before the writer and so destroyed after it: the writer's thread may use the disk
  // until the writer is gone.
  GatedDisk disk{loop, network};
  CaptureWriter writer(disk);
  writer.Submit(Capture(1), layout, {2026, 12, 14, 21, 0, 0, 1}, kAppFolder);
  // Without this wait the first capture might still sit in the queue, and how many of the next
  // three find room would depend on timing.
  disk.WaitForWrites(1);  // the first is being written; the next two wait, the last is dropped
  for (int32_t ms = 2; ms <= 4; ++ms) writer.Submit(Capture(1), layout, {2026, 12, 14, 21, 0, 0, ms}, kAppFolder);
  // Read while the gate is shut: a dropped capture counts as failed at once, not when the queue is
  // worked off.
  EXPECT_EQ(writer.Failed(), 1);
  // Must come before WaitUntilIdle, which would otherwise wait without end for the held write.
  disk.Open();
  writer.WaitUntilIdle();
  EXPECT_EQ(writer.Written(), 3);
  std::vector<std::string> names = disk.FilesIn(kFolder);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"capture800-20261214-210000-001.png", "capture800-20261214-210000-002.png",
                                             "capture800-20261214-210000-003.png"}));
}

TEST_F(SavedCaptures, TheWriterFinishesItsQueueBeforeItEnds) {
  {
    // The inner block ends the writer with no WaitUntilIdle, so the destructor itself has to see
    // both captures written before Names is read.
    CaptureWriter writer(desktop);
    writer.Submit(Capture(1), layout, {2026, 12, 14, 21, 0, 0, 1}, kAppFolder);
    writer.Submit(Capture(2), layout, {2026, 12, 14, 21, 0, 0, 2}, kAppFolder);
  }
  EXPECT_EQ(Names().size(), 2u);
}

}  // namespace
}  // namespace vantelo::capture
