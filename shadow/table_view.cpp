/*
 * Paints the balls and the aim point through the two primitives it is handed; it holds no state,
 * so each call draws from its arguments alone.
 */
#include "shadow/table_view.h"

#include "core/ball_markers.h"
#include "core/rounding.h"

namespace shadow {

void DrawBallsAndAim(const core::TableLayout& layout, const core::BallTable& table, const core::ShotState& shot,
                     const core::AimState& aim, core::CirclePrimitive& circle, core::ThinLinePrimitive& line) {
  const int16_t r = layout.BallRadius;
  // A pen of r on this half radius fills the disc: 13 / 2.0 is 6.5, and half to even gives 6.
  const int16_t halfR = core::RoundPixel16(r / 2.0);
  const core::BallRecord& cue = table.Cue;
  circle.Circle(core::RoundPixel16(cue.X), core::RoundPixel16(cue.Y), halfR, r, core::kWhite);

  const auto ax = static_cast<int16_t>(aim.CursorPos.x);
  const auto ay = static_cast<int16_t>(aim.CursorPos.y);
  const auto fx = static_cast<float>(ax);
  const auto fy = static_cast<float>(ay);
  circle.Circle(ax, ay, static_cast<int16_t>(r + 1), 1, core::kWhite);
  line.ThinLine(fx - 3, fy, fx + 3, fy, core::kWhite);
  line.ThinLine(fx, fy - 3, fx, fy + 3, core::kWhite);

  // A HighestIndex of -1 means no object balls, so the loop draws nothing.
  for (int16_t k = 0; k <= table.HighestIndex; ++k) {
    const core::BallRecord& b = table.Balls.at(static_cast<size_t>(k));
    core::DrawBallMarker(layout, shot, k, b, circle);
    circle.Circle(core::RoundPixel16(b.X), core::RoundPixel16(b.Y), halfR, r, b.Colour);
  }
}

}  // namespace shadow
