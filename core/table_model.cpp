/*
 * Builds the two fixed table geometries and puts ball and aim records into known states. Layouts
 * come back by value with the caller's diameter stored unchecked for collisions, while the drawing
 * radius comes from kBallGeometry. ResetTable empties the table first; PlaceBall then fills one
 * record at a time and leaves HighestIndex to its caller.
 */
#include "core/table_model.h"

#include "core/ball_geometry.h"

namespace core {

TableLayout Layout800(double diameter) {
  return TableLayout{800, 436, 33, 32, 766, 404, kBallGeometry.for800.radius, diameter, false};
}

TableLayout Layout1024(double diameter) {
  return TableLayout{1024, 559, 43, 41, 981, 517, kBallGeometry.for1024.radius, diameter, true};
}

std::optional<TableLayout> LayoutForWidth(int32_t width, double diameter800, double diameter1024) {
  if (width == 800) return Layout800(diameter800);
  if (width == 1024) return Layout1024(diameter1024);
  return std::nullopt;
}

// With Layout800 the bounds are 12 < x < 787 and 11 < y < 425, so x = 13 is inside and x = 12 is
// not.
bool InAimArea(const TableLayout& layout, int32_t x, int32_t y) {
  return layout.InnerLeft - kAimAreaMargin < x && x < layout.InnerRight + kAimAreaMargin &&
         layout.InnerTop - kAimAreaMargin < y && y < layout.InnerBottom + kAimAreaMargin;
}

void PlaceBall(BallRecord& ball, int16_t number, float x, float y, int32_t colour) {
  ball.Number = number;
  ball.X = ball.SegStartX = ball.SegEndX = x;
  ball.Y = ball.SegStartY = ball.SegEndY = y;
  ball.Colour = colour;
  ball.OnTable = true;
}

void ResetPocketSearch(AimState& aim) {
  aim.PocketSearchActive = false;
  aim.PocketFlags.fill(false);
  aim.LastAimScore = kResetLastAimScore;
  aim.BestAimScore = kResetBestAimScore;
  aim.BestAimPoint = {0, 0};
}

// Clears all 21 slots whatever HighestIndex was, so no record above the old count keeps a stale
// position or Struck flag.
void ResetTable(BallTable& table, AimState& aim) {
  table.HighestIndex = -1;
  for (BallRecord& b : table.Balls) {
    b.OnTable = false;
    b.Struck = false;
    b.X = b.Y = 0;
    b.SegStartX = b.SegStartY = b.SegEndX = b.SegEndY = 0;
    b.RestX = b.RestY = 0;
    b.Power = 0;
  }
  BallRecord& cue = table.Cue;
  cue.Number = kCueNumber;
  cue.OnTable = false;
  cue.Struck = false;
  cue.X = cue.Y = 0;
  cue.SegStartX = cue.SegStartY = cue.SegEndX = cue.SegEndY = 0;
  cue.RestX = cue.RestY = 0;
  cue.Colour = kWhite;
  cue.Power = 0;
  ResetPocketSearch(aim);
}

}  // namespace core
