#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <random>
#include <vector>

#include "main/capture/table_learner.h"
#include "recognition/table_learning.h"
#include "recognition/tests/variant_table.h"
#include "settings/program_settings.h"

namespace {

// One learning as Vantelo runs it in the background: the most captures it keeps, as play gives
// them (the rack first, the colours on their spots but in a few), on a shaded table of another
// cloth. Each learning reads every capture several times, so this is the cost of the bound.
void BM_LearnTableFromTheKeptCaptures(benchmark::State& state) {
  const bool large = state.range(0) == 1024;
  constexpr settings::VanteloSettings kDefaults;
  const core::TableLayout layout = large ? core::Layout1024(kDefaults.DiameterMax) : core::Layout800(kDefaults.Diameter);
  const core::Image table = recognition::scenes::ShadedTable(layout, 1);
  std::mt19937 random(40);
  const std::vector<std::vector<int>> leaves = {{2, 9, 17}, {3, 10, 21}, {4, 12, 25}, {5, 14, 29}, {6, 16, 33}, {7, 18, 37}};
  std::vector<std::shared_ptr<const core::Image>> captures;
  for (const auto& balls : recognition::scenes::FrameOfPlay(
           random, layout, static_cast<int>(vantelo::capture::kMaxLearningCaptures), leaves)) {
    captures.push_back(std::make_shared<const core::Image>(recognition::scenes::SceneOn(table, layout, balls)));
  }
  const std::atomic<bool> stop = false;
  for (auto _ : state) {
    const std::optional<core::Image> learned = recognition::LearnFromCaptures(layout, captures, stop);
    if (!learned || learned->pixels != table.pixels) state.SkipWithError("the table was not learned");
    benchmark::DoNotOptimize(learned);
  }
  state.counters["captures"] = static_cast<double>(captures.size());
}
BENCHMARK(BM_LearnTableFromTheKeptCaptures)->Arg(800)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
