#pragma once
// What Dovrel's drawing tick draws of the balls and the aim over the plain table.
#include "core/host.h"
#include "core/table_model.h"

namespace shadow {

/// Draws, in this order: the cue ball as a disc (radius BallRadius / 2, pen BallRadius, white);
/// the aim point CursorPos as a ring of radius BallRadius + 1 with a cross 3 pixels each way
/// (white); then every object ball up to HighestIndex: a ring, of radius BallRadius + 1 when the
/// latest prediction struck it (white for the cue ball's first ball shot.CueHits[0], yellow for
/// the others) and else of radius BallDiameter in its colour, then its disc in its colour. Rings
/// and the cross have pen 1; centres, BallDiameter and BallRadius / 2 are rounded half to even.
void DrawBallsAndAim(const core::TableLayout& layout, const core::BallTable& table, const core::ShotState& shot,
                     const core::AimState& aim, core::CirclePrimitive& circle, core::ThinLinePrimitive& line);

}  // namespace shadow
