#pragma once
// Pocket aiming: while a pocket key is held, marks the chosen pocket, scores each prediction by how
// near the first object ball comes to rest to that pocket and remembers the best aim.
#include <array>
#include <cstdint>
#include <optional>

#include "core/ball_on.h"
#include "core/geometry.h"
#include "core/host.h"
#include "core/table_model.h"

namespace core {

/// Virtual-key codes of the six pocket keys in the order Q, W, E, A, S, D (settings HotHoleCodeQ
/// ... HotHoleCodeD), which is the order of Pocket.
using PocketKeyCodes = std::array<int16_t, kPocketCount>;

inline constexpr int32_t kPocketMarkerColour = kBlue;

/// A point of two 16-bit whole coordinates, window pixels.
struct Point16 {
  int16_t x = 0;  ///< window pixels
  int16_t y = 0;  ///< window pixels
  friend bool operator==(const Point16&, const Point16&) = default;
};

/// Where the marker of `pocket` is drawn: whole pixels, the middle x rounded half to even.
Point16 PocketMarkerPoint(const TableLayout& layout, Pocket pocket);

/// The point rest points are measured to; the middle x is not rounded (399.5 in the 800 layout),
/// and the middle targets lie BallDiameter / 2 above the top line and BallDiameter / 2 − 1 below
/// the bottom line.
PointF PocketTargetPoint(const TableLayout& layout, Pocket pocket);

/// The pocket whose flag is set, the first in Pocket order; empty when none is.
std::optional<Pocket> ChosenPocket(const AimState& aim);

/// What pocket aiming reads and writes, borrowed from the form that runs it.
struct PocketContext {
  const TableLayout& layout;   ///< active layout
  PocketKeyCodes keys;         ///< pocket key codes in the order Q, W, E, A, S, D
  AimState& aim;               ///< pocket flags, search state, best aim, CursorPos
  const BallTable& table;      ///< rest points of the latest prediction
  const ShotState& shot;       ///< CueHits[0] of the latest prediction
  KeyStateReader& keyState;    ///< the host's asynchronous key state
  CirclePrimitive& circle;     ///< the host's circle primitive
  BallMask onBalls = kEveryBall;  ///< the balls on: a prediction that strikes another first is not scored
};

/// Queries the pocket keys in the order Q, W, E, A, S, D and stops at the first with a non-zero
/// state: its pocket's flag is set, the search goes active and the marker is drawn. With no key
/// held the search returns to its idle values.
void ReadPocketKeys(PocketContext& ctx);

/// Draws a blue dot (radius D / 4, pen D / 2, both rounded half to even) at the chosen pocket's
/// marker point; nothing when no pocket is chosen.
void DrawPocketMarker(PocketContext& ctx);

/// Distance from (x, y) to the chosen pocket's target point, rounded half to even (saturating at
/// 32767); 0 when no pocket is chosen.
int16_t PocketScore(const TableLayout& layout, const AimState& aim, int16_t x, int16_t y);

/// Scores the first object ball's rest point of the latest prediction; a score no worse than
/// BestAimScore makes CursorPos the best aim. Does nothing when no ball was struck, the first was
/// not on, or no search is active.
void TrackBestAim(PocketContext& ctx);

/// True when BestAimPoint holds an aim for the caller to act on (both coordinates non-zero).
bool HasBestAim(const AimState& aim);

}  // namespace core
