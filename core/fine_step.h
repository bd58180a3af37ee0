#pragma once
// The fine-step search: the nearby pixel whose direction from the cue ball turns the aim least in
// the requested sense, by at least a third of the angle one pixel subtends over the table.
#include <cstdint>

#include "core/table_model.h"

namespace core {

/// The least turn a fine step makes: AngleOf(InnerRight − InnerLeft, 1) / 3, radians.
double MinimumFineTurn(const TableLayout& layout);

/// Searches the square of radius r around the cursor (px, py) for the pixel inside the aim area
/// whose direction from the cue ball (cx, cy) turns the aim clockwise (on the screen) or
/// counter-clockwise by more than MinimumFineTurn and least of all. Ties keep the first pixel in
/// scan order (smallest x, then smallest y); with no such pixel the result is the cursor itself.
/// All arguments are window pixels; cx, cy are the cue ball's centre rounded half to even.
IntPoint FindFineStep(const TableLayout& layout, int16_t px, int16_t py, int16_t cx, int16_t cy,
                      int16_t r, bool clockwise);

}  // namespace core
