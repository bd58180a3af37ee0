#pragma once
// The rings that mark the balls on the table during an aim.
#include "core/host.h"
#include "core/table_model.h"

namespace core {

/// The ring of object ball `k`: when the latest prediction struck it, radius BallRadius + 1,
/// white for the first ball the cue ball struck (shot.CueHits[0]) and yellow for the others;
/// otherwise radius BallDiameter (rounded) in its own colour. Pen width 1; the centre rounded
/// half to even.
void DrawBallMarker(const TableLayout& layout, const ShotState& shot, int16_t k, const BallRecord& ball,
                    CirclePrimitive& circle);

/// Draws the cue ball's ring (radius BallRadius, white) when it is on the table, then the ring of
/// every object ball up to HighestIndex.
void DrawBallMarkers(const TableLayout& layout, const BallTable& table, const ShotState& shot,
                     CirclePrimitive& circle);

}  // namespace core
