#include "core/pot_map.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <functional>
#include <cmath>
#include <vector>

#include "core/fine_step.h"
#include "core/geometry.h"
#include "core/host.h"
#include "core/pocket_aiming.h"
#include "core/rounding.h"
#include "core/shot_simulation.h"

namespace core {

namespace {

using Pockets = std::array<PocketPots, kPocketCount>;

// Everything the sweep works out once for all its aims.
struct SweepPlan {
  double turn = 0;
  std::array<PointF, kPocketCount> targets;  // PocketTargetPoint, indexed by Pocket
  // A ball that a collision stops, or that still rolls when the steps run out, rests at (0, 0):
  // true when that point lies out of reach of every pocket (it does in both layouts).
  bool originOutOfReach = false;
  // A ball's travel bounds where it comes to rest (see Plan), so that a ball too far from every
  // pocket for its travel is given up; false turns that off.
  bool reachBounds = false;
  // AnglePower ≥ 1: a collision's share |cos|^AnglePower of the travel is at most |cos|.
  bool angleShares = false;
};

// A rest point rounds to whole pixels (up to √0.5 ≈ 0.71 pixel away) and scores at most
// kPotScoreLimit when the rounded point lies within kPotScoreLimit + 0.5 of the target; one more
// pixel covers single-precision rounding along the ball's path, whose positions stay below a few
// thousand pixels, and the relative term the rounding of its travel.
constexpr double kPotReach = kPotScoreLimit + 0.5 + 0.71 + 1;
constexpr double kTravelSlack = 1e-4;

SweepPlan Plan(const PotSweepInput& input) {
  SweepPlan plan;
  plan.turn = MinimumFineTurn(input.layout);
  for (int p = 0; p < kPocketCount; ++p) plan.targets[p] = PocketTargetPoint(input.layout, static_cast<Pocket>(p));
  // The bound holds because a ball's travel never grows: a cushion keeps ReboundRate ≤ 1 of the
  // rest, a collision |cos|^AnglePower ≤ 1 of it, and every segment spends its length, so the
  // rest point lies within the travel the ball has left, or at (0, 0).
  const bool travelShrinks = input.ReboundRate >= 0 && input.ReboundRate <= 1 && input.AnglePower >= 0;
  double origin = HUGE_VAL;
  for (const PointF& t : plan.targets) origin = std::min<double>(origin, std::hypot(t.x, t.y));
  plan.originOutOfReach = origin > kPotReach;
  plan.reachBounds = travelShrinks && plan.originOutOfReach;
  plan.angleShares = input.AnglePower >= 1;
  return plan;
}

// True when a ball at (x, y) with `power` of travel left surely comes to rest beyond the reach of
// every pocket. Anything not finite is never given up: a fault in the prediction lands a ball at
// the top-left corner, which is a pot.
bool OutOfReach(const SweepPlan& plan, float x, float y, float power) {
  if (!plan.reachBounds || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(power)) return false;
  const double reach = power * (1 + kTravelSlack) + kPotReach;
  for (const PointF& t : plan.targets) {
    const double dx = static_cast<double>(x) - t.x, dy = static_cast<double>(y) - t.y;
    if (dx * dx + dy * dy <= reach * reach) return false;
  }
  return true;
}

// True when (x, y), rounded half to even, scores within the limit for some pocket.
bool ScoresAsAPot(const TableLayout& layout, const SweepPlan& plan, float x, float y) {
  const int16_t rx = RoundPixel16(x), ry = RoundPixel16(y);
  for (int p = 0; p < kPocketCount; ++p) {
    AimState chosen;
    chosen.PocketFlags[p] = true;
    if (std::fabs(rx - plan.targets[p].x) <= kPotScoreLimit + 0.5 &&
        std::fabs(ry - plan.targets[p].y) <= kPotScoreLimit + 0.5 &&
        PocketScore(layout, chosen, rx, ry) <= kPotScoreLimit) {
      return true;
    }
  }
  return false;
}

// True when the first object ball's last step surely ends without a pot. That step is the last:
// a ball struck on the way leaves it without a rest point ((0, 0)), and so does a cushion
// outside a pocket mouth (it would roll on, but has no step left). Only the end of the step
// with no ball in the way can pot, and StepBall's own operations give it here. The cushion
// point is left in `centres` as the ball's departure, so that the step, when it runs, finds it
// there instead of working it out again.
bool LastStepCannotPot(const TableLayout& layout, const SweepPlan& plan, const BallRecord& ball,
                       CentreSights& centres) {
  const float px = ball.SegEndX, py = ball.SegEndY;
  const double theta = ball.Direction;
  if (!plan.originOutOfReach || !std::isfinite(px) || !std::isfinite(py) || !std::isfinite(theta) ||
      !std::isfinite(ball.Power) || ball.Number < 0 || ball.Number >= kObjectBallSlots) {
    return false;
  }
  const PointF c = CushionPoint(layout, px, py, theta);
  CentreSights::Mover& departure = centres.movers[static_cast<size_t>(ball.Number)];
  departure.departed = true;
  departure.departX = px;
  departure.departY = py;
  departure.departure = theta;
  departure.cushion = c;
  if (Distance(px, py, c.x, c.y) < ball.Power) {
    return !InPocketMouth(layout, RoundPixel16(c.x), RoundPixel16(c.y)) || !ScoresAsAPot(layout, plan, c.x, c.y);
  }
  const PointF rest = PointAlong(layout, px, py, theta, ball.Power);
  return !ScoresAsAPot(layout, plan, rest.x, rest.y);
}

// A first object ball that strikes another ball K in a step of its own (before it has struck
// any) has only its last step left (FirstBallRest), which starts at the impact point I and runs
// along the deflection ψ for the travel P' left there: whether it stops, drops or meets a cushion
// or a ball, it rests on that segment or at (0, 0). The segment follows from the geometry of the
// contact, without the collision's trigonometry. With u = (cos φ, sin φ) the ball's direction
// from B, where the step starts (its centre or a cushion point), and w = u turned a right angle,
// K − B = along u − across w; the contact lies s = along − √(D² − across²) along the path,
// I = B + s u, the line of centres n = (K − I) / D = (√(D² − across²) u − across w) / D, and ψ
// is the perpendicular of n with ψ·u ≥ 0 (the moving ball leaves forward). P' = (P − s) |sin β|^AnglePower with sin β = |ψ·u| = |across| / D, at
// most (P − s) |across| / D when AnglePower ≥ 1, and P − s otherwise.
//
// The prediction computes these in its own way: the angle of the contact from an arcsine of
// across as its single-precision differences and distance give it (within 1.5e-4 pixels), the
// impact point through K's cushion point. Away from a grazing contact (|across| ≤ 0.99 D, where
// √(D² − across²) magnifies an error in across at most sevenfold) and for a K more than a pixel
// inside the cushions (its cushion point a pixel away or more, whose rounding then turns the line
// to I by under 1.2e-4 radians), its I lies within 1e-3 + 1.2e-4 D pixels of the above and its
// ψ within 1e-3 / D radians. For balls 10 to 100 pixels across the slacks are four times that
// or more; other sizes are left alone.
constexpr double kContactSlack = 0.05;  // pixels, on I and on the distance s
constexpr double kTurnSlack = 1e-3;     // radians, on ψ and on |ψ·u|
constexpr double kGrazing = 0.99;       // contacts with |across| above this share of D are left alone
// Candidates nearer than the nearest sure contact by up to this many pixels may be struck first:
// a grazing contact's s is found to within √(2 D × error of across), well under a pixel.
constexpr double kOrderSlack = 1;

// True when the first object ball's next step surely strikes a ball and, for each ball it may
// strike first, the segment of its last step keeps farther than kPotReach from every pocket's
// target: the aim cannot pot, whatever the rest of the prediction does. The step must be the
// ball's own, before it has struck a ball.
bool StrikeCannotPot(const ShotContext& ctx, const SweepPlan& plan, const BallRecord& ball) {
  const TableLayout& layout = ctx.layout;
  const BallTable& table = ctx.table;
  const double d = layout.BallDiameter, power = ball.Power, phi = ball.Direction;
  if (!plan.reachBounds || !(d >= 10 && d <= 100) || !(power > 0) || !std::isfinite(power) ||
      !(phi >= 0 && phi < kTwoPi) || ball.Number < 0 || ball.Number >= kObjectBallSlots || ctx.centres == nullptr ||
      !ctx.lanes.valid || !ctx.lanes.inRange) {
    return false;
  }
  const float bx = ball.SegEndX, by = ball.SegEndY;
  // From its own centre the sectors of its sights tell the balls it may strike; from elsewhere
  // those near its line, with a pixel to spare for their single precision.
  const CentreSights::Mover& m = ctx.centres->movers[static_cast<size_t>(ball.Number)];
  const bool fromCentre = m.seen && m.x == bx && m.y == by;
  const int last = std::min<int>(table.HighestIndex, kObjectBallSlots - 1);
  uint32_t mayStrike = (last >= 0 ? (2u << last) - 1 : 0) & ~ctx.lanes.struck & ~(1u << ball.Number);
  if (fromCentre) mayStrike &= m.SectorBalls(phi);
  if (mayStrike == 0) return false;
  const double ux = std::cos(phi), uy = std::sin(phi);
  if (!fromCentre) {
    mayStrike &= ctx.lanes.NearLine(bx, by, static_cast<float>(ux), static_cast<float>(uy), static_cast<float>(d + 1));
    if (mayStrike == 0) return false;
  }
  struct Contact {
    int k;
    double across, s;
  };
  std::array<Contact, kObjectBallSlots> contacts;
  int count = 0;
  double sure = HUGE_VAL;  // the nearest contact that surely strikes
  for (uint32_t lanes = mayStrike; lanes != 0; lanes &= lanes - 1) {
    const int k = std::countr_zero(lanes);
    const double ox = static_cast<double>(table.Balls[k].X) - bx, oy = static_cast<double>(table.Balls[k].Y) - by;
    if (ox * ox + oy * oy <= (d + kContactSlack) * (d + kContactSlack)) return false;  // touching: left alone
    const double along = ox * ux + oy * uy, across = ox * uy - oy * ux;
    if (along <= 0 || std::fabs(across) > d + kContactSlack) continue;  // behind or beside: no contact
    const double s = along - std::sqrt(std::max(0.0, d * d - across * across));
    if (s >= power + kOrderSlack) continue;  // beyond the travel
    contacts[count++] = {k, across, s};
    if (std::fabs(across) < d - kContactSlack && s > kContactSlack && s < power - kContactSlack) {
      sure = std::min(sure, s);
    }
  }
  if (sure == HUGE_VAL) return false;
  for (int c = 0; c < count; ++c) {
    const Contact& contact = contacts[c];
    if (contact.s > sure + kOrderSlack) continue;
    const BallRecord& k = table.Balls[contact.k];
    if (std::fabs(contact.across) > kGrazing * d || !(k.X > layout.InnerLeft + 1 && k.X < layout.InnerRight - 1 &&
                                                      k.Y > layout.InnerTop + 1 && k.Y < layout.InnerBottom - 1)) {
      return false;
    }
    const double ix = bx + contact.s * ux, iy = by + contact.s * uy;
    const double root = std::sqrt(d * d - contact.across * contact.across);
    // n = (root u − across w) / D with w = (−uy, ux); ψ = ±(−ny, nx).
    const double nx = (root * ux + contact.across * uy) / d, ny = (root * uy - contact.across * ux) / d;
    double qx = -ny, qy = nx;
    double forward = qx * ux + qy * uy;
    if (forward < 0) {
      qx = -qx;
      qy = -qy;
      forward = -forward;
    }
    const double rest = power - contact.s + kContactSlack;
    const double length = plan.angleShares ? rest * std::min(1.0, forward + kTurnSlack) : rest;
    // Nearly straight on, ψ's side may be the other one; the segment then runs both ways.
    const double back = forward <= kTurnSlack ? length : 0;
    const double reach = kPotReach + kContactSlack + (length + back) * kTurnSlack;
    for (const PointF& t : plan.targets) {
      const double vx = t.x - ix, vy = t.y - iy;
      const double along = std::clamp(vx * qx + vy * qy, -back, length);
      const double ex = vx - along * qx, ey = vy - along * qy;
      if (ex * ex + ey * ey <= reach * reach) return false;
    }
  }
  return true;
}

// What one thread of the sweep works on.
struct SweepScratch {
  BallTable table;  // the prediction writes into the table; each thread has its own
  ShotState shot;
  NullHost line;
  CentreSights centres;
  ShotContext ctx;
  // The state before the first object ball's last step, for when that step must be run again.
  BallTable savedTable;
  ShotState savedShot;
  uint32_t savedStruck = 0;
  ShotContext::TravelLater savedLater;

