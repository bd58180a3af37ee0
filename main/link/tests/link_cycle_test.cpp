// The link inside whole capture cycles: the aim form scans a game window on the fake desktop and
// reports to the real link, whose datagrams are checked as Dovrel would receive them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "linkmsg/link_codec.h"
#include "main/aim/frm_real_time.h"
#include "main/link/tests/link_rig.h"
#include "platform/fake/game_window.h"

namespace {

using vantelo::link::testing::DovrelSection;
using vantelo::link::testing::LinkRig;
using Texts = std::vector<std::string>;

constexpr int32_t kGameLeft = 100;  // screen pixels
constexpr int32_t kGameTop = 50;    // screen pixels

struct CycleRig : LinkRig {
  CycleRig() {
    Start(DovrelSection("127.0.0.1", "3001"));
    state.RemoteMode = true;
    state.emptyTables = artwork::DrawTables();
    form = std::make_unique<vantelo::aim::FrmRealTime>(desk.ports(), state, *link);
    form->Form_Load();
    link->ConnectAim(*form);
  }
  /// A game window at (kGameLeft, kGameTop) showing `balls`, captured and scanned.
  void CaptureAndScan(const std::vector<artwork::SceneBall>& balls, bool large = false) {
    const core::TableLayout layout = large ? core::Layout1024(0) : core::Layout800(0);
    platform::fake::OpenGameWindow(desk, {kGameLeft, kGameTop}, artwork::RenderScene(layout, balls),
                                   platform::fake::kGamePanelRows);
    desk.MoveMouse(kGameLeft + 400, kGameTop + 200);
    const std::optional<vantelo::capture::FoundGameWindow> found = state.gameWindow.FindGameWindow();
    ASSERT_TRUE(found);
    state.layout = found->layout;
    state.gameWindow.CopyTableImage(state.layout, state.PicDeskCap);
    form->ScanForTargetBalls();
    loop.RunPending();
  }

  std::unique_ptr<vantelo::aim::FrmRealTime> form;
};

TEST(AimCycle, ScanWithoutTheCueBallSendsTheEndTwiceAndNothingElse) {
  CycleRig rig;
  rig.CaptureAndScan({{300, 200, artwork::BallStyle::Red}});
  EXPECT_EQ(rig.SentTexts(), (Texts{"[END]", "[END]"}));
}

TEST(AimCycle, ScanWithTheCueBallAloneSendsEndAddressAndAnEmptyList) {
  struct Case {
    const char* name;
    bool large;
    const char* tag;
  };
  for (const Case& c : {Case{"800 wide", false, "[VLN]"}, Case{"1024 wide", true, "[VLM]"}}) {
    SCOPED_TRACE(c.name);
    CycleRig rig;
    rig.CaptureAndScan({{300, 280, artwork::BallStyle::Cue}}, c.large);
    ASSERT_TRUE(rig.state.table.Cue.OnTable);
    const std::string list = std::string(c.tag) + "[-1][" + linkmsg::FormatCoordinate(rig.state.table.Cue.X) + "," +
                             linkmsg::FormatCoordinate(rig.state.table.Cue.Y) + "]";
    EXPECT_EQ(rig.SentTexts(), (Texts{"[END]", "[IPP][127.0.0.1:3000]", list}));
    EXPECT_EQ(rig.state.table.Cue.X, 300);
    EXPECT_EQ(rig.state.table.Cue.Y, 280);
  }
}

TEST(AimCycle, LiveLoopSendsThePositionOnlyAfterTheCursorMoved) {
  CycleRig rig;
  rig.CaptureAndScan({{300, 280, artwork::BallStyle::Cue}, {500, 200, artwork::BallStyle::Black}});
  const size_t afterScan = rig.SentTexts().size();
  rig.desk.MoveMouse(kGameLeft + 420, kGameTop + 230);
  rig.loop.RunFor(100);  // ten ticks of the live loop, the cursor resting after the first
  rig.desk.MoveMouse(kGameLeft + 425, kGameTop + 230);
  rig.loop.RunFor(100);
  const Texts all = rig.SentTexts();
  const Texts positions(all.begin() + static_cast<std::ptrdiff_t>(afterScan), all.end());
  EXPECT_EQ(positions, (Texts{"[POS][420,230]", "[POS][425,230]"}));

  // Dovrel's capture request runs the whole cycle again through the tray's seam.
  rig.Arrive("[VTL]");
  EXPECT_EQ(rig.capture.calls, 1);
}

}  // namespace
