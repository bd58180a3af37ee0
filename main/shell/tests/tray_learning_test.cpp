// Vantelo learning the game's table by itself, through the tray form on the fake desktop: a game
// that draws a table of its own, triggers as play gives them (the rack first, the colours on their
// spots in most), the balloons, the learned picture in use by the next capture's scan, windows
// over the table at the copy, and the menu's ReLoad. The learning's own cases are
// layout_learners_test.cpp's.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "artwork/table_artwork.h"
#include "core/virtual_keys.h"
#include "main/shell/tests/tray_fixture.h"
#include "picture_files/image_file.h"
#include "platform/fake/game_window.h"
#include "recognition/ball_recognition.h"
#include "recognition/tests/variant_table.h"

namespace vantelo::shell::testing {
namespace {

using artwork::SceneBall;

constexpr const char* kLearnedFile = "C:\\Games\\Vantelo\\table800.png";
// Each colour leaves its spot in two of the captures 2 to 7; the last of them, capture 7, is the
// second time away for the brown and the black.
const std::vector<std::vector<int>> kLeaves = {{2, 5}, {3, 6}, {4, 7}, {5, 2}, {6, 3}, {7, 4}};
constexpr size_t kDecisive = 7;

class TrayLearning : public ::testing::Test, public Program {
 protected:
  TrayLearning() : truth(recognition::scenes::ShadedTable(layout, 1)) {
    desk.AddFolder(kFolder);
    std::mt19937 random(5);
    frames = recognition::scenes::FrameOfPlay(random, layout, static_cast<int>(kDecisive) + 2, kLeaves);
  }

  /// The game shows `balls` on its own table.
  void Show(const std::vector<SceneBall>& balls) {
    core::Image picture = recognition::scenes::SceneOn(truth, layout, balls);
    if (game) {
      desk.SetWindowPixels(game, std::move(picture));
      return;
    }
    game = platform::fake::OpenGameWindow(desk, {kGameLeft, kGameTop}, picture, 0);
  }
  /// The trigger over the game, the learning of what it kept, then Escape; TimerLearn has ticked
  /// once the call returns.
  void Trigger() {
    Capture();
    if (capture::TableLearner* learner = tray->Learning().Learner(false)) learner->RunPending();
    Tap(core::kVkEscape);
    loop.RunFor(kLearnIntervalMs);
  }
  size_t Kept() { return tray->Learning().Learner(false) ? tray->Learning().Learner(false)->Kept() : 0; }
  std::vector<std::string> Balloons() const {
    std::vector<std::string> texts;
    for (const std::string& entry : journal) {
      if (entry.rfind("balloon ", 0) == 0) texts.push_back(entry.substr(8));
    }
    return texts;
  }
  /// The ball list the last capture sent, against what the game's own table finds in the frame.
  void ExpectEveryBallOf(const std::vector<SceneBall>& balls) {
    ASSERT_FALSE(reports.ballListTexts.empty());
    core::BallTable want;
    recognition::ScanTable(recognition::ScanInput{recognition::scenes::SceneOn(truth, layout, balls), truth, layout}, want);
    ASSERT_EQ(want.HighestIndex + 2, static_cast<int>(balls.size())) << "the game's own table finds every ball";
    EXPECT_EQ(reports.ballListTexts.back(), BallListText(want));
  }

