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
  if (!ctx.draws) return;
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

  // The allowance for rounding in the bound below, for a ball at (bx, by) and (ox, oy) from the
  // start: it grows with the distances and coordinates that the arithmetic handles.
  static double Slack(double ox, double oy, float bx, float by, double diameter) {
    return 1 + 1e-3 * (std::fabs(ox) + std::fabs(oy) + diameter) + 1e-5 * (std::fabs(bx) + std::fabs(by));
  }

  // True when the ball at (bx, by) may be chosen within `limit`; `bound` is then a lower bound
  // of its impact distance (−∞ when the arithmetic gave NaN, so that CollisionTest decides).
  // Written without branches: the caller runs it over every ball of every step.
  bool MayBeChosen(float bx, float by, float limit, double& bound) const {
    const double ox = static_cast<double>(bx) - px, oy = static_cast<double>(by) - py;
    const double slack = Slack(ox, oy, bx, by, diameter);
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

// 2^i for lane i.
template <typename T>
constexpr std::array<T, kScreenLanes> kLaneBit = [] {
  std::array<T, kScreenLanes> bits{};
  for (int i = 0; i < kScreenLanes; ++i) bits[i] = static_cast<T>(1u << i);
  return bits;
}();

// The lanes whose pass is 1 rather than 0 as one bit each: the sum of 2^i over them, exact in
// either precision (it stays below 2^24). The partial sums fill one vector register.
template <typename T>
uint32_t PackLanes(const T (&pass)[kScreenLanes]) {
  constexpr int kWidth = 16 / sizeof(T);
  T sums[kWidth] = {};
  for (int i = 0; i < kScreenLanes; i += kWidth) {
    for (int k = 0; k < kWidth; ++k) sums[k] += pass[i + k] * kLaneBit<T>[i + k];
  }
  T total = 0;
  for (const T sum : sums) total += sum;
  return static_cast<uint32_t>(total);
}

}  // namespace

uint32_t BallLanes::NearLine(float px, float py, float ux, float uy, float reach) const {
  alignas(16) float pass[kScreenLanes];
  for (int i = 0; i < kScreenLanes; ++i) {
    const float ox = x[i] - px, oy = y[i] - py;
    const bool near = (std::fabs(ox * uy - oy * ux) <= reach) & (ox * ux + oy * uy >= -reach);
    pass[i] = near ? 1.0f : 0.0f;
  }
  return PackLanes(pass);
}

namespace {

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
  alignas(16) float pass[kScreenLanes];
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
    pass[i] = (behind | beside | beyond) ? 0.0f : 1.0f;
  }
  uint32_t passed = PackLanes(pass);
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

