#pragma once
// The potting map: the aim swept all the way round the cue ball in fine-tuning turns, each aim
// predicted, and for every pocket the aims that pot their first object ball with the best score.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry.h"
#include "core/host.h"
#include "core/shot_simulation.h"
#include "core/table_model.h"

namespace core {

/// The worst pocket score that counts as a pot: the score at which the pocket lock first takes
/// an aim (a rest point no farther than 18.5 pixels from the pocket's target).
inline constexpr int16_t kPotScoreLimit = kResetBestAimScore;

/// One aim of the sweep that pots its first object ball.
struct PotAim {
  int32_t step = 0;        ///< the aim's index in the sweep; direction = step × turn
  double direction = 0;    ///< Cue.Direction of the prediction, radians
  int16_t objectBall = 0;  ///< the first object ball (index into Balls)
  float restX = 0;         ///< its rest point, window pixels
  float restY = 0;         ///< its rest point, window pixels
  friend bool operator==(const PotAim&, const PotAim&) = default;
};

/// The best pots of one pocket.
struct PocketPots {
  int16_t score = -1;          ///< best pocket score, 0...kPotScoreLimit; −1 = no pot
  std::vector<PotAim> aims;    ///< every aim with that score, in sweep order; empty = no pot
  friend bool operator==(const PocketPots&, const PocketPots&) = default;
};

/// What the sweep reads: the table as captured and the tuning of the prediction.
struct PotSweepInput {
  const TableLayout& layout;  ///< active layout: inner rectangle and BallDiameter
  const BallTable& table;     ///< balls; the cue ball must be OnTable for any aim to be tried
  float power = 0;            ///< Cue.Power of every prediction, pixels of travel
  double ReboundRate = 0;     ///< share of the remaining travel kept after a cushion
  double AnglePower = 0;      ///< exponent on the shares of a collision
};

/// The result of one sweep.
struct PotMap {
  double turn = 0;      ///< angle between neighbouring aims (MinimumFineTurn), radians
  int32_t steps = 0;    ///< aims tried: directions 0, turn, 2 × turn, ... below 2π
  std::array<PocketPots, kPocketCount> pockets;  ///< indexed by Pocket
  friend bool operator==(const PotMap&, const PotMap&) = default;
};

/// Number of aims in a sweep of `layout`: every step × MinimumFineTurn that lies below 2π.
int32_t PotSweepSteps(const TableLayout& layout);

/// Predicts every aim of the sweep at input.power with the shared prediction and keeps, per
/// pocket, the aims whose first object ball's rest point (rounded half to even) scores best for
/// that pocket, provided the score is at most kPotScoreLimit. `threads` (1 or 2) splits the aims
/// between threads; the result does not depend on it. No cue ball on the table, no power or no
/// object ball gives a map without pots (steps stays the sweep's size).
PotMap SweepPots(const PotSweepInput& input, int threads = 1);

/// The aim of a pocket's pots to show: the middle aim of the longest run of neighbouring steps
/// (the first such run on a tie), the one that forgives the most error either side. The sweep
/// of `steps` aims goes once round, so its last step and step 0 are neighbours too. Empty aims
/// give nullptr.
const PotAim* ShownPot(const PocketPots& pots, int32_t steps);

/// The pixels inside the aim area next to the ray from the cue ball at (cueX, cueY) in
/// `direction`, ordered by how near their aim, as the live loop takes it from the cursor
/// (AngleOf of the single-precision differences to the cue ball), comes to `direction`; of
/// equally near ones the farther first. Empty when the ray crosses no pixel of the aim area (a
/// cue ball off the table, a direction that is not finite).
std::vector<IntPoint> AimPixels(const TableLayout& layout, float cueX, float cueY, double direction);

/// What the programs show of one pocket's shown pot: the prediction of its aim up to the first
/// object ball's rest point.
struct PotPath {
  PotAim aim;                            ///< the shown aim (ShownPot)
  PointF ghost;                          ///< the cue ball's centre where it meets the object ball, window pixels
  std::vector<DrawnSegment> cuePath;     ///< the cue ball's segments up to the ghost ball
  std::vector<DrawnSegment> objectPath;  ///< the object ball's segments up to its rest point
  /// Where the cursor goes for it: of the first 64 AimPixels of its direction, the first from
  /// which the live loop's prediction pots into the pocket, else the first; empty = nowhere.
  std::optional<IntPoint> cursor;
  friend bool operator==(const PotPath&, const PotPath&) = default;
};

/// Per pocket the path of its shown pot; empty for a pocket without a pot.
using ShownPots = std::array<std::optional<PotPath>, kPocketCount>;

/// Predicts the shown aim of every pocket of `map`, which SweepPots made from `input`.
ShownPots TraceShownPots(const PotSweepInput& input, const PotMap& map);

/// Draws every shown pot: the cue ball's path to the ghost ball in thin white lines, the ghost
/// ball's ring (radius BallRadius, pen 1, white), then the object ball's path in its colour with
/// the prediction's line. Segments of no length are left out.
void DrawPotMap(const TableLayout& layout, const ShownPots& shown, LinePrimitive& line, ThinLinePrimitive& thin,
                CirclePrimitive& circle);

}  // namespace core
