// Learning the game's table in the background: which captures may feed it, which are kept, the
// learning of the latest captures on its own thread, and the learned picture kept beside the
// program without losing the picture it replaces.
#include "main/capture/table_learner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "artwork/ball_look.h"
#include "picture_files/image_file.h"
#include "platform/fake/fake_desktop.h"
#include "recognition/table_learning.h"
#include "recognition/tests/variant_table.h"

namespace vantelo::capture {
namespace {

constexpr const char* kAppFolder = "C:\\Games\\Vantelo\\";
constexpr const char* kFolder = "C:\\Games\\Vantelo";
constexpr const char* kLearnedFile = "C:\\Games\\Vantelo\\table800.png";

TEST(TableLearner, OnlyTheGamesOwnPixelsWithNothingOfOursOverThemFeedTheLearning) {
  struct Case {
    const char* name;
    CaptureVerdict verdict;
    bool fit;
  };
  // The base case: a copy was made and nothing else is noted. The refused cases below each change
  // a single field of it, so a refusal has one cause.
  CaptureVerdict clean;
  clean.copied = true;
  const auto with = [&](auto change) {
    CaptureVerdict v = clean;
    change(v);
    return v;
  };
  // Stricter than the verdict's Clean: a copy for which a window of ours was hidden can be clean,
  // yet it does not feed the learning.
  const Case cases[] = {
      {"the game's own pixels", clean, true},
      {"no copy", with([](CaptureVerdict& v) { v.copied = false; }), false},
      {"another program's window over the table", with([](CaptureVerdict& v) { v.foreignWindowOver = true; }), false},
      {"our link window hidden for the copy", with([](CaptureVerdict& v) { v.ownWindowsHidden = 1; }), false},
      {"a window of ours over the table", with([](CaptureVerdict& v) { v.ownWindowOver = true; }), false},
      {"our drawing may show", with([](CaptureVerdict& v) { v.ownPixelsMayShow = true; }), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitForLearning(c.verdict), c.fit);
  }
}

class Learner : public ::testing::Test {
 protected:
  Learner() { desktop.AddFolder(kFolder); }

