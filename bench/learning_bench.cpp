#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <memory>
#include <random>
#include <vector>

#include "main/capture/table_learner.h"
#include "platform/fake/fake_desktop.h"
#include "recognition/kept_capture.h"
#include "recognition/table_learning.h"
#include "recognition/tests/variant_table.h"
#include "settings/program_settings.h"

namespace {

// The bytes the heap holds in use (glibc): small blocks and those mapped on their own.
double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// One learning as Vantelo runs it in the background: the most captures it keeps, as play gives
// them (the rack first, the colours on their spots but in a few), on a shaded table of another
// cloth. Each learning reads every capture several times, so this is the cost of the bound. The
// counters say what the learner holds for those captures: by its own count, and as the heap grew
// while it took them one by one.
void BM_LearnTableFromTheKeptCaptures(benchmark::State& state) {
  const bool large = state.range(0) == 1024;
  constexpr settings::VanteloSettings kDefaults;
  const core::TableLayout layout = large ? core::Layout1024(kDefaults.DiameterMax) : core::Layout800(kDefaults.Diameter);
  const core::Image table = recognition::scenes::ShadedTable(layout, 1);
  std::mt19937 random(40);
  const std::vector<std::vector<int>> leaves = {{2, 9, 17}, {3, 10, 21}, {4, 12, 25}, {5, 14, 29}, {6, 16, 33}, {7, 18, 37}};
  const auto frames = recognition::scenes::FrameOfPlay(random, layout, static_cast<int>(vantelo::capture::kMaxLearningCaptures), leaves);

  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork network{loop};
  platform::fake::FakeDesktop desktop{loop, network};
  desktop.AddFolder("C:\\Games\\Vantelo");
  const double heapBefore = HeapInUse();
  vantelo::capture::TableLearner learner(desktop, "C:\\Games\\Vantelo\\", layout, vantelo::capture::TableLearner::Threading::Manual);
  for (const auto& balls : frames) learner.Add(recognition::scenes::SceneOn(table, layout, balls));
  const double heapKept = HeapInUse() - heapBefore;
  const double keptBytes = static_cast<double>(learner.KeptBytes());

  // The same captures as the learner keeps them, for the learning alone.
  const auto base = std::make_shared<const core::Image>(recognition::scenes::SceneOn(table, layout, frames[0]));
  std::vector<std::shared_ptr<const recognition::KeptCapture>> captures;
  for (const auto& balls : frames) {
    captures.push_back(std::make_shared<const recognition::KeptCapture>(base, recognition::scenes::SceneOn(table, layout, balls)));
  }
  const std::atomic<bool> stop = false;
  for (auto _ : state) {
    const std::optional<core::Image> learned = recognition::LearnFromCaptures(layout, captures, stop);
    if (!learned || learned->pixels != table.pixels) state.SkipWithError("the table was not learned");
    benchmark::DoNotOptimize(learned);
  }
  state.counters["captures"] = static_cast<double>(learner.Kept());
  state.counters["kept_MB"] = keptBytes / 1e6;
  state.counters["heap_MB"] = heapKept / 1e6;
}
BENCHMARK(BM_LearnTableFromTheKeptCaptures)->Arg(800)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
