/*
 * Times the aim-area test at y = 200 while x cycles through 0 to 1023.
 */
#include <benchmark/benchmark.h>

#include "core/table_model.h"

static void BM_InAimArea(benchmark::State& state) {
  const core::TableLayout layout = core::Layout800(20);
  int32_t x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(core::InAimArea(layout, x, 200));
    x = (x + 1) & 1023;
  }
}
BENCHMARK(BM_InAimArea);
