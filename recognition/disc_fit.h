#pragma once
// The scan's last pass: balls that a game draws otherwise than the ring test expects (an edge
// blended with the cloth, a shadow cast on it, a sprite of another size, the highlight anywhere),
// found by fitting discs to what still differs from the empty table.
#include <cstdint>
#include <vector>

#include "core/table_model.h"
#include "recognition/ball_recognition.h"

namespace recognition {

/// After the ring test and the touching-balls pass, with `table`, `passes` and `recorded` (the
/// centre pixels of every ball recorded so far, in order) as they left them; `gridPoints` are the
/// points of the ring test's grid that differ from the empty table:
///
/// Each pixel that differs from the empty table is either the cloth in shadow (a darker copy of
/// the empty table's pixel: every channel scaled by one factor below 1) or something on the
/// cloth. A ball is a disc of such pixels, 2.6 pixels smaller to 3.2 larger in radius than the
/// layout's drawn ball, whose edge, where it meets the cloth, its shadow or a ball found already,
/// lies on a circle: rays from a centre find the edge, and a circle fitted to it gives the centre
/// and the radius. The cue stick, a line, text or a ring leave no such disc: its rays end far too
/// soon. A disc must show no cloth inside, keep clear of the balls found, and have its centre
/// within three pixels of the inner rectangle.
///
/// First, a ball of the earlier passes beside which something such still differs (as round a
/// ball drawn larger than the layout's, which the ring test can take a few pixels off its centre)
/// is fitted anew and moved where its disc lies when that is two pixels or more away. Then the
/// points of the grid and the middles of its cells that show something on the cloth off every
/// ball found are the seeds of new balls, tried in rows; a seed that gave none is tried again
/// once a ball is found near it, until a round finds nothing; the touching-balls pass's balls
/// are fitted anew as well once the frame plainly shows balls of another look. Each ball's colour is the census
/// of the largest square inside its disc, less a pixel and a half of edge, with the white and dark
/// counts scaled to that square. The balls come after the earlier passes' in the table (beyond
/// 21 object balls, as RecordBallAt stores them); `passes` says DiscFit for them and for the
/// balls moved, and `passes.seenDiameter` is set.
///
/// Where the earlier passes explain every differing pixel (all their balls crisp and of the
/// layout's shape, with nothing beside them), nothing changes; nor where the empty table is a
/// picture of another size than the capture.
void FitDiscs(const ScanInput& in, const std::vector<core::IntPoint>& gridPoints, core::BallTable& table, ScanPasses& passes,
              std::vector<core::IntPoint>& recorded);

/// True when the colour `capture` is the colour `table` in shadow: a darker copy of it, every
/// channel scaled by one factor below 1 (to its rounding), as a game darkens the cloth beneath a
/// ball's shadow.
bool DarkerCopy(uint32_t capture, uint32_t table);

/// True when the balls of the frame are plainly drawn at another size than `layout`'s
/// BallDiameter (the setting): the disc fit measured three balls or more, every ball found, and
/// their median diameter lies a pixel or more from it.
bool BallsOfAnotherSize(const core::TableLayout& layout, const ScanPasses& passes);

}  // namespace recognition