  // A learning that succeeds once it has `needed` captures, and records what it was given.
  TableLearning SucceedsWith(size_t needed) {
    // Under Manual threading the learning runs inside RunPending, on the test's own thread, so
    // given needs no lock; with OwnThread this push could race with the test. An empty result
    // means not yet, and the learner goes on collecting.
    return [this, needed](const core::TableLayout&, const std::vector<std::shared_ptr<const recognition::KeptCapture>>& shots,
                          const std::atomic<bool>&) -> std::optional<core::Image> {
      given.push_back(shots.size());
      if (shots.size() < needed) return std::nullopt;
      return core::Image(layout.LayoutWidth, layout.LayoutHeight, 0x336699);
    };
  }
  core::Image Shot(uint32_t colour) const { return core::Image(layout.LayoutWidth, layout.LayoutHeight, colour); }
  // A learning that succeeds with its first capture, kept into `system`'s folder.
  std::optional<LearnedResult> LearnOnce(platform::System& system) {
    // The learner lives only for this call. A picture is added, learned on the spot by RunPending
    // and handed out by TakeLearned; an empty answer means that one of the three gave nothing.
    TableLearner learner(system, kAppFolder, layout, TableLearner::Threading::Manual, SucceedsWith(1));
    if (!learner.Add(Shot(1)) || !learner.RunPending()) return std::nullopt;
    return learner.TakeLearned();
  }

  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork network{loop};
  platform::fake::FakeDesktop desktop{loop, network};
  const core::TableLayout layout = core::Layout800(21.8);
  std::vector<size_t> given;  ///< the number of captures of each learning
};

TEST_F(Learner, KeepsTheLatestCapturesOnceEachAndLearnsTheNewestSnapshot) {
  TableLearner learner(desktop, kAppFolder, layout, TableLearner::Threading::Manual, SucceedsWith(1000));
  EXPECT_TRUE(learner.Add(Shot(1)));
  EXPECT_FALSE(learner.Add(Shot(1))) << "the same position again";
  core::Image nearly = Shot(1);
  // The limit is inclusive. With kFewestChangedPixels - 1 pixels changed against the kept picture
  // it is still the same position; the line after the check changes one more, at index
  // kFewestChangedPixels - 1, and the picture is taken.
  for (int i = 0; i < static_cast<int>(kFewestChangedPixels) - 1; ++i) nearly.pixels[static_cast<size_t>(i)] = 2;
  EXPECT_FALSE(learner.Add(nearly)) << "a few pixels changed are the same position";
  nearly.pixels[kFewestChangedPixels - 1] = 2;
  EXPECT_TRUE(learner.Add(nearly));
  EXPECT_FALSE(learner.Add(core::Image(1024, 559, 3))) << "another layout";
  EXPECT_TRUE(learner.Add(Shot(4)));
  EXPECT_EQ(learner.Kept(), 3u);

  ASSERT_TRUE(learner.RunPending());
  // Three pictures were kept before the first run, but they do not queue up three runs: the first
  // took them together and nothing is pending.
  EXPECT_FALSE(learner.RunPending()) << "captures that came meanwhile make one snapshot";
  EXPECT_EQ(given, std::vector<size_t>{3});

  // Colours from 10 on differ from the three already kept, so none is refused as a repeat. With
  // kMaxLearningCaptures new ones, the three earlier must go to hold the limit.
  for (uint32_t c = 10; c < 10 + kMaxLearningCaptures; ++c) ASSERT_TRUE(learner.Add(Shot(c)));
  EXPECT_EQ(learner.Kept(), kMaxLearningCaptures) << "the oldest go";
  ASSERT_TRUE(learner.RunPending());
  EXPECT_EQ(given.back(), kMaxLearningCaptures);
  EXPECT_FALSE(learner.TakeLearned());
  EXPECT_EQ(learner.Learnings(), 2);
}

TEST_F(Learner, ASuccessIsKeptBesideTheProgramHandedOutOnceAndEndsTheLearning) {
  TableLearner learner(desktop, kAppFolder, layout, TableLearner::Threading::Manual, SucceedsWith(3));
  // A learning that gives nothing does not use up its captures: these two are still kept when the
  // third comes, so the next run gets three.
  for (uint32_t c = 1; c <= 2; ++c) ASSERT_TRUE(learner.Add(Shot(c)));
  ASSERT_TRUE(learner.RunPending());
  EXPECT_FALSE(learner.TakeLearned()) << "two captures do not do it";
  EXPECT_FALSE(desktop.FileExists(kLearnedFile));

  ASSERT_TRUE(learner.Add(Shot(3)));
  ASSERT_TRUE(learner.RunPending());
  std::optional<LearnedResult> learned = learner.TakeLearned();
  ASSERT_TRUE(learned);
  EXPECT_EQ(learned->captures, 3u);
  EXPECT_EQ(learned->table.pixels, Shot(0x336699).pixels);
  EXPECT_TRUE(learned->kept);
  EXPECT_EQ(learned->file, kLearnedFile);
  EXPECT_TRUE(learned->movedAside.empty());
  EXPECT_EQ(desktop.FileBytes(kLearnedFile), picture_files::PngBytes(learned->table));
  EXPECT_EQ(desktop.FilesIn(kFolder), std::vector<std::string>{"table800.png"}) << "nothing half-written left";

  EXPECT_FALSE(learner.TakeLearned()) << "handed out once";
  EXPECT_TRUE(learner.Succeeded());
  EXPECT_EQ(learner.Kept(), 0u) << "the captures are freed";
  EXPECT_FALSE(learner.Add(Shot(4))) << "nothing more is learned";
  EXPECT_FALSE(learner.RunPending());
}

TEST_F(Learner, PicturesItReplacesAreKeptUnderAnotherName) {
  // The few bytes are marks and not real pictures: they tell afterwards which file went where. {3}
  // goes from table800.png to table800-old.png, over {5}, and {1, 2} from table800.bmp to
  // table800-old.bmp. The picture of the other layout stays.
  desktop.AddFile(std::string(kFolder) + "\\table800.bmp", {1, 2});
  desktop.AddFile(kLearnedFile, {3});
  desktop.AddFile(std::string(kFolder) + "\\table800-old.png", {5});
  desktop.AddFile(std::string(kFolder) + "\\table1024.png", {4});
  const std::optional<LearnedResult> learned = LearnOnce(desktop);
  ASSERT_TRUE(learned);
  EXPECT_TRUE(learned->kept);
  EXPECT_EQ(learned->movedAside, (std::vector<std::string>{"C:\\Games\\Vantelo\\table800-old.png",
                                                            "C:\\Games\\Vantelo\\table800-old.bmp"}));
  EXPECT_EQ(desktop.FileBytes(std::string(kFolder) + "\\table800-old.bmp"), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(desktop.FileBytes(std::string(kFolder) + "\\table800-old.png"), std::vector<uint8_t>{3})
      << "the one set aside before gives way";
  EXPECT_FALSE(desktop.FileExists(std::string(kFolder) + "\\table800.bmp")) << "it would be taken first";
  EXPECT_EQ(desktop.FileBytes(kLearnedFile), picture_files::PngBytes(learned->table));
  EXPECT_EQ(desktop.FileBytes(std::string(kFolder) + "\\table1024.png"), std::vector<uint8_t>{4}) << "another layout's";
  std::vector<std::string> names = desktop.FilesIn(kFolder);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"table1024.png", "table800-old.bmp", "table800-old.png", "table800.png"}))
      << "nothing parked or half-written left";
}

