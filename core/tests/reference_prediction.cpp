// The shot prediction exactly as it stood before the potting map's optimisations, kept as the
// yardstick that the optimised prediction and the potting map must match bit for bit.
#include "core/tests/reference_prediction.h"

#include <algorithm>
#include <cmath>

#include "core/geometry.h"
#include "core/rounding.h"

namespace core::reference {

namespace {

PointF TopLeft(const TableLayout& layout) {
  return {static_cast<float>(layout.InnerLeft), static_cast<float>(layout.InnerTop)};
}

bool Finite(const PointF& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

PointF ReferenceCushionPoint(const TableLayout& layout, float x, float y, double a) {
  const PointF fault = TopLeft(layout);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(a)) return fault;
  const double left = layout.InnerLeft, top = layout.InnerTop;
  const double right = layout.InnerRight, bottom = layout.InnerBottom;

  // Step 1: the top or bottom line; a = 0, a = π and angles outside (0, 2π) leave (0, 0).
  PointF result{0, 0};
  if (kPi < a && a < kTwoPi) {
    const double t = std::tan(a);
    if (t == 0) return fault;
    result = {ToSingle(x - (y - top) / t), static_cast<float>(top)};
  } else if (0 < a && a < kPi) {
    const double t = std::tan(a);
    if (t == 0) return fault;
    result = {ToSingle(x - (y - bottom) / t), static_cast<float>(bottom)};
  }
  if (!Finite(result)) return fault;
  // Step 2: the horizontal contact lies within the table's width (tested on the stored single).
  if (left <= result.x && result.x <= right) return result;
  // Step 3: the left or right line; exactly π/2 and 3π/2 keep the step-1 point.
  PointF side = result;
  if (kHalfPi < a && a < kThreeHalfPi) {
    side = {static_cast<float>(left), ToSingle(y - (x - left) * std::tan(a))};
  } else if (a < kHalfPi || a > kThreeHalfPi) {
    side = {static_cast<float>(right), ToSingle(y - (x - right) * std::tan(a))};
  }
  return Finite(side) ? side : fault;
}

}  // namespace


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
// `limit`, so that only those pay for the full test. A hit needs the ball ahead of P (along the
// path, within a right angle) and either its centre within D of the path line or the balls
// overlapping; its impact point lies D from the ball's centre, so no nearer than dist − D ≥
// along − D. The slack covers the single-precision rounding inside CollisionTest (angles from
// rounded differences, rounded distances and impact points) with a wide margin; a ball that
// passes is decided by CollisionTest alone, so the chosen ball is the same as without the screen.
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

