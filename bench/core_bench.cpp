// Hot paths of the live aim loop and the fine-tuning keys.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/fine_step.h"
#include "core/geometry.h"
#include "core/host.h"
#include "core/shot_simulation.h"
#include "core/table_model.h"
#include "settings/program_settings.h"

namespace {

// The tuning the programs start with.
constexpr settings::ShotTuning kTuning;

// Cue ball and 21 object balls in three rows of seven over the 800 layout; the aim cuts the
// first ball of the middle row, which runs into the rest of its row.
core::BallTable FullTable() {
  core::BallTable table;
  core::PlaceBall(table.Cue, core::kCueNumber, 100, 222, core::kWhite);
  const float rows[] = {110, 218, 326};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 7; ++c) {
      ++table.HighestIndex;
      core::PlaceBall(table.Balls[table.HighestIndex], table.HighestIndex, 200 + 80.0f * c + (r == 1 ? 0 : 40), rows[r],
                      0x0000FF);
    }
  }
  return table;
}

void BM_SimulateShotFullTable(benchmark::State& state) {
  const core::TableLayout layout = core::Layout800(20);
  core::BallTable table = FullTable();
  core::ShotState shot;
  core::NullHost line;
  std::vector<core::DrawnSegment> segments;
  core::ShotContext ctx{layout, kTuning.ReboundRate, kTuning.AnglePower, table, shot, line, nullptr};
  const double aim = core::AngleOf(200 - 100, 218 - 222);
  // As the live loop does, the aim is set before every prediction (which spends Cue.Power).
  for (auto _ : state) {
    table.Cue.Direction = aim;
    table.Cue.Power = kTuning.FullPower;
    core::SimulateShot(ctx);
    benchmark::DoNotOptimize(table);
  }
  // Report the shape of the shot once, outside the timed loop.
  ctx.record = &segments;
  table.Cue.Direction = aim;
  table.Cue.Power = kTuning.FullPower;
  core::SimulateShot(ctx);
  state.counters["segments"] = static_cast<double>(segments.size());
  int struck = 0;
  for (const core::BallRecord& b : table.Balls) struck += b.Struck ? 1 : 0;
  state.counters["struck"] = struck;
}
BENCHMARK(BM_SimulateShotFullTable);

void BM_FindFineStepRadius50(benchmark::State& state) {
  const core::TableLayout layout = core::Layout800(20);
  for (auto _ : state) {
    benchmark::DoNotOptimize(core::FindFineStep(layout, 600, 218, 400, 218, 50, true));
  }
}
BENCHMARK(BM_FindFineStepRadius50)->Unit(benchmark::kMicrosecond);

}  // namespace