  explicit SweepScratch(const PotSweepInput& input)
      : table(input.table), ctx{input.layout, input.ReboundRate, input.AnglePower, table, shot, line} {
    ctx.ballsStayPut = true;
    ctx.centres = &centres;
    ctx.draws = false;
    ctx.cueStopsAtFirstBall = true;
    // A ball the first object ball strikes moves only when the chain runs, which it seldom does.
    ctx.struckTravelLater = true;
  }
};

// The object-ball phase of SimulateObjectPhase as far as the first object ball's rest point
// depends on it; false when that ball can no longer end in a pocket (its rest point is then of
// no use and left as it is): too far from every pocket for its travel, or a last step that
// could not pot (LastStepCannotPot). The other balls of the chain only matter through the balls
// they mark struck, which the first ball's last step can then no longer strike. That step is
// therefore run first without them: when it strikes no ball, fewer balls left to strike could
// not change it, and the chain is never run. Only when it strikes one is everything put back
// and run in the full order. Before each of the first ball's own steps, an aim is given up when
// that step surely strikes a ball and the last step cannot pot from there (StrikeCannotPot).
bool FirstBallRest(SweepScratch& s, const SweepPlan& plan) {
  ShotContext& ctx = s.ctx;
  BallTable& table = s.table;
  ShotState& shot = s.shot;
  const int16_t first = shot.CueHits[0];
  BallRecord& ball = table.Balls[first];
  const auto givenUp = [&] { return OutOfReach(plan, ball.SegEndX, ball.SegEndY, ball.Power); };
  if (givenUp()) return false;
  if (StrikeCannotPot(ctx, plan, ball)) return false;
  shot.MovingIndex = first;
  StepBall(ctx, ball);
  // SimulateObjectPhase's three further steps of the moving ball: the first ball's own while it
  // strikes nothing, then the chain's.
  int chainSteps = 3;
  for (; chainSteps > 0 && shot.MovingIndex == first; --chainSteps) {
    if (!(ball.Power > 0)) return true;
    if (givenUp() || StrikeCannotPot(ctx, plan, ball)) return false;
    StepBall(ctx, ball);
  }
  if (!(ball.Power > 0)) return true;
  if (givenUp() || LastStepCannotPot(ctx.layout, plan, ball, s.centres)) return false;
  if (chainSteps == 0) {
    StepBall(ctx, ball);
    return true;
  }
  s.savedTable = table;
  s.savedShot = shot;
  s.savedStruck = ctx.lanes.struck;
  s.savedLater = ctx.travelLater;
  StepBall(ctx, ball);
  const uint32_t struck = ctx.lanes.struck & ~s.savedStruck;
  if (struck == 0) return true;
  // It struck a ball, which leaves it without a rest point ((0, 0), out of reach). The chain can
  // only take balls away, so the full order strikes the same ball unless the chain struck it.
  table = s.savedTable;
  shot = s.savedShot;
  ctx.lanes.struck = s.savedStruck;
  ctx.travelLater = s.savedLater;
  GiveStruckTravel(ctx);
  for (; chainSteps > 0; --chainSteps) {
    BallRecord& moving = table.Balls[shot.MovingIndex];
    if (moving.Power > 0) StepBall(ctx, moving);
  }
  if ((ctx.lanes.struck & struck) == 0 && plan.originOutOfReach) return false;
  StepBall(ctx, ball);
  return true;
}

// The threads take the aims in blocks of this many neighbouring steps, each the next block not
// yet taken, so that neither waits for the other at the end: some directions cost far more than
// others, and a thread may be held up by the rest of the machine.
constexpr int32_t kBlock = 16;

// Predicts the aims of the blocks taken from `next` (a step, advanced by kBlock at each take)
// below `last` and keeps the best pots of each pocket. A thread's blocks come in rising order,
// so its aims stay in sweep order. Each aim runs the shared prediction up to the point where its
// first object ball's rest point is final (the last cue step cannot move it).
Pockets SweepBlocks(const PotSweepInput& input, const SweepPlan& plan, int32_t last, std::atomic<int32_t>& next,
                    AimOutcome* outcomes) {
  Pockets best;
  SweepScratch scratch(input);
  BallTable& table = scratch.table;
  const ShotState& shot = scratch.shot;
  std::array<AimState, kPocketCount> chosen;
  for (int p = 0; p < kPocketCount; ++p) chosen[p].PocketFlags[p] = true;

  for (int32_t block = next.fetch_add(kBlock, std::memory_order_relaxed); block < last;
       block = next.fetch_add(kBlock, std::memory_order_relaxed)) {
    for (int32_t step = block; step < std::min(block + kBlock, last); ++step) {
      const double direction = step * plan.turn;
      table.Cue.Direction = direction;
      table.Cue.Power = input.power;
      if (!SimulateCuePhase(scratch.ctx)) continue;
      const int16_t f = shot.CueHits[0];
      if (f < 0 || f >= kObjectBallSlots) continue;
      // Every aim is one thread's, so the threads write apart.
      AimOutcome& outcome = outcomes[step];
      outcome.firstBall = static_cast<int8_t>(f);
      outcome.cushions = static_cast<uint8_t>(std::min<int32_t>(scratch.ctx.cueSegments - 1, kCountedCushions));
      if (!IsOn(input.onBalls, f) || !FirstBallRest(scratch, plan)) continue;
      const BallRecord& ball = table.Balls[f];
      const int16_t x = RoundPixel16(ball.RestX), y = RoundPixel16(ball.RestY);
      for (int p = 0; p < kPocketCount; ++p) {
        // A score within the limit needs the rounded rest point within kPotScoreLimit + 0.5 of
        // the target on either axis; only such points are scored.
        if (!(std::fabs(x - plan.targets[p].x) <= kPotScoreLimit + 0.5 &&
              std::fabs(y - plan.targets[p].y) <= kPotScoreLimit + 0.5)) {
          continue;
        }
        const int16_t score = PocketScore(input.layout, chosen[p], x, y);
        PocketPots& pots = best[p];
        if (score > kPotScoreLimit) continue;
        // The targets lie far apart: a rest point scores as a pot for one pocket at most.
        outcome.pocket = static_cast<int8_t>(p);
        if (pots.score >= 0 && score > pots.score) continue;
        if (score != pots.score) {
          pots.score = score;
          pots.aims.clear();
        }
        pots.aims.push_back({step, direction, f, ball.RestX, ball.RestY});
      }
    }
  }
  return best;
}

// Joins the pots that two threads found, each in sweep order, into `a`: the better score, and
// at an equal score the aims of both merged in sweep order. Every aim was predicted by exactly
// one of them, so the result is the plain loop's whichever thread took which blocks.
void Join(Pockets& a, Pockets&& b) {
  for (int p = 0; p < kPocketCount; ++p) {
    PocketPots& mine = a[p];
    PocketPots& theirs = b[p];
    if (theirs.score < 0 || (mine.score >= 0 && mine.score < theirs.score)) continue;
    if (mine.score < 0 || theirs.score < mine.score) {
      mine = std::move(theirs);
      continue;
    }
    std::vector<PotAim> merged(mine.aims.size() + theirs.aims.size());
    std::merge(mine.aims.begin(), mine.aims.end(), theirs.aims.begin(), theirs.aims.end(), merged.begin(),
               [](const PotAim& x, const PotAim& y) { return x.step < y.step; });
    mine.aims = std::move(merged);
  }
}

}  // namespace

int32_t PotSweepSteps(const TableLayout& layout) {
  const double turn = MinimumFineTurn(layout);
  if (!(turn > 0)) return 0;
  int32_t steps = static_cast<int32_t>(std::ceil(kTwoPi / turn));
  // The last direction must stay below 2π whatever the division rounded to.
  while (steps > 0 && (steps - 1) * turn >= kTwoPi) --steps;
  while (steps * turn < kTwoPi) ++steps;
  return steps;
}

namespace {

// The sweep on this thread, and on `helper`'s as well when there is one.
PotMap Sweep(const PotSweepInput& input, HelperThread* helper) {
  PotMap map;
  map.turn = MinimumFineTurn(input.layout);
  map.steps = PotSweepSteps(input.layout);
  map.outcomes.resize(static_cast<size_t>(map.steps));
  if (!input.table.Cue.OnTable || !(input.power > 0) || input.table.HighestIndex < 0) return map;
  const SweepPlan plan = Plan(input);
  std::atomic<int32_t> next{0};
  AimOutcome* outcomes = map.outcomes.data();
  Pockets other;
  // Without a thread to be had, this one takes every block.
  const bool helped =
      helper != nullptr && helper->Start([&] { other = SweepBlocks(input, plan, map.steps, next, outcomes); });
  map.pockets = SweepBlocks(input, plan, map.steps, next, outcomes);
  if (helped) {
    helper->Wait();
    Join(map.pockets, std::move(other));
  }
  return map;
}

}  // namespace

PotMap SweepPots(const PotSweepInput& input, int threads) {
  if (threads < 2) return Sweep(input, nullptr);
  HelperThread helper;
  return Sweep(input, &helper);
}

PotMap SweepPots(const PotSweepInput& input, HelperThread& helper) { return Sweep(input, &helper); }

const PotAim* ShownPot(const PocketPots& pots, int32_t steps) {
  const std::vector<PotAim>& aims = pots.aims;
  if (aims.empty()) return nullptr;
  const size_t n = aims.size();
  // The sweep goes once round: the last step and step 0 are neighbours, so a run through
  // direction 0 starts at the last run's start and goes on into the first.
  const bool wraps = n > 1 && aims.front().step == 0 && aims.back().step == steps - 1;
  size_t bestStart = 0, bestLength = 0;
  for (size_t start = 0; start < n;) {
    size_t end = start + 1;
    while (end < n && aims[end].step == aims[end - 1].step + 1) ++end;
    const size_t length = end - start;
    if (wraps && start == 0 && end < n) {
      start = end;  // counted with the last run
      continue;
    }
    size_t total = length;
    if (wraps && end == n && start > 0) {
      size_t first = 1;
      while (first < n && aims[first].step == aims[first - 1].step + 1) ++first;
      total += first;
    }
    if (total > bestLength) {
      bestStart = start;
      bestLength = total;
    }
    start = end;
  }
  return &aims[(bestStart + (bestLength - 1) / 2) % n];
}

std::vector<IntPoint> AimPixels(const TableLayout& layout, float cueX, float cueY, double direction, size_t limit) {
  std::vector<IntPoint> pixels;
  const double c = std::cos(direction), s = std::sin(direction);
  if (!std::isfinite(c) || !std::isfinite(s) || !std::isfinite(cueX) || !std::isfinite(cueY) || limit == 0) {
    return pixels;
  }
  // The ray is walked one whole pixel at a time along its faster-changing coordinate (the
  // major one); the two pixels either side of it are taken at every step: at a given major
  // coordinate the aim turns steadily with the other one, so these two come nearest.
  const bool xMajor = std::fabs(c) >= std::fabs(s);
  const double major = xMajor ? c : s, minor = xMajor ? s : c;
  const double from = xMajor ? cueX : cueY, across = xMajor ? cueY : cueX;
  // The aim area's bounds are exclusive: whole coordinates strictly between low and high.
  const int32_t majorLow = (xMajor ? layout.InnerLeft : layout.InnerTop) - kAimAreaMargin;
  const int32_t majorHigh = (xMajor ? layout.InnerRight : layout.InnerBottom) + kAimAreaMargin;
  const int32_t minorLow = (xMajor ? layout.InnerTop : layout.InnerLeft) - kAimAreaMargin;
  const int32_t minorHigh = (xMajor ? layout.InnerBottom : layout.InnerRight) + kAimAreaMargin;
  const int32_t sign = major > 0 ? 1 : -1;
  struct Scored {
    double error;      // how far the live loop's aim from the pixel is off `direction`, radians
    double lowest;     // a lower bound of `error`, without the arctangent
    int32_t distance;  // steps along the ray
    IntPoint p;
  };
  std::vector<Scored> scored;
  int32_t m = static_cast<int32_t>(sign > 0 ? std::floor(from) + 1 : std::ceil(from) - 1);
  for (int32_t distance = 1; m > majorLow && m < majorHigh; m += sign, ++distance) {
    const double n = across + (m - from) * minor / major;
    const double below = std::floor(n);
    // Out of the area across the ray: a ray from inside never comes back.
    if (below + 1 <= minorLow || below >= minorHigh) break;
    for (const double k : {below, below + 1}) {
      const IntPoint p = xMajor ? IntPoint{m, static_cast<int32_t>(k)} : IntPoint{static_cast<int32_t>(k), m};
      if (!InAimArea(layout, p.x, p.y)) continue;
      // The sine of the angle between the pixel's vector and the direction is at most the
      // angle; the slack covers the arctangent's rounding and its decimal π.
      const double dx = static_cast<float>(p.x) - cueX, dy = static_cast<float>(p.y) - cueY;
      const double sine = std::fabs(dx * s - dy * c) / std::sqrt(dx * dx + dy * dy);
      scored.push_back({HUGE_VAL, std::isfinite(sine) ? sine - 1e-9 : -HUGE_VAL, distance, p});
    }
  }
  const auto exact = [&](Scored& x) {
    double error = AngleOf(static_cast<float>(x.p.x) - cueX, static_cast<float>(x.p.y) - cueY) - direction;
    WrapSigned(error);
    x.error = std::fabs(error);
  };
  // Only the first `limit` of the order are wanted: the arctangent is worked out for the pixels
  // of the `limit` lowest bounds, and then for every other whose bound does not exceed the
  // largest error among those; no pixel left out can come before them.
  if (limit < scored.size()) {
    std::vector<double> bounds;
    for (const Scored& x : scored) bounds.push_back(x.lowest);
    std::nth_element(bounds.begin(), bounds.begin() + static_cast<long>(limit - 1), bounds.end());
    const double cut = bounds[limit - 1];
    double worst = -HUGE_VAL;
    for (Scored& x : scored) {
      if (x.lowest <= cut) {
        exact(x);
        worst = std::max(worst, x.error);
      }
    }
    std::vector<Scored> kept;
    for (Scored& x : scored) {
      if (x.lowest > cut && x.lowest <= worst) exact(x);
      if (x.error <= worst) kept.push_back(x);
    }
    scored = std::move(kept);
  } else {
    for (Scored& x : scored) exact(x);
  }
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    return a.error < b.error || (a.error == b.error && a.distance > b.distance);
  });
  for (size_t i = 0; i < std::min(scored.size(), limit); ++i) pixels.push_back(scored[i].p);
  return pixels;
}