// A folder in the way of one of the renames (the player's own, or left by a tool) stops the
// keeping before it changes anything, or has what was renamed moved back: the pictures beside
// the program stay as they were, the one the player uses included, and the learned table serves
// this run only.
TEST_F(Learner, AFolderInTheWayOfAnyRenameLeavesEveryPictureWhereItWas) {
  const std::string bmp = std::string(kFolder) + "\\table800.bmp";
  const std::string oldPng = std::string(kFolder) + "\\table800-old.png";
  struct Case {
    const char* name;
    std::vector<std::string> files;  ///< beside the program, each with bytes of its own
    const char* folder;              ///< the name a folder takes
  };
  // Each case blocks another step. In the first two a folder stands where the new picture or the
  // old .png has to go. In the third the .png has been renamed when the .bmp fails, so it must be
  // moved back and the earlier table800-old.png must be restored too. In the fourth the parking
  // itself is blocked.
  const Case cases[] = {
      {"table800.png a folder while table800.bmp is there", {bmp}, "table800.png"},
      {"table800-old.png a folder", {bmp, kLearnedFile}, "table800-old.png"},
      {"table800-old.bmp a folder, after the .png went aside", {bmp, kLearnedFile, oldPng}, "table800-old.bmp"},
      {"the parking place of an earlier table800-old.png a folder", {bmp, kLearnedFile, oldPng},
       "table800-old.png.prev"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::EventLoop caseLoop;
    platform::fake::FakeNetwork caseNetwork{caseLoop};
    platform::fake::FakeDesktop desk{caseLoop, caseNetwork};
    desk.AddFolder(kFolder);
    desk.AddFolder(std::string(kFolder) + "\\" + c.folder);
    std::map<std::string, std::vector<uint8_t>> before;
    for (const std::string& f : c.files) {
      // The first byte grows with the number of files noted so far, so no two files of a case hold
      // the same bytes and a swap would show.
      before[f] = {static_cast<uint8_t>(before.size() + 1), 7};
      desk.AddFile(f, before[f]);
    }
    const std::optional<LearnedResult> learned = LearnOnce(desk);
    ASSERT_TRUE(learned);
    EXPECT_FALSE(learned->kept);
    EXPECT_TRUE(learned->movedAside.empty());
    EXPECT_EQ(learned->table.pixels, Shot(0x336699).pixels) << "the table serves this run";
    for (const auto& [file, bytes] : before) EXPECT_EQ(desk.FileBytes(file), bytes) << file;
    // FilesIn does not count the folder in the way, so the number must be that of the files put
    // there; a parked or half-written file would raise it.
    EXPECT_EQ(desk.FilesIn(kFolder).size(), before.size()) << "nothing added";
  }
}

TEST_F(Learner, AFolderThatCannotBeWrittenStillGivesTheTable) {
  desktop.AddFile(kLearnedFile, {3});
  // With writes refused the new picture cannot reach the folder, so the earlier one must still
  // stand under its own name at the end. The table is handed out all the same, with kept false.
  desktop.FailFileWrites(true);
  const std::optional<LearnedResult> learned = LearnOnce(desktop);
  ASSERT_TRUE(learned);
  EXPECT_FALSE(learned->kept);
  EXPECT_EQ(learned->table.pixels, Shot(0x336699).pixels);
  EXPECT_EQ(desktop.FileBytes(kLearnedFile), std::vector<uint8_t>{3}) << "the earlier picture is untouched";
}

TEST_F(Learner, LeavingStopsALearningInProgress) {
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false, sawStop = false;
  {
    TableLearner learner(desktop, kAppFolder, layout, TableLearner::Threading::OwnThread,
                         [&](const core::TableLayout&, const std::vector<std::shared_ptr<const recognition::KeptCapture>>&,
                             const std::atomic<bool>& stop) -> std::optional<core::Image> {
                           {
                             std::lock_guard<std::mutex> lock(mutex);
                             started = true;
                           }
                           changed.notify_all();
                           // A limit on the wait, so that a stop that does not come fails the test
                           // at sawStop and does not hang it.
                           const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                           while (!stop && std::chrono::steady_clock::now() < end) std::this_thread::yield();
                           sawStop = stop;
                           // A stopped learning ends by throwing, as LearnFromCaptures does below.
                           // The learner has to catch it: an exception that leaves a thread's
                           // function ends the program.
                           throw std::runtime_error("stopped");
                         });
    ASSERT_TRUE(learner.Add(Shot(1)));
    std::unique_lock<std::mutex> lock(mutex);
    // The learner must not be destroyed before the learning has begun, or it might end without
    // calling the function and sawStop would stay false.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return started; }));
  }
  EXPECT_TRUE(sawStop) << "the learning was told to stop, not waited for";
  EXPECT_FALSE(desktop.FileExists(kLearnedFile));

  const auto one = std::make_shared<const core::Image>(Shot(1));
  // Three pointers to the same capture are enough, since the stop is already set and the call must
  // throw before it gives a result.
  const std::vector<std::shared_ptr<const recognition::KeptCapture>> shots(3, std::make_shared<const recognition::KeptCapture>(one, *one));
  const std::atomic<bool> stopped = true;
  EXPECT_THROW(recognition::LearnFromCaptures(layout, shots, stopped), std::runtime_error);
}

// The real learning on captures as a frame gives them, on a table the programs never draw: the
// rack in the first two, each colour on its spot but in two captures. Nothing is given while an
// area is unknown; the capture in which the last colour leaves its spot the second time completes
// it, on the learner's own thread.
// On a shaded cloth with our balls, and on a felt with a grain of 25 levels with soft balls that
// cast shadows.
TEST(LearnFromCaptures, GivesTheTableOnceTheClothShowedEverywhereTwice) {
  for (const bool grain : {false, true}) {
    for (const bool large : {false, true}) {
      SCOPED_TRACE(testing::Message() << (large ? "1024" : "800") << (grain ? ", felt with grain, soft shadowed balls" : ""));
      const core::TableLayout layout = large ? core::Layout1024(27.9) : core::Layout800(21.8);
      // truth is the empty table, known here to the last pixel but not handed to the learner,
      // which gets only pictures with balls on it.
      const core::Image truth = grain ? artwork::WithGrain(recognition::scenes::ShadedTable(layout, 1, 0), 25) : recognition::scenes::ShadedTable(layout, 1);
      // Without grain SceneOn draws the balls; with grain they are drawn in the shadow look onto a
      // copy, so truth itself stays empty for the comparison at the end.
      const auto shot = [&](const std::vector<artwork::SceneBall>& balls) {
        if (!grain) return recognition::scenes::SceneOn(truth, layout, balls);
        core::Image picture = truth;
        artwork::DrawLookBalls(picture, layout, balls, *artwork::BallLookFromName("shadow"));
        return picture;
      };
      std::mt19937 random(7);
      // One pair for each colour: the two captures in which it is off its spot. Every number from
      // 2 to 7 occurs in two pairs, so two colours are away at a time, and the cloth under the
      // last two spots has been seen twice only when capture 7 is in.
      const std::vector<std::vector<int>> leaves = {{2, 5}, {3, 6}, {4, 7}, {5, 2}, {6, 3}, {7, 4}};
      const auto frames = recognition::scenes::FrameOfPlay(random, layout, 8, leaves);
      platform::fake::EventLoop loop;
      platform::fake::FakeNetwork network{loop};
      platform::fake::FakeDesktop desktop{loop, network};
      desktop.AddFolder(kFolder);
      TableLearner learner(desktop, kAppFolder, layout);
      for (size_t i = 0; i < frames.size(); ++i) {
        // The break-off shows twice, the second time as a repeat.
        EXPECT_EQ(learner.Add(shot(frames[i])), i != 1) << "capture " << i;
        // Each capture that is taken gets a learning of its own before the next is added. Without
        // the wait several could fall into one snapshot, and the check that nothing is given yet
        // would depend on timing.
        ASSERT_TRUE(learner.WaitUntilIdle(std::chrono::minutes(2)));
        if (i + 1 < frames.size()) {
          EXPECT_FALSE(learner.Succeeded()) << "after capture " << i;
        }
      }
      const std::optional<LearnedResult> learned = learner.TakeLearned();
      ASSERT_TRUE(learned);
      // The refused repeat is not counted: eight frames would give seven captures.
      EXPECT_EQ(learned->captures, frames.size() - 1);
      int64_t wrong = 0;
      for (size_t p = 0; p < truth.pixels.size(); ++p) wrong += learned->table.pixels[p] != truth.pixels[p] ? 1 : 0;
      EXPECT_EQ(wrong, 0) << "pixels that differ from the game's table";
    }
  }
}

}  // namespace
}  // namespace vantelo::capture