  bool MayBeChosen(float bx, float by, float limit) const {
    const double ox = static_cast<double>(bx) - px, oy = static_cast<double>(by) - py;
    const double slack = 1 + 1e-3 * (std::fabs(ox) + std::fabs(oy) + diameter) +
                         1e-5 * (std::fabs(bx) + std::fabs(by));
    const double along = ox * cosA + oy * sinA;
    if (along < -slack) return false;  // behind
    const double reach = diameter + slack;
    const double perp = std::fabs(oy * cosA - ox * sinA);
    if (perp > reach && ox * ox + oy * oy > reach * reach) return false;  // beside the path
    return !(along - reach >= limit);  // NaN passes on to CollisionTest, which rejects it
  }
};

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
  double delta = AngleOf(bx - sx, by - sy) - a;
  if (delta > kPi) delta -= kTwoPi;
  if (delta < -kPi) delta += kTwoPi;

  const float dist = Distance(bx, by, sx, sy);
  if (dist == 0) return NoHit(0);
  // Half-width of the cone of directions in which the moving ball touches the object ball; with
  // overlapping balls it is π/2, so anything up to a right angle either side is a hit.
  const double alpha = ArcSinClamped(d / dist);
  if (std::fabs(alpha) < std::fabs(delta)) return NoHit(kNoHitDistance);
  if (d == 0) return fault;  // the ball dead ahead: the lateral offset would divide by zero

  const double t = std::min(dist * std::sin(delta) / d, 1.0);
  double beta = ArcSinClamped(t);
  WrapPositive(beta);
  HitRecord r;
  r.ObjectDirection = beta + a;
  WrapPositive(r.ObjectDirection);
  // The moving ball leaves at right angles to the line of centres, away from the object ball.
  r.DeflectDirection = delta >= 0 ? r.ObjectDirection - kHalfPi : r.ObjectDirection + kHalfPi;
  WrapPositive(r.DeflectDirection);
  r.DeflectTurn = std::fabs(r.DeflectDirection - a);
  // The impact point lies one diameter back from the object ball along its departure line, which
  // is found through the struck ball's cushion point.
  const PointF c = ReferenceCushionPoint(layout, bx, by, r.ObjectDirection);
  const PointF impact = ExtendBeyond(layout, c.x, c.y, bx, by);
  r.ImpactX = impact.x;
  r.ImpactY = impact.y;
  r.ImpactDistance = Distance(impact.x, impact.y, sx, sy);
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
  int chosen = -1;
  HitRecord hit = NoHit(kNoHitDistance);
  const PathScreen screen = PathScreen::Make(px, py, theta, layout.BallDiameter);
  for (int i = 0; i <= LastBall(table); ++i) {
    const BallRecord& target = table.Balls[i];
    if (i == ball.Number || target.Struck) continue;
    const float limit = std::min(hit.ImpactDistance, ball.Power);
    if (!screen.MayBeChosen(target.X, target.Y, limit)) continue;
    const HitRecord h = reference::CollisionTest(layout, px, py, target.X, target.Y, theta);
    if (h.Hit && h.ImpactDistance != 0 && h.ImpactDistance < hit.ImpactDistance &&
        h.ImpactDistance < ball.Power) {
      chosen = i;
      hit = h;
    }
  }

  if (chosen >= 0) {
    const int16_t k = static_cast<int16_t>(chosen);
    table.Balls[k].Struck = true;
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
    const float length = Distance(px, py, hit.ImpactX, hit.ImpactY);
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

  const PointF c = ReferenceCushionPoint(layout, px, py, theta);
  const float length = Distance(px, py, c.x, c.y);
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

void SimulateShot(ShotContext& ctx) {
  BallTable& table = ctx.table;
  ShotState& shot = ctx.shot;
  for (int i = 0; i <= LastBall(table); ++i) {
    BallRecord& b = table.Balls[i];
    b.Number = static_cast<int16_t>(i);
    b.Struck = false;
    b.Power = 0;
    PlaceAt(b, b.X, b.Y);
    b.RestX = b.RestY = 0;
  }
  shot.CueHitCount = 0;
  shot.ChainHitCount = 0;
  shot.CueHits.fill(kNoBall);
  shot.ChainHits.fill(kNoBall);
  BallRecord& cue = table.Cue;
  PlaceAt(cue, cue.X, cue.Y);
  cue.Number = kCueNumber;
  cue.RestX = cue.RestY = 0;

  // Cue phase: any number of cushion segments until the cue ball strikes a ball, drops or stops.
  bool last = false;
  for (int steps = 0; cue.Power > 0 && shot.CueHits[0] == kNoBall; ++steps) {
    if (steps == kMaxCueSegments) {
      cue.RestX = cue.SegEndX;
      cue.RestY = cue.SegEndY;
      cue.Power = 0;
      return;
    }
    last = reference::StepBall(ctx, cue);
  }
  if (!last) return;

  // Object-ball phase: up to four steps along the chain that the first object ball starts
  // (MovingIndex follows each newly struck ball), then one more step of the first object ball.
  const int16_t first = shot.CueHits[0];
  if (InSlots(first)) {
    shot.MovingIndex = first;
    reference::StepBall(ctx, table.Balls[first]);
    for (int n = 0; n < 3; ++n) {
      BallRecord& moving = table.Balls[shot.MovingIndex];
      if (moving.Power > 0) reference::StepBall(ctx, moving);
    }
    if (table.Balls[first].Power > 0) reference::StepBall(ctx, table.Balls[first]);
  }
  reference::StepBall(ctx, cue);
}

}  // namespace core::reference
