#pragma once
// The shot prediction: moves the cue ball and the balls it sets in motion along straight segments
// with cushion rebounds and collisions, drawing each segment through the host's line primitive.
#include <array>
#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "core/host.h"
#include "core/table_model.h"

namespace core {

/// Result of testing one moving ball against one object ball.
struct HitRecord {
  bool Hit = false;             ///< the moving ball's path touches the object ball
  double ObjectDirection = 0;   ///< direction of the struck ball along the line of centres, radians
  double DeflectDirection = 0;  ///< direction of the moving ball after the impact, radians
  double DeflectTurn = 0;       ///< |DeflectDirection − direction before impact|, radians, not wrapped
  float ImpactX = 0;            ///< moving ball's centre at impact, window pixels
  float ImpactY = 0;            ///< moving ball's centre at impact, window pixels
  float ImpactDistance = 0;     ///< from the moving ball's position to the impact point, pixels
};

inline constexpr float kNoHitDistance = 5000;  ///< ImpactDistance of a ball off the path, pixels
inline constexpr double kStruckShare = 0.98;   ///< part of its share that a struck ball keeps

/// Most StepBall calls of the cue phase (cue-ball segments up to the first object ball). With a
/// ReboundRate below 1 the budget shrinks at every cushion; at the default 0.7825 even a budget of
/// FLT_MAX runs out within about 330 cushions, so the bound does not act there. It exists for a
/// ReboundRate of 1 or more (or a budget that otherwise never shrinks): after this many segments
/// the cue ball stops where its last segment ended, as if it had come to rest there (RestX/RestY
/// set, Power 0), and the prediction ends without the object-ball phase or the final cue step.
inline constexpr int kMaxCueSegments = 1000;

/// A drawn segment with the ball that ran it, for callers that keep a record.
struct DrawnSegment {
  int16_t ball = 0;  ///< Number of the moving ball; −1 for the cue ball
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  ///< end points as handed to the line primitive, pixels
  int32_t colour = 0;                    ///< 0x00BBGGRR
  friend bool operator==(const DrawnSegment&, const DrawnSegment&) = default;
};

/// The object balls' centres as the collision screen reads them during one prediction.
struct BallLanes {
  static constexpr int kCount = 24;  ///< object-ball slots rounded up to whole blocks of four
  std::array<float, kCount> x{}, y{};  ///< centres, window pixels; 0 beyond HighestIndex
  uint32_t struck = 0;    ///< bit i set: Balls[i].Struck
  bool inRange = false;   ///< every centre lies within the single-precision screen's range
  bool valid = false;     ///< filled by SimulateCuePhase, given up at the end of SimulateShot
  /// The lanes whose centres lie within `reach` of the line through (px, py) along the unit
  /// vector (ux, uy), and no farther behind (px, py) than that, one bit each (every lane, used or
  /// not); in single precision, which errs by under 1e-3 pixels on a table.
  uint32_t NearLine(float px, float py, float ux, float uy, float reach) const;
};

/// What the steps that start from a ball's own centre (X, Y) have in common while the balls stay
/// put: the cue ball's first step of every prediction, and a struck ball's first. A caller that
/// sweeps aims keeps one for all its predictions (ShotContext::centres).
struct CentreSights {
  static constexpr int kCueSlot = kObjectBallSlots;  ///< the cue ball's entry; object balls by Number
  /// One moving ball's part: the object balls as seen from its centre, in lanes as BallLanes, and
  /// its cushion point after it was struck.
  struct Mover {
    bool seen = false;   ///< angle, alpha, dist, nearest and open hold the balls as seen from (x, y)
    float x = 0, y = 0;  ///< window pixels
    std::array<double, BallLanes::kCount> angle{};    ///< AngleOf ball i's centre from (x, y), radians
    std::array<double, BallLanes::kCount> alpha{};    ///< |half-width of its cone of contact|, radians
    std::array<float, BallLanes::kCount> dist{};      ///< Distance to its centre, pixels
    std::array<double, BallLanes::kCount> nearest{};  ///< lower bound of an impact distance on it, pixels
    /// The same in single precision for the screen, widened so that it passes every ball the
    /// double values could: angle, alpha plus a margin for the rounding, nearest.
    std::array<float, BallLanes::kCount> angleF{}, alphaF{}, nearestF{};
    uint32_t open = 0;  ///< bit i: some direction may hit ball i (finite centres that do not coincide)
    /// Directions in kSectors equal arcs of the turn: bit i of sectors[s] set when the screen may
    /// pass ball i for a direction in arc s, so that a step looks only at the balls of its arc.
    static constexpr int kSectors = 128;
    std::array<uint32_t, kSectors> sectors{};
    /// The open balls of the sector of `direction`, in [0, 2π): every ball that a step from
    /// (x, y) in that direction may strike is among them.
    uint32_t SectorBalls(double direction) const;
    bool departed = false;           ///< `cushion` is CushionPoint(departX, departY, departure)
    float departX = 0, departY = 0;  ///< window pixels
    double departure = 0;            ///< radians
    PointF cushion;                  ///< window pixels
  };
  std::array<Mover, kObjectBallSlots + 1> movers{};  ///< by slot
};

/// What one prediction reads and writes, borrowed from the form that runs it.
struct ShotContext {
  const TableLayout& layout;  ///< active layout: inner rectangle and BallDiameter
  double ReboundRate;         ///< share of the remaining travel kept after a cushion
  double AnglePower;          ///< exponent on the shares of a collision
  BallTable& table;           ///< balls; Cue.Direction and Cue.Power hold the aim
  ShotState& shot;            ///< hit lists and MovingIndex, rewritten by each prediction
  LinePrimitive& line;        ///< the host's line primitive
  std::vector<DrawnSegment>* record = nullptr;  ///< when set, every drawn segment is appended
  /// The caller sweeps aims over the same balls and calls SimulateCuePhase again without
  /// SimulateShot in between, changing nothing but the cue ball's aim: the later predictions
  /// then reset only the balls the previous one struck.
  bool ballsStayPut = false;
  /// When set together with ballsStayPut, the steps from a ball's own centre take what they need
  /// of the other balls from here, worked out once for all the predictions (the caller owns it).
  CentreSights* centres = nullptr;
  /// False: nothing is drawn or recorded (a caller that only reads the balls afterwards).
  bool draws = true;
  /// True: the caller never moves the cue ball on after it has struck its first object ball, so
  /// the travel it keeps from that collision is not worked out (its Power is left at 0).
  bool cueStopsAtFirstBall = false;
  /// True: when the cue ball's first object ball strikes another, the struck ball's travel is
  /// kept in travelLater instead of worked out (its Power is left at 0), for a caller that seldom
  /// moves that ball and then calls GiveStruckTravel first.
  bool struckTravelLater = false;
  /// The struck ball and what its travel is worked out from (StruckTravel).
  struct TravelLater {
    int16_t ball = kNoBall;  ///< index into Balls; kNoBall = none yet
    double rest = 0;         ///< the moving ball's travel left at the impact, pixels
    double turn = 0;         ///< DeflectTurn of the collision, radians
  };
  TravelLater travelLater{};
  /// Kept by the prediction itself: from SimulateCuePhase until SimulateShot ends, StepBall reads
  /// the centres and Struck flags from here, so the balls must not be moved or marked in between.
  BallLanes lanes{};
  /// Written by SimulateCuePhase: the segments the cue ball ran in it. When it struck a ball, all
  /// but the last ended at a cushion.
  int32_t cueSegments = 0;
};

/// Tests a ball at (sx, sy) moving in direction a against an object ball at (bx, by). Coinciding
/// centres give no hit with ImpactDistance 0, a ball off the path no hit with 5000; an arithmetic
/// fault (for example BallDiameter 0 with the ball dead ahead) gives no hit with 5000.
HitRecord CollisionTest(const TableLayout& layout, float sx, float sy, float bx, float by, double a);

/// The travel a struck ball receives from a collision that left the moving ball `rest` pixels
/// and turned it by `turn` (DeflectTurn): rest × |sin turn|^anglePower in single precision, of
/// which it keeps kStruckShare.
float StruckTravel(double rest, double turn, double anglePower);

/// Gives the ball kept in ctx.travelLater the travel StepBall left unworked.
void GiveStruckTravel(ShotContext& ctx);

/// Advances `ball` by one segment: to the nearest object ball its path touches within its Power,
/// to the cushion, or to its rest point. True when the segment ended at a contact (a ball struck or
/// a cushion reached), false when the ball came to rest on the cloth.
bool StepBall(ShotContext& ctx, BallRecord& ball);

/// Runs one whole prediction from Cue.Direction and Cue.Power and draws every segment. Leaves the
/// hit lists, MovingIndex, the Struck flags, rest points, Power and Direction of the moved balls;
/// the cue ball's Power is spent, so the caller sets the aim again before every prediction.
void SimulateShot(ShotContext& ctx);

/// The parts of SimulateShot, for callers that stop early: SimulateShot is SimulateCuePhase, and
/// when that returns true SimulateObjectPhase and one last StepBall of the cue ball.
/// SimulateCuePhase resets the balls and the hit lists and runs the cue ball until it strikes a
/// ball, drops or stops; true when the object-ball phase follows (the last cue segment ended at
/// a contact).
bool SimulateCuePhase(ShotContext& ctx);
/// The chain of the first object ball (CueHits[0]), then its last step; nothing when the cue
/// ball struck no ball. Afterwards the first object ball's rest point is final: the last cue
/// step never moves it.
void SimulateObjectPhase(ShotContext& ctx);

}  // namespace core
