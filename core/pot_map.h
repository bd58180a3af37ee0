#pragma once
// The potting map: the aim swept all the way round the cue ball in fine-tuning turns, each aim
// predicted, and for every pocket the aims that pot their first object ball with the best score;
// with each aim's outcome, from which the shot advisor reads the margins, the order and the escapes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/ball_on.h"
#include "core/geometry.h"
#include "core/helper_thread.h"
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
  BallMask onBalls = kEveryBall;  ///< the balls on: only an aim that strikes one of them first may pot
};

/// Cushions up to this many are told apart in AimOutcome::cushions; more count as this many.
inline constexpr uint8_t kCountedCushions = 3;

/// What one aim of the sweep did, as far as the map and its advice need it.
struct AimOutcome {
  int8_t firstBall = -1;  ///< the cue ball's first object ball (CueHits[0]); −1 = none
  uint8_t cushions = 0;   ///< cushions the cue ball met before it, at most kCountedCushions
  int8_t pocket = -1;     ///< the Pocket a ball on is potted in (score ≤ kPotScoreLimit); −1 = none
  friend bool operator==(const AimOutcome&, const AimOutcome&) = default;
};

/// The result of one sweep.
struct PotMap {
  double turn = 0;      ///< angle between neighbouring aims (MinimumFineTurn), radians
  int32_t steps = 0;    ///< aims tried: directions 0, turn, 2 × turn, ... below 2π
  std::array<PocketPots, kPocketCount> pockets;  ///< indexed by Pocket; aims on a ball on only
  std::vector<AimOutcome> outcomes;  ///< one per step, in sweep order
  friend bool operator==(const PotMap&, const PotMap&) = default;
};

/// Number of aims in a sweep of `layout`: every step × MinimumFineTurn that lies below 2π.
int32_t PotSweepSteps(const TableLayout& layout);

/// Predicts every aim of the sweep at input.power with the shared prediction and keeps, per
/// pocket, the aims whose first object ball is on and whose rest point (rounded half to even)
/// scores best for that pocket, provided the score is at most kPotScoreLimit; and each aim's
/// outcome. `threads` (1 or 2) splits the aims between threads, a second one started for this
/// sweep; the result does not depend on it. No cue ball on the table, no power or no object
/// ball gives a map without pots (steps stays the sweep's size, every outcome empty).
PotMap SweepPots(const PotSweepInput& input, int threads = 1);

/// SweepPots with the aims split between this thread and `helper`'s, which a caller that sweeps
/// again and again keeps; the same result.
PotMap SweepPots(const PotSweepInput& input, HelperThread& helper);

/// The aim of a pocket's pots to show: the middle aim of the longest run of neighbouring steps
/// (the first such run on a tie), the one that forgives the most error either side. The sweep
/// of `steps` aims goes once round, so its last step and step 0 are neighbours too. Empty aims
/// give nullptr.
const PotAim* ShownPot(const PocketPots& pots, int32_t steps);

/// The pixels inside the aim area next to the ray from the cue ball at (cueX, cueY) in
/// `direction`, ordered by how near their aim, as the live loop takes it from the cursor
/// (AngleOf of the single-precision differences to the cue ball), comes to `direction`; of
/// equally near ones the farther first; at most the first `limit` of them. Empty when the ray
/// crosses no pixel of the aim area (a cue ball off the table, a direction that is not finite).
std::vector<IntPoint> AimPixels(const TableLayout& layout, float cueX, float cueY, double direction,
                                size_t limit = SIZE_MAX);

/// The run of neighbouring aims round a shown one that do what it does: the same first object
/// ball into the same pocket (a pot), or the same ball on after as many cushions (an escape).
/// The sweep goes once round, so a run may pass through step 0: `last` is then below `first`.
struct AimRun {
  int32_t first = 0;   ///< step of the run's first aim
  int32_t last = 0;    ///< step of its last aim
  int32_t before = 0;  ///< aims of the run before the shown one
  int32_t after = 0;   ///< aims of the run after the shown one
  PointF firstGhost;   ///< where the cue ball meets the object ball from the first aim, window pixels
  PointF lastGhost;    ///< the same from the last aim
  /// Aims in the run, the shown one included.
  int32_t Steps() const { return before + after + 1; }
  friend bool operator==(const AimRun&, const AimRun&) = default;
};

