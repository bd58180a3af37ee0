#include "core/shot_simulation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "core/geometry.h"
#include "core/geometry_inline.h"
#include "core/rounding.h"

namespace core {

namespace geo = inline_geometry;

namespace {

HitRecord NoHit(float impactDistance) {
  HitRecord r;
  r.ImpactDistance = impactDistance;
  return r;
}

// Highest valid index into Balls, whatever HighestIndex holds.
int LastBall(const BallTable& table) {
  return std::min<int>(table.HighestIndex, kObjectBallSlots - 1);
}

bool InSlots(int index) { return index >= 0 && index < kObjectBallSlots; }

void Draw(ShotContext& ctx, const BallRecord& ball, float x1, float y1, float x2, float y2) {
  ctx.line.Line(x1, y1, x2, y2, ball.Colour);
  if (ctx.record != nullptr) ctx.record->push_back({ball.Number, x1, y1, x2, y2, ball.Colour});
}

// A cheap screen that passes every object ball CollisionTest could report as a hit nearer than
// `limit`, and gives a lower bound of its impact distance, so that only those pay for the full
// test, nearest bound first. A hit needs the ball ahead of P (along the path, within a right
// angle) and either its centre within D of the path line or the balls overlapping; its impact
// point lies D from the ball's centre, so no nearer than dist − D ≥ along − D. The slack covers
// the single-precision rounding inside CollisionTest (angles from rounded differences, rounded
// distances and impact points) with a wide margin; a ball that passes is decided by
// CollisionTest alone, so the chosen ball is the same as without the screen.
struct PathScreen {
  float px, py;
  double cosA, sinA;
  double diameter;  // |D|

  static PathScreen Make(float px, float py, double theta, double diameter) {
    // Single-precision sine and cosine (off by ~1e-7, far inside the slack) are much cheaper;
    // directions outside the usual few turns keep the double ones, where a single angle would
    // lose too much.
    if (std::fabs(theta) <= 16) {
      const float a = static_cast<float>(theta);
      return {px, py, std::cos(a), std::sin(a), std::fabs(diameter)};
    }
    return {px, py, std::cos(theta), std::sin(theta), std::fabs(diameter)};
  }

