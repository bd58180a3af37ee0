#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "artwork/ball_look.h"
#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "recognition/ball_recognition.h"
#include "settings/program_settings.h"

namespace {

// The 1024 layout at the diameter the programs start with.
core::TableLayout Layout1024() { return core::Layout1024(settings::VanteloSettings{}.DiameterMax); }

// A 1024-layout capture with 22 balls (the cue ball and 21 object balls) and its empty table.
struct ScanFixture {
  ScanFixture() : layout(Layout1024()), reference(artwork::DrawTable(layout)) {
    std::mt19937 random(1024);
    std::vector<artwork::SceneBall> balls;
    while (balls.size() < 22) {
      const int32_t x = layout.InnerLeft + static_cast<int32_t>(random() % static_cast<uint32_t>(layout.InnerRight - layout.InnerLeft + 1));
      const int32_t y = layout.InnerTop + static_cast<int32_t>(random() % static_cast<uint32_t>(layout.InnerBottom - layout.InnerTop + 1));
      bool clear = true;
      for (const artwork::SceneBall& b : balls) clear = clear && std::hypot(b.x - x, b.y - y) >= 43;
      if (!clear) continue;
      const auto style = balls.empty() ? artwork::BallStyle::Cue
                                       : static_cast<artwork::BallStyle>(1 + balls.size() % (artwork::kBallStyleCount - 1));
      balls.push_back({x, y, style});
    }
    capture = artwork::RenderScene(layout, balls);
    // The same balls as another game draws them: an edge blended with the cloth, a soft shadow
    // down and to the right.
    soft = reference;
    artwork::DrawLookBalls(soft, layout, balls, *artwork::BallLookFromName("shadow"));
  }
  core::TableLayout layout;
  core::Image reference;
  core::Image capture;
  core::Image soft;
};

const ScanFixture& Fixture() {
  static const ScanFixture fixture;
  return fixture;
}

// Scans of a capture of 22 balls, each of which must find them all.
void ScanEveryTime(benchmark::State& state, const recognition::ScanInput& in) {
  for (auto _ : state) {
    core::BallTable table;
    recognition::ScanTable(in, table);
    benchmark::DoNotOptimize(table);
    if (table.HighestIndex != 20 || !table.Cue.OnTable) state.SkipWithError("scan missed a ball");
  }
}

void BM_ScanTable1024With22Balls(benchmark::State& state) {
  const ScanFixture& f = Fixture();
  ScanEveryTime(state, {f.capture, f.reference, f.layout});
}
BENCHMARK(BM_ScanTable1024With22Balls);

void BM_ScanTable1024With22SoftShadowedBalls(benchmark::State& state) {
  const ScanFixture& f = Fixture();
  ScanEveryTime(state, {f.soft, f.reference, f.layout});
}
BENCHMARK(BM_ScanTable1024With22SoftShadowedBalls);

// The break-off: the colours on their spots and the fifteen reds racked, most of them touching
// others on three sides or more, which the scan's second pass finds.
void BM_ScanTable1024BreakOffRack(benchmark::State& state) {
  const core::TableLayout layout = Layout1024();
  const core::Image reference = artwork::DrawTable(layout);
  const core::Image capture = artwork::RenderScene(layout, artwork::BreakOffScene(layout));
  ScanEveryTime(state, {capture, reference, layout});
}
BENCHMARK(BM_ScanTable1024BreakOffRack);

// The floor: reading both pictures once. memcmp stops at the first difference, which in the
// 22-ball capture lies at the first ball; the empty capture makes it read both pictures whole.
void BM_ScanFloorMemcmpCaptureAndReference(benchmark::State& state) {
  const ScanFixture& f = Fixture();
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memcmp(f.capture.pixels.data(), f.reference.pixels.data(),
                                         f.reference.pixels.size() * sizeof(uint32_t)));
  }
}
BENCHMARK(BM_ScanFloorMemcmpCaptureAndReference);

void BM_ScanFloorMemcmpWholePicture(benchmark::State& state) {
  const ScanFixture& f = Fixture();
  const core::Image empty = f.reference;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memcmp(empty.pixels.data(), f.reference.pixels.data(),
                                         f.reference.pixels.size() * sizeof(uint32_t)));
  }
}
BENCHMARK(BM_ScanFloorMemcmpWholePicture);

}  // namespace
