#include "core/ball_markers.h"

#include "core/rounding.h"

namespace core {

void DrawBallMarkers(const TableLayout& layout, const BallTable& table, const ShotState& shot,
                     CirclePrimitive& circle) {
  const int16_t r = layout.BallRadius;
  if (table.Cue.OnTable) circle.Circle(RoundPixel16(table.Cue.X), RoundPixel16(table.Cue.Y), r, 1, kWhite);
  // A ring of the contact distance shows where another ball would touch an unstruck one.
  const int16_t contact = RoundPixel16(layout.BallDiameter);
  const auto struckRadius = static_cast<int16_t>(r + 1);
  for (int16_t k = 0; k <= table.HighestIndex && k < kObjectBallSlots; ++k) {
    const BallRecord& b = table.Balls[static_cast<size_t>(k)];
    const int16_t x = RoundPixel16(b.X);
    const int16_t y = RoundPixel16(b.Y);
    if (b.Struck) {
      circle.Circle(x, y, struckRadius, 1, k == shot.CueHits[0] ? kWhite : kYellow);
    } else {
      circle.Circle(x, y, contact, 1, b.Colour);
    }
  }
}

}  // namespace core
