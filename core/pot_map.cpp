#include "core/pot_map.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "core/fine_step.h"
#include "core/geometry.h"
#include "core/pocket_aiming.h"
#include "core/rounding.h"
#include "core/shot_simulation.h"

namespace core {

namespace {

class NoLine : public LinePrimitive {
 public:
  void Line(float, float, float, float, int32_t) override {}
};

using Pockets = std::array<PocketPots, kPocketCount>;

// Everything the sweep works out once for all its aims.
struct SweepPlan {
  double turn = 0;
  std::array<PointF, kPocketCount> targets;  // PocketTargetPoint, indexed by Pocket
  // Per object ball, how far its centre lies from the nearest pocket target, less the reach of
  // a pot; the object-ball phase of an aim is skipped when the ball's travel falls short of it.
  // −∞ turns the skip off.
  std::array<double, kObjectBallSlots> outOfReach{};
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
  std::array<PointF, kPocketCount>& targets = plan.targets;
  for (int p = 0; p < kPocketCount; ++p) targets[p] = PocketTargetPoint(input.layout, static_cast<Pocket>(p));
  const auto nearest = [&](double x, double y) {
    double d = HUGE_VAL;
    for (const PointF& t : targets) d = std::min(d, std::hypot(x - t.x, y - t.y));
    return d;
  };
  // The skip holds because a ball's travel never grows: a cushion keeps ReboundRate ≤ 1 of the
  // rest, a collision |cos|^AnglePower ≤ 1 of it, and every segment spends its length, so the
  // rest point lies within the travel the ball was given. A ball still rolling when the steps
  // run out rests at (0, 0), which must lie out of reach as well (it does in both layouts).
  const bool travelShrinks = input.ReboundRate >= 0 && input.ReboundRate <= 1 && input.AnglePower >= 0;
  const bool originOutOfReach = nearest(0, 0) > kPotReach;
  for (int i = 0; i < kObjectBallSlots; ++i) {
    const BallRecord& b = input.table.Balls[i];
    const double d = nearest(b.X, b.Y) - kPotReach;
    plan.outOfReach[i] = travelShrinks && originOutOfReach && std::isfinite(d) ? d : -HUGE_VAL;
  }
  return plan;
}

// Aims are dealt to the threads in blocks of this many neighbouring steps, in turn, so that
// both get a share of every part of the table (some directions cost far more than others).
constexpr int32_t kBlock = 64;

// Predicts the aims of the blocks `part`, `part` + `parts`, ... below `last` and keeps the best
// pots of each pocket, in sweep order. Each aim runs the shared prediction up to the point where
// its first object ball's rest point is final (the last cue step cannot move it), or skips the
// object-ball phase when that ball cannot reach a pocket.
Pockets SweepBlocks(const PotSweepInput& input, const SweepPlan& plan, int32_t last, int part, int parts) {
  Pockets best;
  BallTable table = input.table;  // the prediction writes into the table; each range has its own
  ShotState shot;
  NoLine line;
  ShotContext ctx{input.layout, input.ReboundRate, input.AnglePower, table, shot, line};
  std::array<AimState, kPocketCount> chosen;
  for (int p = 0; p < kPocketCount; ++p) chosen[p].PocketFlags[p] = true;

  for (int32_t block = part * kBlock; block < last; block += parts * kBlock) {
    for (int32_t step = block; step < std::min(block + kBlock, last); ++step) {
      const double direction = step * plan.turn;
      table.Cue.Direction = direction;
      table.Cue.Power = input.power;
      if (!SimulateCuePhase(ctx)) continue;
      const int16_t f = shot.CueHits[0];
      if (f < 0 || f >= kObjectBallSlots) continue;
      const BallRecord& ball = table.Balls[f];
      if (ball.Power * (1 + kTravelSlack) < plan.outOfReach[f]) continue;
      SimulateObjectPhase(ctx);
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
        if (score > kPotScoreLimit || (pots.score >= 0 && score > pots.score)) continue;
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
// at an equal score the aims of both merged in sweep order.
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

PotMap SweepPots(const PotSweepInput& input, int threads) {
  PotMap map;
  map.turn = MinimumFineTurn(input.layout);
  map.steps = PotSweepSteps(input.layout);
  if (!input.table.Cue.OnTable || !(input.power > 0) || input.table.HighestIndex < 0) return map;
  const SweepPlan plan = Plan(input);
  if (threads < 2) {
    map.pockets = SweepBlocks(input, plan, map.steps, 0, 1);
    return map;
  }
  Pockets other;
  std::thread worker([&] { other = SweepBlocks(input, plan, map.steps, 1, 2); });
  map.pockets = SweepBlocks(input, plan, map.steps, 0, 2);
  worker.join();
  Join(map.pockets, std::move(other));
  return map;
}

const PotAim* ShownPot(const PocketPots& pots) {
  const std::vector<PotAim>& aims = pots.aims;
  if (aims.empty()) return nullptr;
  size_t bestStart = 0, bestLength = 0;
  for (size_t start = 0; start < aims.size();) {
    size_t end = start + 1;
    while (end < aims.size() && aims[end].step == aims[end - 1].step + 1) ++end;
    if (end - start > bestLength) {
      bestStart = start;
      bestLength = end - start;
    }
    start = end;
  }
  return &aims[bestStart + (bestLength - 1) / 2];
}

}  // namespace core