std::optional<IntPoint> CursorFor(const PotSweepInput& input, double direction, const AimTest& wanted) {
  const std::vector<IntPoint> pixels =
      AimPixels(input.layout, input.table.Cue.X, input.table.Cue.Y, direction, kCursorTries);
  if (pixels.empty()) return std::nullopt;
  BallTable table = input.table;
  ShotState shot;
  NullHost line;
  ShotContext ctx{input.layout, input.ReboundRate, input.AnglePower, table, shot, line};
  for (size_t i = 0; i < std::min(pixels.size(), kCursorTries); ++i) {
    const IntPoint p = pixels[i];
    table.Cue.Direction = AngleOf(static_cast<float>(p.x) - table.Cue.X, static_cast<float>(p.y) - table.Cue.Y);
    table.Cue.Power = input.power;
    SimulateShot(ctx);
    if (wanted(ctx)) return p;
  }
  return pixels.front();
}

PointF GhostBall(const PotSweepInput& input, double direction, std::vector<DrawnSegment>* cuePath) {
  BallTable table = input.table;
  ShotState shot;
  NullHost line;
  ShotContext ctx{input.layout, input.ReboundRate, input.AnglePower, table, shot, line, cuePath};
  table.Cue.Direction = direction;
  table.Cue.Power = input.power;
  SimulateCuePhase(ctx);
  return {table.Cue.SegEndX, table.Cue.SegEndY};
}

