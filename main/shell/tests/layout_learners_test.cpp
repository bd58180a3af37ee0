// The learning of the game's tables on its own: captures as play gives them on a table of the
// game's own (the rack first, the colours on their spots in most), judged from the balls the
// scan found; the notices; the learned picture beside the program and in use at once; and the
// captures that must never go into the learning.
#include "main/shell/layout_learners.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "artwork/table_artwork.h"
#include "main/shell/tests/tray_fixture.h"
#include "picture_files/image_file.h"
#include "platform/fake/fake_desktop.h"
#include "recognition/ball_recognition.h"
#include "recognition/tests/variant_table.h"

namespace vantelo::shell::testing {
namespace {

using artwork::SceneBall;

constexpr const char* kAppFolder = "C:\\Games\\Vantelo\\";
constexpr const char* kLearnedFile = "C:\\Games\\Vantelo\\table800.png";
// Each colour leaves its spot in two of the captures 2 to 7; the last of them, capture 7, is the
// second time away for the brown and the black.
const std::vector<std::vector<int>> kLeaves = {{2, 5}, {3, 6}, {4, 7}, {5, 2}, {6, 3}, {7, 4}};
constexpr size_t kDecisive = 7;

capture::CaptureVerdict CleanVerdict() {
  capture::CaptureVerdict v;
  v.copied = true;
  return v;
}

class LayoutLearnersTest : public ::testing::Test {
 protected:
  LayoutLearnersTest() : truth(recognition::scenes::ShadedTable(layout, 1)) {
    desk.SetProcessFolder(kFolder);
    desk.AddFolder(kFolder);
    state.emptyTables = artwork::DrawTables();
    state.layout = layout;
    std::mt19937 random(5);
    frames = recognition::scenes::FrameOfPlay(random, layout, static_cast<int>(kDecisive) + 2, kLeaves);
  }

