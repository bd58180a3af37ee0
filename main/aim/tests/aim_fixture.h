#pragma once
// One set-up for the aim form's tests: a fake desktop with a game window showing a scene, the
// program state with the built-in empty tables, the form, and a link that records what the aim
// tells it.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "main/aim/frm_real_time.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/game_window.h"

namespace vantelo::aim::testing {

/// Records the link reports in order; at each ball list it notes whether the aim was running.
class RecordingLink : public state::LinkReports {
 public:
  void SendBallList() override {
    calls.emplace_back("SendBallList");
    aimingAtBallList.push_back(form != nullptr && form->Aiming());
  }
  void ReportPosition() override { calls.emplace_back("ReportPosition"); }
  void SendEnd() override { calls.emplace_back("SendEnd"); }
  int Count(const std::string& name) const;

  const FrmRealTime* form = nullptr;
  std::vector<std::string> calls;
  std::vector<bool> aimingAtBallList;
};

/// The stand-in game's scene of the end-to-end runs on the 800 table: the cue ball at
/// (722, 288), the six colours and fifteen reds.
std::span<const artwork::SceneBall> StandInScene800();

/// Draw calls as the fake desktop records them for one of the aim's primitives, so that what the
/// form drew can be compared with what core's prediction asked for.
class ExpectedDrawing : public core::LinePrimitive, public core::ThinLinePrimitive, public core::CirclePrimitive {
 public:
  explicit ExpectedDrawing(platform::WindowHandle target) : target_(target) {}
  void Line(float x1, float y1, float x2, float y2, int32_t colour) override;
  void ThinLine(float x1, float y1, float x2, float y2, int32_t colour) override;
  void Circle(int16_t cx, int16_t cy, int16_t radius, int16_t penWidth, int32_t colour) override;
  std::vector<platform::fake::DrawOp> ops;

 private:
  platform::WindowHandle target_;
};

class AimTest : public ::testing::Test {
 protected:
  static constexpr int32_t kGameLeft = 100;  ///< game window origin, screen pixels
  static constexpr int32_t kGameTop = 50;    ///< game window origin, screen pixels

  AimTest();

  /// Puts a popup game window of the layout's width at (kGameLeft, kGameTop) showing `balls`
  /// on the built-in table, and makes it the captured game window with the active layout.
  platform::WindowHandle OpenGame(std::span<const artwork::SceneBall> balls, bool large = false);
  /// The capture as the shell runs it: find the game window under the cursor, copy its table.
  void Capture();
  /// Capture and ScanForTargetBalls.
  void CaptureAndScan();
  /// The user moves the mouse to (x, y) in window pixels of the game.
  void MoveMouseTo(int32_t x, int32_t y) { desktop.MoveMouse(kGameLeft + x, kGameTop + y); }
  /// The cursor in window pixels of the game.
  core::IntPoint CursorInGame();
  /// Cursor moves made by the program, in window pixels of the game.
  std::vector<core::IntPoint> ProgramMovesInGame() const;
  /// What the next live tick must draw with the cursor where it is now and no pocket key held:
  /// core's markers of the balls as the previous prediction left them, then, inside the aim area,
  /// core's prediction at `power`. Works on copies; the state is left alone.
  std::vector<platform::fake::DrawOp> ExpectedTick(float power);
  /// The lines among `ops`.
  static std::vector<platform::fake::DrawOp> Lines(const std::vector<platform::fake::DrawOp>& ops);

  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork network{loop};
  platform::fake::FakeDesktop desktop{loop, network};
  state::ProgramState state{desktop.ports()};
  RecordingLink link;
  /// The potting map's worker computes only when a test calls RunPending.
  core::PotMapWorker potMap{core::PotMapWorker::Threading::Manual};
  FrmRealTime form{desktop.ports(), state, link, &potMap};
  platform::WindowHandle game;
};

}  // namespace vantelo::aim::testing