double RunDegrees(int32_t steps, double turn) { return steps * turn * 180 / kPi; }

namespace {

PotPath TracePot(const PotSweepInput& input, const PotMap& map, Pocket pocket, const PotAim& aim) {
  PotPath path;
  path.aim = aim;
  path.margin = RunAround(map.outcomes, aim.step, [&](const AimOutcome& o) {
    return o.firstBall == aim.objectBall && o.pocket == static_cast<int8_t>(pocket);
  });
  path.margin.firstGhost = GhostBall(input, path.margin.first * map.turn);
  path.margin.lastGhost = GhostBall(input, path.margin.last * map.turn);
  BallTable table = input.table;
  ShotState shot;
  NullHost line;
  std::vector<DrawnSegment> drawn;
  ShotContext ctx{input.layout, input.ReboundRate, input.AnglePower, table, shot, line, &drawn};
  table.Cue.Direction = aim.direction;
  table.Cue.Power = input.power;
  if (SimulateCuePhase(ctx)) {
    path.cuePath = drawn;
    path.ghost = {table.Cue.SegEndX, table.Cue.SegEndY};
    drawn.clear();
    SimulateObjectPhase(ctx);
    for (const DrawnSegment& s : drawn) {
      if (s.ball != aim.objectBall) continue;
      path.objectPath.push_back(s);
      path.travel += Distance(s.x1, s.y1, s.x2, s.y2);
    }
  }
  AimState chosen;
  chosen.PocketFlags[static_cast<int>(pocket)] = true;
  path.cursor = CursorFor(input, aim.direction, [&](const ShotContext& ctx) {
    const int16_t f = ctx.shot.CueHits[0];
    if (!IsOn(input.onBalls, f)) return false;
    const BallRecord& ball = ctx.table.Balls[static_cast<size_t>(f)];
    return PocketScore(input.layout, chosen, RoundPixel16(ball.RestX), RoundPixel16(ball.RestY)) <= kPotScoreLimit;
  });
  return path;
}

}  // namespace