  const core::TableLayout layout = core::Layout800(21.8);
  const core::Image truth;
  std::vector<std::vector<SceneBall>> frames;
};

TEST_F(TrayLearning, LearnsTheGamesTableFromPlayKeepsItAndUsesItAtOnce) {
  ASSERT_EQ(Start("[SETTINGS]\nChkRemote=-1\n"), StartResult::Running);
  for (size_t i = 0; i < kDecisive; ++i) {
    Show(frames[i]);
    Trigger();
    EXPECT_FALSE(desk.FileExists(kLearnedFile)) << "after capture " << i;
  }
  EXPECT_EQ(reports.ballLists, 0) << "the built-in table serves no capture of this game";
  EXPECT_EQ(Balloons(), std::vector<std::string>{TableMisfitNotice(true)}) << "told once";
  EXPECT_EQ(Kept(), kDecisive - 1) << "the break-off shows twice and is kept once";
  EXPECT_TRUE(tray->Learning().TimerLearn().Enabled());

  Show(frames[kDecisive]);
  Trigger();
  ASSERT_TRUE(desk.FileExists(kLearnedFile));
  EXPECT_EQ(desk.FileBytes(kLearnedFile), picture_files::PngBytes(truth)) << "the game's table, pixel for pixel";
  ASSERT_EQ(Balloons().size(), 2u);
  EXPECT_EQ(Balloons()[1], "Vantelo 已从 7 次截图学会这个游戏的球台，现在就用它，并已存为 Vantelo.exe 旁的 table800.png。");
  EXPECT_EQ(state.emptyTables.for800.pixels, truth.pixels);
  EXPECT_FALSE(tray->Learning().TimerLearn().Enabled()) << "nothing more to learn";

  Show(frames[kDecisive + 1]);  // every colour on its spot
  Trigger();
  ExpectEveryBallOf(frames[kDecisive + 1]);
  EXPECT_EQ(Balloons().size(), 2u);
}

TEST_F(TrayLearning, ACaptureWithAWindowOverTheTableNeverGoesIn) {
  ASSERT_EQ(Start(), StartResult::Running);
  for (size_t i = 0; i < kDecisive; ++i) {
    Show(frames[i]);
    Trigger();
  }
  const size_t kept = Kept();
  Show(frames[kDecisive]);

  const platform::WindowHandle ours = OpenOwnWindowOverTable(300, 300);  // as the link window may lie
  Trigger();
  EXPECT_EQ(tray->LastCaptureVerdict().ownWindowsHidden, 1);
  EXPECT_EQ(Kept(), kept) << "our window lay over the table at the copy";
  EXPECT_EQ(Balloons().back(), kOwnWindowOverTableNotice) << "the player is asked to move it";
  desk.DestroyWindow(ours);

  platform::fake::WindowSetup other{"Notepad", platform::Rect{kGameLeft + 600, kGameTop + 300, kGameLeft + 900, kGameTop + 500}};
  const platform::WindowHandle foreign = desk.AddWindow(other);
  Trigger();
  EXPECT_TRUE(tray->LastCaptureVerdict().foreignWindowOver);
  EXPECT_EQ(Kept(), kept) << "another program's window lay over the table at the copy";
  EXPECT_FALSE(desk.FileExists(kLearnedFile));
  desk.DestroyWindow(foreign);

  Trigger();
  EXPECT_EQ(Kept(), 0u) << "learned, and the captures freed";
  EXPECT_EQ(desk.FileBytes(kLearnedFile), picture_files::PngBytes(truth));
}

TEST_F(TrayLearning, SwitchedOffByReloadALearningUnderWayStops) {
  ASSERT_EQ(Start("[SETTINGS]\nShowMenuReLoad=1\n"), StartResult::Running);
  for (size_t i = 0; i < kDecisive; ++i) {
    Show(frames[i]);
    Trigger();
  }
  ASSERT_NE(tray->Learning().Learner(false), nullptr);
  files.PutFile(kIniPath, "[SETTINGS]\nShowMenuReLoad=1\n[DEBUG]\nLearnTable=0\n");
  Choose(kIdReload);
  EXPECT_EQ(tray->Learning().Learner(false), nullptr);
  Show(frames[kDecisive]);
  Trigger();
  EXPECT_FALSE(desk.FileExists(kLearnedFile));
  EXPECT_EQ(state.emptyTables.for800.pixels, artwork::DrawTable(layout).pixels) << "the built-in table stays";

  files.PutFile(kIniPath, "[SETTINGS]\nShowMenuReLoad=1\n");
  Choose(kIdReload);
  Trigger();
  EXPECT_EQ(Kept(), 1u) << "on again: a new learning from the next captures";
  EXPECT_EQ(Balloons().size(), 1u) << "told once per run";
}

}  // namespace
}  // namespace vantelo::shell::testing
