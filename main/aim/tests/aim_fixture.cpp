/*
 * Supplies the aim tests with a rendered game scene, a capture and scan of it, and an independent
 * forecast of what a live tick draws. A test opens the game, captures and scans, moves the mouse,
 * asks for the forecast and only then runs the loop. The forecast runs core's markers and shot
 * simulation into a recorder whose entries compare directly with the fake desktop's draw calls.
 * Screen and window pixels differ by the game window's origin, which the helpers add or subtract.
 */
#include "main/aim/tests/aim_fixture.h"

#include <algorithm>

#include "core/ball_markers.h"
#include "core/geometry.h"
#include "core/rounding.h"
#include "core/shot_simulation.h"

namespace vantelo::aim::testing {

int RecordingLink::Count(const std::string& name) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

std::span<const artwork::SceneBall> StandInScene800() {
  using artwork::BallStyle;
  // Static because the returned span only refers to the array and must outlive the call.
  static const artwork::SceneBall kScene[] = {
      {722, 288, BallStyle::Cue},  {640, 58, BallStyle::Black}, {519, 265, BallStyle::Yellow},
      {558, 194, BallStyle::Green}, {756, 50, BallStyle::Brown}, {539, 142, BallStyle::Blue},
      {663, 143, BallStyle::Pink},  {93, 309, BallStyle::Red},   {182, 316, BallStyle::Red},
      {387, 255, BallStyle::Red},   {213, 211, BallStyle::Red},  {343, 197, BallStyle::Red},
      {390, 56, BallStyle::Red},    {210, 119, BallStyle::Red},  {501, 322, BallStyle::Red},
      {260, 84, BallStyle::Red},    {216, 401, BallStyle::Red},  {658, 111, BallStyle::Red},
      {693, 300, BallStyle::Red},   {290, 338, BallStyle::Red},  {310, 254, BallStyle::Red},
      {651, 384, BallStyle::Red},
  };
  return kScene;
}

namespace {

// Rounds each end half to even as the overlay does, so 2.5 becomes 2 and 3.5 becomes 4; another
// rounding would fail comparisons at halves.
platform::fake::DrawOp LineOp(platform::WindowHandle target, float x1, float y1, float x2, float y2, int32_t width,
                              int32_t colour) {
  platform::fake::DrawOp op;
  op.kind = platform::fake::DrawKind::Line;
  op.target = target;
  op.x1 = static_cast<int32_t>(core::RoundHalfEven(x1));
  op.y1 = static_cast<int32_t>(core::RoundHalfEven(y1));
  op.x2 = static_cast<int32_t>(core::RoundHalfEven(x2));
  op.y2 = static_cast<int32_t>(core::RoundHalfEven(y2));
  op.penWidth = width;
  op.colour = colour;
  return op;
}

}  // namespace

void ExpectedDrawing::Line(float x1, float y1, float x2, float y2, int32_t colour) {
  // The width must equal the overlay's kLineWidth, since whole draw calls are compared.
  ops.push_back(LineOp(target_, x1, y1, x2, y2, 3, colour));
}

void ExpectedDrawing::ThinLine(float x1, float y1, float x2, float y2, int32_t colour) {
  ops.push_back(LineOp(target_, x1, y1, x2, y2, 1, colour));
}

void ExpectedDrawing::Circle(int16_t cx, int16_t cy, int16_t radius, int16_t penWidth, int32_t colour) {
  platform::fake::DrawOp op;
  op.kind = platform::fake::DrawKind::Arc;
  op.target = target_;
  // Right and bottom are exclusive, hence the extra 1: radius 11 around x 100 spans 89 to 112, a
  // width of 23.
  op.box = platform::Rect{cx - radius, cy - radius, cx + radius + 1, cy + radius + 1};
  op.x1 = op.x2 = cx - radius;
  op.y1 = op.y2 = cy - radius;
  op.penWidth = penWidth;
  op.colour = colour;
  ops.push_back(op);
}

AimTest::AimTest() {
  // The scan compares the capture with these tables, so they must be in place before it.
  state.emptyTables = artwork::DrawTables();
  // The form is built after the link and from it, so the link can learn of the form only here.
  link.form = &form;
  form.Form_Load();
}

platform::WindowHandle AimTest::OpenGame(std::span<const artwork::SceneBall> balls, bool large) {
  const core::TableLayout layout = large ? core::Layout1024(0) : core::Layout800(0);
  game = platform::fake::OpenGameWindow(desktop, {kGameLeft, kGameTop}, artwork::RenderScene(layout, balls),
                                        platform::fake::kGamePanelRows);
  return game;
}

void AimTest::Capture() {
  // The search looks under the cursor, so it must be over the game first; it stays at (400, 200)
  // until a test moves it.
  MoveMouseTo(400, 200);
  const std::optional<capture::FoundGameWindow> found = state.gameWindow.FindGameWindow();
  ASSERT_TRUE(found);
  state.layout = found->layout;
  state.gameWindow.CopyTableImage(state.layout, state.PicDeskCap);
}

void AimTest::CaptureAndScan() {
  Capture();
  form.ScanForTargetBalls();
}

core::IntPoint AimTest::CursorInGame() {
  const core::IntPoint p = desktop.CursorPos();
  return core::IntPoint{p.x - kGameLeft, p.y - kGameTop};
}

std::vector<core::IntPoint> AimTest::ProgramMovesInGame() const {
  std::vector<core::IntPoint> out;
  for (const core::IntPoint& p : desktop.CursorMoves()) out.push_back({p.x - kGameLeft, p.y - kGameTop});
  return out;
}

// Call this before running the tick: the tick replaces the struck state that the markers are drawn
// from.
std::vector<platform::fake::DrawOp> AimTest::ExpectedTick(float power) {
  core::BallTable table = state.table;
  core::ShotState shot = state.shot;
  const core::TableLayout& layout = state.layout;
  ExpectedDrawing expected(game);
  // The markers' own rule is pinned by literal rings in core's tests and in LiveAimTest.
  core::DrawBallMarkers(layout, table, shot, expected);
  const core::IntPoint c = CursorInGame();
  // With the cue ball off the table or the cursor outside the aim area, only the markers are
  // expected.
  if (table.Cue.OnTable && core::InAimArea(layout, c.x, c.y)) {
    table.Cue.Direction = core::AngleOf(static_cast<float>(c.x) - table.Cue.X, static_cast<float>(c.y) - table.Cue.Y);
    table.Cue.Power = power;
    core::ShotContext ctx{layout, state.settings.ReboundRate, state.settings.AnglePower, table, shot, expected};
    core::SimulateShot(ctx);
  }
  return expected.ops;
}

std::vector<platform::fake::DrawOp> AimTest::Lines(const std::vector<platform::fake::DrawOp>& ops) {
  std::vector<platform::fake::DrawOp> out;
  for (const auto& op : ops) {
    if (op.kind == platform::fake::DrawKind::Line) out.push_back(op);
  }
  return out;
}

}  // namespace vantelo::aim::testing