ShownPots TraceShownPots(const PotSweepInput& input, const PotMap& map) {
  ShownPots shown;
  for (int p = 0; p < kPocketCount; ++p) {
    if (const PotAim* aim = ShownPot(map.pockets[p], map.steps)) {
      shown[p] = TracePot(input, map, static_cast<Pocket>(p), *aim);
    }
  }
  return shown;
}

void DrawMarginBar(const AimRun& run, LinePrimitive& line, CirclePrimitive& circle) {
  line.Line(run.firstGhost.x, run.firstGhost.y, run.lastGhost.x, run.lastGhost.y, kMarginColour);
  for (const PointF& end : {run.firstGhost, run.lastGhost}) {
    circle.Circle(RoundPixel16(end.x), RoundPixel16(end.y), 1, 3, kMarginColour);
  }
}

void DrawPotMap(const TableLayout& layout, const ShownPots& shown, LinePrimitive& line, ThinLinePrimitive& thin,
                CirclePrimitive& circle) {
  const auto drawn = [](const DrawnSegment& s) { return s.x1 != s.x2 || s.y1 != s.y2; };
  for (const std::optional<PotPath>& path : shown) {
    if (!path) continue;
    for (const DrawnSegment& s : path->cuePath) {
      if (drawn(s)) thin.ThinLine(s.x1, s.y1, s.x2, s.y2, kWhite);
    }
    circle.Circle(RoundPixel16(path->ghost.x), RoundPixel16(path->ghost.y), layout.BallRadius, 1, kWhite);
    for (const DrawnSegment& s : path->objectPath) {
      if (drawn(s)) line.Line(s.x1, s.y1, s.x2, s.y2, s.colour);
    }
  }
  // The bars last, so that no path crosses them.
  for (const std::optional<PotPath>& path : shown) {
    if (path) DrawMarginBar(path->margin, line, circle);
  }
}

}  // namespace core