namespace {

// What CollisionTest works out from the two centres alone, before the direction enters.
struct Sight {
  double angle = 0;  // AngleOf the object ball's centre from the moving ball's
  double alpha = 0;  // half-width of the cone of directions that touch the object ball
  float dist = 0;    // between the centres
};

// CollisionTest's first part, from finite centres.
inline Sight SightOf(const TableLayout& layout, float sx, float sy, float bx, float by) {
  Sight s;
  // The differences are single-precision arguments of AngleOf.
  s.angle = geo::AngleOf(bx - sx, by - sy);
  s.dist = geo::Distance(bx, by, sx, sy);
  // Half-width of the cone of directions in which the moving ball touches the object ball; with
  // overlapping balls it is π/2, so anything up to a right angle either side is a hit.
  if (s.dist != 0) s.alpha = geo::ArcSinClamped(layout.BallDiameter / s.dist);
  return s;
}

// The rest of CollisionTest, from the sight of the same finite centres (only |alpha| matters);
// `cushion` receives the struck ball's cushion point along ObjectDirection when there is a hit.
HitRecord Collide(const TableLayout& layout, float sx, float sy, float bx, float by, double a, const Sight& s,
                  PointF& cushion) {
  const HitRecord fault = NoHit(kNoHitDistance);
  const double d = layout.BallDiameter;
  double delta = s.angle - a;
  if (delta > kPi) delta -= kTwoPi;
  if (delta < -kPi) delta += kTwoPi;
  if (s.dist == 0) return NoHit(0);
  if (std::fabs(s.alpha) < std::fabs(delta)) return NoHit(kNoHitDistance);
  if (d == 0) return fault;  // the ball dead ahead: the lateral offset would divide by zero

  const double t = std::min(s.dist * std::sin(delta) / d, 1.0);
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
  cushion = CushionPoint(layout, bx, by, r.ObjectDirection);
  const PointF impact = ExtendBeyond(layout, cushion.x, cushion.y, bx, by);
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

bool Finite(const TableLayout& layout, float sx, float sy, float bx, float by) {
  return std::isfinite(sx) && std::isfinite(sy) && std::isfinite(bx) && std::isfinite(by) &&
         std::isfinite(layout.BallDiameter);
}

// CollisionTest that also gives the struck ball's cushion point. Inline, with SightOf, so that a
// step pays one call per candidate rather than three.
inline HitRecord Collision(const TableLayout& layout, float sx, float sy, float bx, float by, double a,
                           PointF& cushion) {
  if (!Finite(layout, sx, sy, bx, by) || !std::isfinite(a)) return NoHit(kNoHitDistance);
  return Collide(layout, sx, sy, bx, by, a, SightOf(layout, sx, sy, bx, by), cushion);
}

// What the single-precision screen of the sights adds to a cone's half-width: more than the
// rounding of the angles and of their difference to single precision (a few 1e-7 radians for
// angles below 2π), so that it passes every ball the double-precision test would.
constexpr float kSightAngleMargin = 1e-5f;

// True when a ball seen at `angle` with a cone of contact `alpha` wide either side and a bound
// `nearest` on its impact distance may be hit in direction theta within `power`: the angle from
// the direction to the ball is taken as the nearer way round, never more than CollisionTest's
// wrapped one, so no ball that CollisionTest could report as a hit is left out.
template <typename T>
bool InSight(T angle, T alpha, T nearest, T theta, T power) {
  constexpr T kTurn = static_cast<T>(kTwoPi);
  const T turn = std::fabs(angle - theta);
  return !(std::min(turn, kTurn - turn) > alpha) && !(nearest >= power);
}

constexpr int kSectors = CentreSights::Mover::kSectors;
constexpr double kSectorsPerRadian = kSectors / kTwoPi;

// The sector of a direction in [0, 2π).
int SectorOf(double direction) { return std::min(static_cast<int>(direction * kSectorsPerRadian), kSectors - 1); }

// Sets `bit` in every sector that the directions from lo to hi (radians, in any turn) meet, and in
// one more at either end for the rounding of the products and of the wrap into one turn.
void MarkSectors(std::array<uint32_t, kSectors>& sectors, double lo, double hi, uint32_t bit) {
  const double first = std::floor(lo * kSectorsPerRadian) - 1, last = std::floor(hi * kSectorsPerRadian) + 1;
  if (!(last - first < kSectors)) {
    for (uint32_t& s : sectors) s |= bit;
    return;
  }
  for (int s = static_cast<int>(first); s <= static_cast<int>(last); ++s) {
    sectors[((s % kSectors) + kSectors) % kSectors] |= bit;
  }
}

// InSight<float> with angleF, alphaF and nearestF passes a direction theta only within alphaF of
// angleF the nearer way round, up to the rounding of theta, of the angle and of their difference
// to single precision and of the single 2π: a few 1e-7 radians, well inside this margin.
constexpr double kSectorMargin = 1e-5;

// The sights of every object ball from (sx, sy).
void SeeFrom(CentreSights::Mover& m, const TableLayout& layout, const BallTable& table, float sx, float sy) {
  m.seen = true;
  m.x = sx;
  m.y = sy;
  m.open = 0;
  m.sectors.fill(0);
  const double diameter = std::fabs(layout.BallDiameter);
  for (int i = 0; i <= LastBall(table); ++i) {
    const float bx = table.Balls[i].X, by = table.Balls[i].Y;
    if (!Finite(layout, sx, sy, bx, by)) continue;
    const Sight s = SightOf(layout, sx, sy, bx, by);
    if (s.dist == 0) continue;
    m.open |= 1u << i;
    m.angle[i] = s.angle;
    m.alpha[i] = std::fabs(s.alpha);
    m.dist[i] = s.dist;
    // PathScreen's bound with the distance between the centres in place of the distance along
    // the path, which it never exceeds: the impact point lies D from the object ball's centre.
    const double ox = static_cast<double>(bx) - sx, oy = static_cast<double>(by) - sy;
    const double slack = PathScreen::Slack(ox, oy, bx, by, diameter);
    m.nearest[i] = std::sqrt(ox * ox + oy * oy) - (diameter + slack);
    m.angleF[i] = static_cast<float>(m.angle[i]);
    m.alphaF[i] = static_cast<float>(m.alpha[i]) + kSightAngleMargin;
    m.nearestF[i] = static_cast<float>(m.nearest[i]);
    const double reach = m.alphaF[i] + kSectorMargin;
    MarkSectors(m.sectors, m.angle[i] - reach, m.angle[i] + reach, 1u << i);
  }
}

}  // namespace

uint32_t CentreSights::Mover::SectorBalls(double direction) const { return sectors[SectorOf(direction)] & open; }

namespace {

Sight SightOf(const CentreSights::Mover& m, int i) { return {m.angle[i], m.alpha[i], m.dist[i]}; }

// The sights from the ball's own centre when this step starts there and the caller keeps them
// (the balls stay put), else null.
const CentreSights::Mover* OwnCentre(ShotContext& ctx, const BallRecord& ball, float px, float py, double theta) {
  if (ctx.centres == nullptr || !ctx.ballsStayPut || !ctx.lanes.valid || !std::isfinite(theta) || px != ball.X ||
      py != ball.Y) {
    return nullptr;
  }
  const int slot = ball.Number == kCueNumber ? CentreSights::kCueSlot : ball.Number;
  if (slot < 0 || slot > CentreSights::kCueSlot) return nullptr;
  CentreSights::Mover& m = ctx.centres->movers[slot];
  if (!m.seen || m.x != px || m.y != py) SeeFrom(m, ctx.layout, ctx.table, px, py);
  return &m;
}

// In place of the screen for a step from a ball's own centre: every open ball that InSight
// passes, in index order. Where the direction lies in its usual range the test runs in single
// precision on the balls of its sector alone: the margins make it pass a superset of what the
// double test passes (the travel's by a relative and an absolute slack), and CollisionTest
// decides each ball that passes.
int SightCandidates(const CentreSights::Mover& m, const BallTable& table, const BallRecord& ball, uint32_t struck,
                    double theta, std::array<Candidate, kObjectBallSlots>& out) {
  const int last = LastBall(table);
  uint32_t open = last >= 0 ? (2u << last) - 1 : 0;
  if (ball.Number >= 0 && ball.Number < kScreenLanes) open &= ~(1u << ball.Number);
  open &= m.open & ~struck;
  const double power = ball.Power;
  int count = 0;
  if (theta >= 0 && theta < kTwoPi && std::isfinite(power)) {
    const float t = static_cast<float>(theta), reach = static_cast<float>(power) * (1 + 1e-6f) + 1e-3f;
    for (uint32_t lanes = m.SectorBalls(theta) & open; lanes != 0; lanes &= lanes - 1) {
      const int i = std::countr_zero(lanes);
      if (InSight(m.angleF[i], m.alphaF[i], m.nearestF[i], t, reach)) out[count++] = {m.nearest[i], i};
    }
    return count;
  }
  for (uint32_t lanes = open; lanes != 0; lanes &= lanes - 1) {
    const int i = std::countr_zero(lanes);
    if (InSight(m.angle[i], m.alpha[i], m.nearest[i], theta, power)) out[count++] = {m.nearest[i], i};
  }
  return count;
}

// CushionPoint(px, py, theta), taken from the collision that set the ball off from there when
// it is known.
PointF Departure(const ShotContext& ctx, const BallRecord& ball, float px, float py, double theta) {
  if (ctx.centres != nullptr && InSlots(ball.Number)) {
    const CentreSights::Mover& m = ctx.centres->movers[ball.Number];
    if (m.departed && m.departX == px && m.departY == py && m.departure == theta) return m.cushion;
  }
  return CushionPoint(ctx.layout, px, py, theta);
}

}  // namespace

HitRecord CollisionTest(const TableLayout& layout, float sx, float sy, float bx, float by,
                        double a) {
  PointF cushion;
  return Collision(layout, sx, sy, bx, by, a, cushion);
}

float StruckTravel(double rest, double turn, double anglePower) {
  const float share = ToSingle(rest * std::pow(std::fabs(std::sin(turn)), anglePower));
  return ToSingle(share * kStruckShare);
}

void GiveStruckTravel(ShotContext& ctx) {
  const ShotContext::TravelLater& later = ctx.travelLater;
  if (InSlots(later.ball)) ctx.table.Balls[later.ball].Power = StruckTravel(later.rest, later.turn, ctx.AnglePower);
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
  const CentreSights::Mover* centre = OwnCentre(ctx, ball, px, py, theta);
  std::array<Candidate, kObjectBallSlots> candidates;
  const int count =
      centre ? SightCandidates(*centre, table, ball, ctx.lanes.struck, theta, candidates)
             : ScreenBalls(PathScreen::Make(px, py, theta, layout.BallDiameter), table, ball, ctx.lanes, candidates);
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
  PointF hitCushion;
  for (int n = 0; n < count && !(candidates[n].bound > hit.ImpactDistance); ++n) {
    const int i = candidates[n].index;
    const BallRecord& target = table.Balls[i];
    PointF cushion;
    const HitRecord h = centre ? Collide(layout, px, py, target.X, target.Y, theta, SightOf(*centre, i), cushion)
                               : Collision(layout, px, py, target.X, target.Y, theta, cushion);
    if (h.Hit && h.ImpactDistance != 0 && h.ImpactDistance < ball.Power &&
        (h.ImpactDistance < hit.ImpactDistance || (h.ImpactDistance == hit.ImpactDistance && i < chosen))) {
      chosen = i;
      hit = h;
      hitCushion = cushion;
    }
  }

  if (chosen >= 0) {
    const int16_t k = static_cast<int16_t>(chosen);
    if (ctx.centres != nullptr) {
      // The struck ball's first step leaves its centre along ObjectDirection: the cushion point
      // it makes for when nothing is in the way is this one.
      CentreSights::Mover& struck = ctx.centres->movers[k];
      struck.departed = true;
      struck.departX = table.Balls[k].X;
      struck.departY = table.Balls[k].Y;
      struck.departure = hit.ObjectDirection;
      struck.cushion = hitCushion;
    }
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
    ball.Power = ball.Number == kCueNumber && ctx.cueStopsAtFirstBall
                     ? 0.0f
                     : ToSingle(rest * std::pow(std::fabs(std::cos(turn)), ctx.AnglePower));
    PlaceAt(ball, hit.ImpactX, hit.ImpactY);
    table.Balls[k].Direction = hit.ObjectDirection;
    if (ctx.struckTravelLater && ball.Number == shot.CueHits[0]) {
      ctx.travelLater = {k, rest, turn};
      table.Balls[k].Power = 0;
    } else {
      table.Balls[k].Power = StruckTravel(rest, turn, ctx.AnglePower);
    }
    shot.MovingIndex = k;
    return true;
  }

  const PointF c = Departure(ctx, ball, px, py, theta);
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
    if (ctx.centres != nullptr) {
      for (CentreSights::Mover& m : ctx.centres->movers) m.seen = false;  // seen among other balls
    }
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
  int32_t steps = 0;
  for (; cue.Power > 0 && shot.CueHits[0] == kNoBall; ++steps) {
    if (steps == kMaxCueSegments) {
      cue.RestX = cue.SegEndX;
      cue.RestY = cue.SegEndY;
      cue.Power = 0;
      ctx.cueSegments = steps;
      return false;
    }
    last = StepBall(ctx, cue);
  }
  ctx.cueSegments = steps;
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