/// The angle `steps` neighbouring aims of the sweep cover, `turn` apart, in degrees: each aim
/// stands for the directions within half a turn of it.
double RunDegrees(int32_t steps, double turn);

/// The run round `shown` of the aims whose outcome `same` accepts (the shown aim's own is taken
/// as accepted): at most steps − 1 aims in all, so that a run all the way round still has ends.
template <typename Same>
AimRun RunAround(const std::vector<AimOutcome>& outcomes, int32_t shown, Same same) {
  AimRun run;
  const auto n = static_cast<int32_t>(outcomes.size());
  if (n == 0) return run;
  while (run.before + run.after + 1 < n - 1 && same(outcomes[static_cast<size_t>((shown - run.before - 1 + n) % n)])) {
    ++run.before;
  }
  while (run.before + run.after + 1 < n - 1 && same(outcomes[static_cast<size_t>((shown + run.after + 1) % n)])) {
    ++run.after;
  }
  run.first = (shown - run.before + n) % n;
  run.last = (shown + run.after) % n;
  return run;
}

/// Where the cue ball meets its first object ball aimed in `direction` at input.power: the end
/// of its last segment before the object-ball phase (where it stopped or dropped, when it struck
/// nothing). With `cuePath`, the cue ball's segments up to there are appended to it.
PointF GhostBall(const PotSweepInput& input, double direction, std::vector<DrawnSegment>* cuePath = nullptr);

/// Cursors tried for a shown aim, nearest its direction first.
inline constexpr size_t kCursorTries = 64;

/// Asks of a prediction (its context once SimulateShot has run) whether it does what a cursor
/// is sought for.
using AimTest = std::function<bool(const ShotContext&)>;

/// Where the cursor goes for an aim in `direction`: of the first kCursorTries AimPixels of it,
/// the first from which the live loop's prediction at input.power passes `wanted`, else the
/// first; empty when the direction crosses no pixel of the aim area.
std::optional<IntPoint> CursorFor(const PotSweepInput& input, double direction, const AimTest& wanted);

/// What the programs show of one pocket's shown pot: the prediction of its aim up to the first
/// object ball's rest point, and how far the aim may turn either way and still pot.
struct PotPath {
  PotAim aim;                            ///< the shown aim (ShownPot)
  AimRun margin;                         ///< the aims round it that pot the same ball into the same pocket
  float travel = 0;                      ///< length of the object ball's path to its rest point, pixels
  PointF ghost;                          ///< the cue ball's centre where it meets the object ball, window pixels
  std::vector<DrawnSegment> cuePath;     ///< the cue ball's segments up to the ghost ball
  std::vector<DrawnSegment> objectPath;  ///< the object ball's segments up to its rest point
  /// Where the cursor goes for it (CursorFor): a cursor from which the live loop's prediction
  /// strikes a ball on first and pots it into the pocket; empty = nowhere.
  std::optional<IntPoint> cursor;
  friend bool operator==(const PotPath&, const PotPath&) = default;
};

/// Per pocket the path of its shown pot; empty for a pocket without a pot.
using ShownPots = std::array<std::optional<PotPath>, kPocketCount>;

/// Predicts the shown aim of every pocket of `map`, which SweepPots made from `input`.
ShownPots TraceShownPots(const PotSweepInput& input, const PotMap& map);

/// Colour of the margin bar, 0x00BBGGRR: cyan, which no ball and no line of the aim shows.
inline constexpr int32_t kMarginColour = 0xFFFF00;

/// Draws a run's margin bar: a line of width 3 from the first aim's ghost ball to the last's,
/// with a dot (radius 1, pen 3) at each end, in kMarginColour; a wide run draws a long bar.
void DrawMarginBar(const AimRun& run, LinePrimitive& line, CirclePrimitive& circle);

/// Draws every shown pot: the cue ball's path to the ghost ball in thin white lines, the ghost
/// ball's ring (radius BallRadius, pen 1, white), the object ball's path in its colour with the
/// prediction's line, and last the margin bar. Segments of no length are left out.
void DrawPotMap(const TableLayout& layout, const ShownPots& shown, LinePrimitive& line, ThinLinePrimitive& thin,
                CirclePrimitive& circle);

}  // namespace core