  /// A capture of the game showing `balls`, scanned as the aim scans it, handed on with
  /// `verdict`; then the learning of what it kept and a tick of TimerLearn.
  void Offer(const std::vector<SceneBall>& balls, const capture::CaptureVerdict& verdict = CleanVerdict()) {
    state.PicDeskCap = recognition::scenes::SceneOn(truth, layout, balls);
    core::BallTable found;
    recognition::ScanTable(recognition::ScanInput{state.PicDeskCap, state.emptyTables.Of(layout), layout}, found);
    learners.FromCapture(verdict, found, kAppFolder);
    if (capture::TableLearner* learner = learners.Learner(false)) learner->RunPending();
    loop.RunFor(kLearnIntervalMs);
  }
  size_t Kept() { return learners.Learner(false) ? learners.Learner(false)->Kept() : 0; }

  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork net{loop};
  platform::fake::FakeDesktop desk{loop, net};
  state::ProgramState state{desk.ports()};
  RecordingNotices notices;
  LayoutLearners learners{desk.ports(), state, notices, capture::TableLearner::Threading::Manual};
  const core::TableLayout layout = core::Layout800(21.8);
  const core::Image truth;
  std::vector<std::vector<SceneBall>> frames;
};

std::string Told(const char* cause, const std::string& text) { return std::string(cause) + ": " + text; }

TEST_F(LayoutLearnersTest, LearnsTheGamesTableFromPlayKeepsItAndUsesItAtOnce) {
  for (size_t i = 0; i < kDecisive; ++i) {
    Offer(frames[i]);
    EXPECT_FALSE(desk.FileExists(kLearnedFile)) << "after capture " << i;
  }
  EXPECT_EQ(notices.told, std::vector<std::string>{Told(kTableMisfitCause, TableMisfitNotice(true))}) << "told once";
  EXPECT_EQ(Kept(), kDecisive - 1) << "the break-off shows twice and is kept once";
  EXPECT_TRUE(learners.TimerLearn().Enabled());

  Offer(frames[kDecisive]);
  ASSERT_TRUE(desk.FileExists(kLearnedFile));
  EXPECT_EQ(desk.FileBytes(kLearnedFile), picture_files::PngBytes(truth)) << "the game's table, pixel for pixel";
  ASSERT_EQ(notices.told.size(), 2u);
  EXPECT_EQ(notices.told[1], Told("learned table800", "Vantelo 已从 7 次截图学会这个游戏的球台，现在就用它，并已存为 "
                                                      "Vantelo.exe 旁的 table800.png。"));
  EXPECT_EQ(state.emptyTables.for800.pixels, truth.pixels) << "the next scan compares with it";
  EXPECT_FALSE(learners.TimerLearn().Enabled()) << "nothing more to learn";

  Offer(frames[kDecisive + 1]);
  EXPECT_EQ(notices.told.size(), 2u);
}

// Only the game's own pixels go in: a capture over which another program's window lay, or one of
// ours (hidden for the copy, which the player is asked to move), is left out; and one that is not
// clean does not even judge the fit.
TEST_F(LayoutLearnersTest, OnlyCapturesOfTheGamesOwnPixelsGoIn) {
  capture::CaptureVerdict ours = CleanVerdict();
  ours.ownWindowsHidden = 1;
  capture::CaptureVerdict foreign = CleanVerdict();
  foreign.foreignWindowOver = true;

  Offer(frames[0], foreign);
  EXPECT_EQ(learners.Learner(false), nullptr) << "not judged from a window over the table";
  EXPECT_TRUE(notices.told.empty());

  Offer(frames[0], ours);
  EXPECT_EQ(notices.told, (std::vector<std::string>{Told(kTableMisfitCause, TableMisfitNotice(true)),
                                                    Told(kOwnWindowOverTableCause, kOwnWindowOverTableNotice)}));
  EXPECT_EQ(Kept(), 0u);
  Offer(frames[0]);
  EXPECT_EQ(Kept(), 1u) << "once our window has gone";
  Offer(frames[2], foreign);
  Offer(frames[2], ours);
  EXPECT_EQ(Kept(), 1u);
  EXPECT_EQ(notices.told.size(), 2u) << "each told once";
  Offer(frames[2]);
  EXPECT_EQ(Kept(), 2u);
}

TEST_F(LayoutLearnersTest, ATableThatFitsLearnsNothing) {
  state.PicDeskCap = artwork::RenderScene(layout, SceneWithCue());
  core::BallTable found;
  recognition::ScanTable(recognition::ScanInput{state.PicDeskCap, state.emptyTables.for800, layout}, found);
  ASSERT_TRUE(found.Cue.OnTable);
  learners.FromCapture(CleanVerdict(), found, kAppFolder);
  EXPECT_EQ(learners.Learner(false), nullptr);
  EXPECT_TRUE(notices.told.empty());
  EXPECT_FALSE(learners.TimerLearn().Enabled());
}

TEST_F(LayoutLearnersTest, SwitchedOffItOnlyTellsWhereToReadHow) {
  state.settings.LearnTable = 0;
  for (size_t i = 0; i <= kDecisive; ++i) Offer(frames[i]);
  EXPECT_EQ(learners.Learner(false), nullptr);
  EXPECT_EQ(notices.told, std::vector<std::string>{Told(kTableMisfitCause, TableMisfitNotice(false))});
  EXPECT_FALSE(desk.FileExists(kLearnedFile));
}

TEST_F(LayoutLearnersTest, SwitchedOffOnReloadALearningUnderWayStops) {
  for (size_t i = 0; i < kDecisive; ++i) Offer(frames[i]);
  ASSERT_NE(learners.Learner(false), nullptr);
  learners.SettingsReloaded();
  EXPECT_NE(learners.Learner(false), nullptr) << "still on";
  state.settings.LearnTable = 0;
  learners.SettingsReloaded();
  EXPECT_EQ(learners.Learner(false), nullptr);
  Offer(frames[kDecisive]);
  EXPECT_FALSE(desk.FileExists(kLearnedFile));
  EXPECT_EQ(state.emptyTables.for800.pixels, artwork::DrawTable(layout).pixels) << "the built-in table stays";

  state.settings.LearnTable = 1;
  learners.SettingsReloaded();
  Offer(frames[kDecisive]);
  EXPECT_EQ(Kept(), 1u) << "on again: a new learning from the next captures";
  EXPECT_EQ(notices.told, std::vector<std::string>{Told(kTableMisfitCause, TableMisfitNotice(true))});
}

TEST_F(LayoutLearnersTest, AFolderThatCannotBeWrittenKeepsTheTableForThisRun) {
  desk.FailFileWrites(true);
  for (size_t i = 0; i <= kDecisive; ++i) Offer(frames[i]);
  EXPECT_FALSE(desk.FileExists(kLearnedFile));
  ASSERT_EQ(notices.told.size(), 2u);
  EXPECT_EQ(notices.told[1], Told("learned table800", "Vantelo 已从 7 次截图学会这个游戏的球台，现在就用它；但不能在 "
                                                      "Vantelo.exe 旁保存 table800.png（文件夹不能写入），下次启动须重新学习。"));
  EXPECT_EQ(state.emptyTables.for800.pixels, truth.pixels);
}

}  // namespace
}  // namespace vantelo::shell::testing