  // True when the ball at (bx, by) may be chosen within `limit`; `bound` is then a lower bound
  // of its impact distance (−∞ when the arithmetic gave NaN, so that CollisionTest decides).
  // Written without branches: the caller runs it over every ball of every step.
  bool MayBeChosen(float bx, float by, float limit, double& bound) const {
    const double ox = static_cast<double>(bx) - px, oy = static_cast<double>(by) - py;
    const double slack = 1 + 1e-3 * (std::fabs(ox) + std::fabs(oy) + diameter) +
                         1e-5 * (std::fabs(bx) + std::fabs(by));
    const double along = ox * cosA + oy * sinA;
    const double reach = diameter + slack;
    const double perp = std::fabs(oy * cosA - ox * sinA);
    const bool behind = along < -slack;
    const bool beside = (perp > reach) & (ox * ox + oy * oy > reach * reach);
    const double near = along - reach;
    const bool beyond = near >= limit;
    bound = std::isnan(near) ? -HUGE_VAL : near;  // NaN passes on to CollisionTest, which rejects it
    return !(behind | beside | beyond);
  }
};

// An object ball that passed the screen, with the lower bound of its impact distance.
struct Candidate {
  double bound;
  int index;
};

// The screen of every object ball of one step, in single precision over whole blocks of balls,
// which the compiler turns into vector code. Single-precision differences and products err by
// about 1e-7 of the coordinates, a thousandth of what the slack allows; coordinates beyond a
// million pixels (never on a table, but a malformed input might hold them) or not finite take
// the double-precision screen instead. Writes the balls that pass to `out` in index order and
// returns how many.
constexpr int kScreenLanes = BallLanes::kCount;
constexpr float kSingleScreenRange = 1e6f;

bool InScreenRange(float v) { return std::fabs(v) <= kSingleScreenRange; }

// Fills `lanes` from the table's object balls, none of them struck.
void FillLanes(BallLanes& lanes, const BallTable& table) {
  const int last = LastBall(table);
  bool inRange = true;
  for (int i = 0; i < kScreenLanes; ++i) {
    const bool used = i <= last;
    lanes.x[i] = used ? table.Balls[i].X : 0;
    lanes.y[i] = used ? table.Balls[i].Y : 0;
    inRange = inRange && InScreenRange(lanes.x[i]) && InScreenRange(lanes.y[i]);
  }
  lanes.struck = 0;
  lanes.inRange = inRange;
  lanes.valid = true;
}

int ScreenBalls(const PathScreen& screen, const BallTable& table, const BallRecord& ball, const BallLanes& kept,
                std::array<Candidate, kObjectBallSlots>& out) {
  const int last = LastBall(table);
  // The balls that may be struck: those in use, not yet struck, and not the moving ball.
  uint32_t open = last >= 0 ? (2u << last) - 1 : 0;
  if (ball.Number >= 0 && ball.Number < kScreenLanes) open &= ~(1u << ball.Number);
  if (!kept.valid) {
    // A step outside a whole prediction: the centres and Struck flags come from the balls.
    BallLanes gathered;
    FillLanes(gathered, table);
    for (int i = 0; i <= last; ++i) gathered.struck |= static_cast<uint32_t>(table.Balls[i].Struck) << i;
    return ScreenBalls(screen, table, ball, gathered, out);
  }
  open &= ~kept.struck;
  const BallLanes* lanes = &kept;
  int count = 0;
  if (!lanes->inRange || !InScreenRange(screen.px) || !InScreenRange(screen.py)) {
    for (int i = 0; i <= last; ++i) {
      double nearest = 0;
      if (((open >> i) & 1) && screen.MayBeChosen(table.Balls[i].X, table.Balls[i].Y, ball.Power, nearest)) {
        out[count++] = {nearest, i};
      }
    }
    return count;
  }
  const float* bx = lanes->x.data();
  const float* by = lanes->y.data();
  const float px = screen.px, py = screen.py;
  const float c = static_cast<float>(screen.cosA), s = static_cast<float>(screen.sinA);
  const float d = static_cast<float>(screen.diameter);
  const float limit = ball.Power;
  alignas(16) float bound[kScreenLanes];
  alignas(16) int32_t pass[kScreenLanes];
  for (int i = 0; i < kScreenLanes; ++i) {
    const float ox = bx[i] - px, oy = by[i] - py;
    const float slack = 1 + 1e-3f * (std::fabs(ox) + std::fabs(oy) + d) + 1e-5f * (std::fabs(bx[i]) + std::fabs(by[i]));
    const float along = ox * c + oy * s;
    const float reach = d + slack;
    const float perp = std::fabs(oy * c - ox * s);
    const bool behind = along < -slack;
    const bool beside = (perp > reach) & (ox * ox + oy * oy > reach * reach);
    bound[i] = along - reach;
    const bool beyond = bound[i] >= limit;
    pass[i] = !(behind | beside | beyond);
  }
  // The pass flags as one bit per ball, four at a time.
  uint32_t passed = 0;
  for (int i = 0; i < kScreenLanes; i += 4) {
    passed |= static_cast<uint32_t>(pass[i] | pass[i + 1] << 1 | pass[i + 2] << 2 | pass[i + 3] << 3) << i;
  }
  for (passed &= open; passed != 0; passed &= passed - 1) {
    const int i = std::countr_zero(passed);
    out[count++] = {std::isnan(bound[i]) ? -HUGE_VAL : bound[i], i};  // NaN: CollisionTest decides
  }
  return count;
}

void PlaceAt(BallRecord& ball, float x, float y) {
  ball.SegStartX = ball.SegEndX = x;
  ball.SegStartY = ball.SegEndY = y;
}

}  // namespace

HitRecord CollisionTest(const TableLayout& layout, float sx, float sy, float bx, float by,
                        double a) {
  const HitRecord fault = NoHit(kNoHitDistance);
  const double d = layout.BallDiameter;
  if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(bx) || !std::isfinite(by) ||
      !std::isfinite(a) || !std::isfinite(d)) {
    return fault;
  }
  // The differences are single-precision arguments of AngleOf.
  double delta = geo::AngleOf(bx - sx, by - sy) - a;
  if (delta > kPi) delta -= kTwoPi;
  if (delta < -kPi) delta += kTwoPi;

  const float dist = geo::Distance(bx, by, sx, sy);
  if (dist == 0) return NoHit(0);
  // Half-width of the cone of directions in which the moving ball touches the object ball; with
  // overlapping balls it is π/2, so anything up to a right angle either side is a hit.
  const double alpha = geo::ArcSinClamped(d / dist);
  if (std::fabs(alpha) < std::fabs(delta)) return NoHit(kNoHitDistance);
  if (d == 0) return fault;  // the ball dead ahead: the lateral offset would divide by zero

