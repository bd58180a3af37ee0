// The potting map with the shot advisor, as the programs' worker computes it: the whole sweep of
// aims round the cue ball on a full table (13 817 aims in the 800 layout), the paths, margins and
// cursors of the shown pots, the escapes and the stepping order; on one thread and on two (the
// worker's and the sweep's helper: the map is the same either way).
#include <benchmark/benchmark.h>

#include "core/pot_map.h"
#include "core/pot_map_worker.h"
#include "core/table_model.h"
#include "settings/program_settings.h"

namespace {

// The stand-in scene of the end-to-end runs (the live tick benchmark's): the cue ball and 21
// object balls, at the diameter and with the tuning the programs start with.
core::BallTable FullTable() {
  static const float kBalls[][2] = {
      {640, 58},  {519, 265}, {558, 194}, {756, 50},  {539, 142}, {663, 143}, {93, 309},
      {182, 316}, {387, 255}, {213, 211}, {343, 197}, {390, 56},  {210, 119}, {501, 322},
      {260, 84},  {216, 401}, {658, 111}, {693, 300}, {290, 338}, {310, 254}, {651, 384},
  };
  core::BallTable table;
  core::PlaceBall(table.Cue, core::kCueNumber, 722, 288, core::kWhite);
  for (const auto& xy : kBalls) {
    ++table.HighestIndex;
    core::PlaceBall(table.Balls[table.HighestIndex], table.HighestIndex, xy[0], xy[1], 0x0000FF);
  }
  return table;
}

void BM_PotSweepFullTable(benchmark::State& state) {
  constexpr settings::VanteloSettings kDefaults;
  core::PotMapRequest request;
  request.layout = core::Layout800(kDefaults.Diameter);
  request.table = FullTable();
  request.power = kDefaults.FullPower;
  request.ReboundRate = kDefaults.ReboundRate;
  request.AnglePower = kDefaults.AnglePower;
  // Two threads as the worker has them: its own and the helper it keeps from one map to the next.
  const bool helped = state.range(0) == 2;
  core::HelperThread helper;
  core::FinishedPotMap finished;
  for (auto _ : state) {
    finished = helped ? core::ComputePotMap(request, helper) : core::ComputePotMap(request, 1);
    benchmark::DoNotOptimize(finished);
  }
  state.counters["aims"] = finished.map.steps;
  int pots = 0;
  for (const core::PocketPots& p : finished.map.pockets) pots += static_cast<int>(p.aims.size());
  state.counters["potting_aims"] = pots;
  state.counters["stops"] = static_cast<double>(finished.order.size());
}
BENCHMARK(BM_PotSweepFullTable)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
