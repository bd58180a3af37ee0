#pragma once
// The rings that mark the balls on the table during an aim.
#include "core/host.h"
#include "core/table_model.h"

namespace core {

/// Draws the cue ball's ring (radius BallRadius, white) when it is on the table, then for every
/// object ball up to HighestIndex: a ball the latest prediction struck gets a ring of radius
/// BallRadius + 1, white for the first ball the cue ball struck (shot.CueHits[0]) and yellow for
/// the others; any other ball a ring of radius BallDiameter (rounded) in its own colour. Pen width
/// 1; centres rounded half to even.
void DrawBallMarkers(const TableLayout& layout, const BallTable& table, const ShotState& shot,
                     CirclePrimitive& circle);

}  // namespace core