  const double t = std::min(dist * std::sin(delta) / d, 1.0);
  double beta = geo::ArcSinClamped(t);
  geo::WrapPositive(beta);
  HitRecord r;
  r.ObjectDirection = beta + a;
  geo::WrapPositive(r.ObjectDirection);
  // The moving ball leaves at right angles to the line of centres, away from the object ball.
  r.DeflectDirection = delta >= 0 ? r.ObjectDirection - kHalfPi : r.ObjectDirection + kHalfPi;
  geo::WrapPositive(r.DeflectDirection);
  r.DeflectTurn = std::fabs(r.DeflectDirection - a);
  // The impact point lies one diameter back from the object ball along its departure line, which
  // is found through the struck ball's cushion point.
  const PointF c = CushionPoint(layout, bx, by, r.ObjectDirection);
  const PointF impact = ExtendBeyond(layout, c.x, c.y, bx, by);
  r.ImpactX = impact.x;
  r.ImpactY = impact.y;
  r.ImpactDistance = geo::Distance(impact.x, impact.y, sx, sy);
  if (!std::isfinite(r.ObjectDirection) || !std::isfinite(r.DeflectDirection) ||
      !std::isfinite(r.DeflectTurn) || !std::isfinite(r.ImpactX) || !std::isfinite(r.ImpactY) ||
      !std::isfinite(r.ImpactDistance)) {
    return fault;
  }
  r.Hit = true;
  return r;
}

bool StepBall(ShotContext& ctx, BallRecord& ball) {
  const TableLayout& layout = ctx.layout;
  BallTable& table = ctx.table;
  ShotState& shot = ctx.shot;
  const float px = ball.SegEndX, py = ball.SegEndY;
  const double theta = ball.Direction;

  // The nearest object ball whose impact point lies within the budget; the sentinel distance
  // 5000 bounds the search, ties keep the lower index and an impact at P itself never counts.
  // Candidates are tested nearest bound first, and the search stops once a bound lies beyond
  // the nearest impact found: no ball left can come nearer, nor tie with a lower index.
  const PathScreen screen = PathScreen::Make(px, py, theta, layout.BallDiameter);
  std::array<Candidate, kObjectBallSlots> candidates;
  const int count = ScreenBalls(screen, table, ball, ctx.lanes, candidates);
  // Insertion sort by bound, then index: a handful of candidates at most.
  for (int n = 1; n < count; ++n) {
    const Candidate c = candidates[n];
    int m = n;
    for (; m > 0 && (candidates[m - 1].bound > c.bound ||
                     (candidates[m - 1].bound == c.bound && candidates[m - 1].index > c.index));
         --m) {
      candidates[m] = candidates[m - 1];
    }
    candidates[m] = c;
  }
  int chosen = -1;
  HitRecord hit = NoHit(kNoHitDistance);
  for (int n = 0; n < count && !(candidates[n].bound > hit.ImpactDistance); ++n) {
    const int i = candidates[n].index;
    const BallRecord& target = table.Balls[i];
    const HitRecord h = CollisionTest(layout, px, py, target.X, target.Y, theta);
    if (h.Hit && h.ImpactDistance != 0 && h.ImpactDistance < ball.Power &&
        (h.ImpactDistance < hit.ImpactDistance || (h.ImpactDistance == hit.ImpactDistance && i < chosen))) {
      chosen = i;
      hit = h;
    }
  }

  if (chosen >= 0) {
    const int16_t k = static_cast<int16_t>(chosen);
    table.Balls[k].Struck = true;
    ctx.lanes.struck |= 1u << k;
    if (ball.Number == kCueNumber && InSlots(shot.CueHitCount)) {
      shot.CueHits[shot.CueHitCount] = k;
      ++shot.CueHitCount;
    }
    if (ball.Number == shot.CueHits[0]) shot.ChainHits[0] = k;
    if (InSlots(shot.ChainHitCount + 1) && ball.Number == shot.ChainHits[shot.ChainHitCount]) {
      ++shot.ChainHitCount;
      shot.ChainHits[shot.ChainHitCount] = k;
    }
    ball.Direction = hit.DeflectDirection;
    ball.SegStartX = px;
    ball.SegStartY = py;
    ball.SegEndX = hit.ImpactX;
    ball.SegEndY = hit.ImpactY;
    Draw(ctx, ball, px, py, hit.ImpactX, hit.ImpactY);
    const float length = geo::Distance(px, py, hit.ImpactX, hit.ImpactY);
    const double rest = static_cast<double>(ball.Power) - length;
    // |sin| and |cos| of the turn are |cos| and |sin| of the cut angle: a full-ball hit hands the
    // whole remainder on, a thin cut keeps most of it with the moving ball.
    const double turn = hit.DeflectTurn;
    const float share = ToSingle(rest * std::pow(std::fabs(std::sin(turn)), ctx.AnglePower));
    ball.Power = ToSingle(rest * std::pow(std::fabs(std::cos(turn)), ctx.AnglePower));
    PlaceAt(ball, hit.ImpactX, hit.ImpactY);
    table.Balls[k].Direction = hit.ObjectDirection;
    table.Balls[k].Power = ToSingle(share * kStruckShare);
    shot.MovingIndex = k;
    return true;
  }

  const PointF c = CushionPoint(layout, px, py, theta);
  const float length = geo::Distance(px, py, c.x, c.y);
  if (length < ball.Power) {
    ball.SegStartX = px;
    ball.SegStartY = py;
    ball.SegEndX = c.x;
    ball.SegEndY = c.y;
    Draw(ctx, ball, px, py, c.x, c.y);
    ball.Power = ToSingle((static_cast<double>(ball.Power) - length) * ctx.ReboundRate);
    PlaceAt(ball, c.x, c.y);
    ball.Direction = ReboundAngle(layout, c.x, c.y, theta);
    // Far-off points saturate and so lie in no mouth.
    if (InPocketMouth(layout, RoundPixel16(c.x), RoundPixel16(c.y))) {
      ball.Power = 0;
      ball.RestX = c.x;
      ball.RestY = c.y;
    }
    return true;
  }
  const PointF rest = PointAlong(layout, px, py, theta, ball.Power);
  ball.RestX = rest.x;
  ball.RestY = rest.y;
  Draw(ctx, ball, px, py, rest.x, rest.y);
  ball.Power = 0;
  return false;
}

