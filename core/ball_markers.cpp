/*
 * Turns the balls and the latest prediction into circle calls on the host's primitive. Colour and
 * radius depend on Struck and shot.CueHits, so the prediction has to run before the rings are
 * drawn.
 */
#include "core/ball_markers.h"

#include "core/rounding.h"

namespace core {

void DrawBallMarker(const TableLayout& layout, const ShotState& shot, int16_t k, const BallRecord& ball,
                    CirclePrimitive& circle) {
  const int16_t x = RoundPixel16(ball.X);
  const int16_t y = RoundPixel16(ball.Y);
  if (ball.Struck) {
    circle.Circle(x, y, static_cast<int16_t>(layout.BallRadius + 1), 1, k == shot.CueHits[0] ? kWhite : kYellow);
  } else {
    // A ring of the contact distance shows where another ball would touch it.
    circle.Circle(x, y, RoundPixel16(layout.BallDiameter), 1, ball.Colour);
  }
}

void DrawBallMarkers(const TableLayout& layout, const BallTable& table, const ShotState& shot,
                     CirclePrimitive& circle) {
  const int16_t r = layout.BallRadius;
  if (table.Cue.OnTable) circle.Circle(RoundPixel16(table.Cue.X), RoundPixel16(table.Cue.Y), r, 1, kWhite);
  // HighestIndex is inclusive, so -1 draws no object ball; the second bound stops k at the slot
  // limit.
  for (int16_t k = 0; k <= table.HighestIndex && k < kObjectBallSlots; ++k) {
    DrawBallMarker(layout, shot, k, table.Balls[static_cast<size_t>(k)], circle);
  }
}

}  // namespace core
