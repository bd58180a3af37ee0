#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "artwork/scene.h"
#include "core/ball_geometry.h"
#include "picture_files/image_file.h"

namespace {

// A capture of the 1024 layout as SaveCaptures writes it, read back as vantelo-cli and the
// programs read a picture file: the compressed data inflated once into a buffer of the
// picture's bytes to check it, then decoded.
void BM_DecodeCapturePng1024(benchmark::State& state) {
  const core::TableLayout layout = core::Layout1024(core::kBallGeometry.for1024.drawnDiameter);
  const std::vector<uint8_t> png = picture_files::PngBytes(artwork::RenderScene(layout, artwork::BreakOffScene(layout)));
  for (auto _ : state) {
    const picture_files::ImageFileResult read = picture_files::DecodeImage(png.data(), png.size(), "capture");
    if (!read.image) state.SkipWithError("the capture was refused");
    benchmark::DoNotOptimize(read.image);
  }
}
BENCHMARK(BM_DecodeCapturePng1024)->Unit(benchmark::kMillisecond);

}  // namespace
