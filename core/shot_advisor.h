#pragma once
// The shot advisor's choices from one potting map, with no sweep of its own: the pots in the
// order of how forgiving they are, and, when no ball on can be struck in a straight line, the
// cushion routes that reach one.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/host.h"
#include "core/pot_map.h"
#include "core/shot_simulation.h"
#include "core/table_model.h"

namespace core {

/// The most cushions an escape goes round before it reaches a ball on.
inline constexpr uint8_t kEscapeCushions = 2;
/// Escapes shown and stepped through, the widest first.
inline constexpr size_t kShownEscapes = 6;

/// One way out of a snooker: the middle aim of a run of neighbouring aims that strike the same
/// ball on first after the same number of cushions.
struct Escape {
  int16_t objectBall = 0;  ///< the ball on it reaches (index into Balls)
  uint8_t cushions = 0;    ///< cushions on the way, 1 or kEscapeCushions
  int32_t step = 0;        ///< the shown aim's step; direction = step × turn
  double direction = 0;    ///< Cue.Direction of the shown aim, radians
  AimRun run;              ///< its run, with the ghost balls of the run's ends
  PointF ghost;            ///< where the cue ball meets the ball from the shown aim, window pixels
  std::vector<DrawnSegment> cuePath;  ///< the cue ball's segments up to the ghost ball
  /// Where the cursor goes for it (CursorFor): a cursor from which the live loop's prediction
  /// reaches the same ball first after as many cushions; empty = nowhere.
  std::optional<IntPoint> cursor;
  friend bool operator==(const Escape&, const Escape&) = default;
};

/// The escapes of one map.
struct Escapes {
  /// Some ball is on, and no aim of the sweep strikes one first without a cushion.
  bool snookered = false;
  /// When snookered: at most kShownEscapes, the widest run first, then fewer cushions, then the
  /// lower first step; else empty.
  std::vector<Escape> shown;
  friend bool operator==(const Escapes&, const Escapes&) = default;
};

/// The escapes of `map`, which SweepPots made from `input`: from the aims' outcomes alone, and
/// one cue-ball prediction for each shown escape and for each end of its run.
Escapes FindEscapes(const PotSweepInput& input, const PotMap& map);

/// One stop of the stepping key.
struct StepTarget {
  bool escape = false;  ///< false: the shown pot of pocket `index`; true: escape `index` of Escapes::shown
  int32_t index = 0;
  IntPoint cursor;      ///< where the cursor goes, window pixels
  friend bool operator==(const StepTarget&, const StepTarget&) = default;
};

/// Where the stepping key goes, in order: the escapes in their order (there are some only when
/// the cue ball is snookered), then the shown pots, the widest margin first (ties: the shorter
/// travel of the object ball, then the order of Pocket). Pots and escapes without a cursor are
/// left out.
std::vector<StepTarget> StepOrder(const ShownPots& pots, const Escapes& escapes);

/// Draws every shown escape as a pot is drawn, without an object ball's path: the cue ball's
/// path in thin white lines, the ghost ball's ring (radius BallRadius, pen 1, white), then the
/// margin bar of its run.
void DrawEscapes(const TableLayout& layout, const Escapes& escapes, LinePrimitive& line, ThinLinePrimitive& thin,
                 CirclePrimitive& circle);

}  // namespace core