bool SimulateCuePhase(ShotContext& ctx) {
  BallTable& table = ctx.table;
  ShotState& shot = ctx.shot;
  const auto reset = [&](int i) {
    BallRecord& b = table.Balls[i];
    b.Number = static_cast<int16_t>(i);
    b.Struck = false;
    b.Power = 0;
    PlaceAt(b, b.X, b.Y);
    b.RestX = b.RestY = 0;
  };
  if (ctx.ballsStayPut && ctx.lanes.valid) {
    // Only a struck ball moves or changes in a prediction; the others are still as reset.
    for (uint32_t struck = ctx.lanes.struck; struck != 0; struck &= struck - 1) reset(std::countr_zero(struck));
    ctx.lanes.struck = 0;
  } else {
    for (int i = 0; i <= LastBall(table); ++i) reset(i);
    FillLanes(ctx.lanes, table);
  }
  shot.CueHitCount = 0;
  shot.ChainHitCount = 0;
  shot.CueHits = EmptyHitList();
  shot.ChainHits = EmptyHitList();
  BallRecord& cue = table.Cue;
  PlaceAt(cue, cue.X, cue.Y);
  cue.Number = kCueNumber;
  cue.RestX = cue.RestY = 0;

  // Any number of cushion segments until the cue ball strikes a ball, drops or stops.
  bool last = false;
  for (int steps = 0; cue.Power > 0 && shot.CueHits[0] == kNoBall; ++steps) {
    if (steps == kMaxCueSegments) {
      cue.RestX = cue.SegEndX;
      cue.RestY = cue.SegEndY;
      cue.Power = 0;
      return false;
    }
    last = StepBall(ctx, cue);
  }
  return last;
}

void SimulateObjectPhase(ShotContext& ctx) {
  BallTable& table = ctx.table;
  ShotState& shot = ctx.shot;
  // Up to four steps along the chain that the first object ball starts (MovingIndex follows
  // each newly struck ball), then one more step of the first object ball.
  const int16_t first = shot.CueHits[0];
  if (!InSlots(first)) return;
  shot.MovingIndex = first;
  StepBall(ctx, table.Balls[first]);
  for (int n = 0; n < 3; ++n) {
    BallRecord& moving = table.Balls[shot.MovingIndex];
    if (moving.Power > 0) StepBall(ctx, moving);
  }
  if (table.Balls[first].Power > 0) StepBall(ctx, table.Balls[first]);
}

void SimulateShot(ShotContext& ctx) {
  if (SimulateCuePhase(ctx)) {
    SimulateObjectPhase(ctx);
    StepBall(ctx, ctx.table.Cue);
  }
  ctx.lanes.valid = false;
}

}  // namespace core
