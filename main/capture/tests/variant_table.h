#pragma once
// A table the programs never draw, for tests that learn the empty table: our artwork recoloured
// to a blue-grey cloth with its own shading, and scenes of balls drawn on it.
#include <cstdint>
#include <random>
#include <vector>

#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "core/image.h"
#include "core/table_model.h"

namespace vantelo::capture::scenes {

/// Our table with its channels turned round (green cloth to blue), darkened towards the right
/// and shaded by a fine diagonal weave, so that hardly a pixel keeps its built-in colour.
inline core::Image VariantTable(const core::TableLayout& layout) {
  core::Image table = artwork::DrawTable(layout);
  for (int32_t y = 0; y < table.height; ++y) {
    for (int32_t x = 0; x < table.width; ++x) {
      const uint32_t c = table.At(x, y);
      const uint32_t fade = static_cast<uint32_t>(x * 40 / table.width);
      const uint32_t weave = static_cast<uint32_t>((x + 2 * y) % 7);
      const auto shade = [&](uint32_t v) { return v > fade ? v - fade + weave : weave; };
      table.At(x, y) = core::Rgb(shade(core::BlueOf(c)) & 0xFF, shade(core::RedOf(c)) & 0xFF,
                                 (shade(core::GreenOf(c)) + 20) & 0xFF);
    }
  }
  return table;
}

/// Up to `count` balls on the cloth, centres at least two diameters apart (so that a scan is sure
/// to find each), the first of them the cue ball.
inline std::vector<artwork::SceneBall> SpreadBalls(std::mt19937& random, const core::TableLayout& t, int count) {
  const auto pick = [&random](int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(random() % static_cast<uint32_t>(hi - lo + 1));
  };
  const int32_t gap = 4 * t.BallRadius + 2;
  std::vector<artwork::SceneBall> balls;
  for (int attempt = 0; static_cast<int>(balls.size()) < count && attempt < 10000; ++attempt) {
    const artwork::SceneBall b{pick(t.InnerLeft, t.InnerRight), pick(t.InnerTop, t.InnerBottom),
                               balls.empty() ? artwork::BallStyle::Cue
                                             : static_cast<artwork::BallStyle>(pick(1, artwork::kBallStyleCount - 1))};
    bool clear = true;
    for (const artwork::SceneBall& o : balls) clear = clear && (b.x - o.x) * (b.x - o.x) + (b.y - o.y) * (b.y - o.y) >= gap * gap;
    if (clear) balls.push_back(b);
  }
  return balls;
}

/// `table` with `balls` drawn on it.
inline core::Image SceneOn(const core::Image& table, const core::TableLayout& layout,
                           const std::vector<artwork::SceneBall>& balls) {
  core::Image picture = table;
  for (const artwork::SceneBall& b : balls) artwork::DrawBall(picture, table, layout, b.x, b.y, b.style);
  return picture;
}

}  // namespace vantelo::capture::scenes
