#include "core/pot_map.h"

#include <cmath>
#include <thread>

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

// Predicts the aims [first, last) and keeps the best pots of each pocket.
Pockets SweepRange(const PotSweepInput& input, double turn, int32_t first, int32_t last) {
  Pockets best;
  BallTable table = input.table;  // the prediction writes into the table; each range has its own
  ShotState shot;
  NoLine line;
  ShotContext ctx{input.layout, input.ReboundRate, input.AnglePower, table, shot, line};
  std::array<AimState, kPocketCount> chosen;
  for (int p = 0; p < kPocketCount; ++p) chosen[p].PocketFlags[p] = true;

  for (int32_t step = first; step < last; ++step) {
    const double direction = step * turn;
    table.Cue.Direction = direction;
    table.Cue.Power = input.power;
    SimulateShot(ctx);
    const int16_t f = shot.CueHits[0];
    if (f < 0 || f >= kObjectBallSlots) continue;
    const BallRecord& ball = table.Balls[f];
    const int16_t x = RoundPixel16(ball.RestX), y = RoundPixel16(ball.RestY);
    for (int p = 0; p < kPocketCount; ++p) {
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
  return best;
}

// Joins the pots of two neighbouring ranges, `later` after `earlier` in sweep order.
void Join(Pockets& earlier, Pockets&& later) {
  for (int p = 0; p < kPocketCount; ++p) {
    PocketPots& a = earlier[p];
    PocketPots& b = later[p];
    if (b.score < 0 || (a.score >= 0 && a.score < b.score)) continue;
    if (a.score < 0 || b.score < a.score) {
      a = std::move(b);
    } else {
      a.aims.insert(a.aims.end(), b.aims.begin(), b.aims.end());
    }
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
  if (threads < 2) {
    map.pockets = SweepRange(input, map.turn, 0, map.steps);
    return map;
  }
  const int32_t half = map.steps / 2;
  Pockets later;
  std::thread worker([&] { later = SweepRange(input, map.turn, half, map.steps); });
  map.pockets = SweepRange(input, map.turn, 0, half);
  worker.join();
  Join(map.pockets, std::move(later));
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
