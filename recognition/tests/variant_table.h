#pragma once
// Tables and balls the programs never draw, for tests that learn the empty table or recognise
// balls on it: our artwork recoloured to another cloth with its own shading and noise, and balls
// drawn the way another game might draw them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "core/ball_geometry.h"
#include "core/image.h"
#include "core/table_model.h"

namespace recognition::scenes {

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

/// Our table in another cloth: the colour channels turned round `turn` times (0 keeps the green
/// cloth, 1 gives blue, 2 red), lit brighter in the middle than at the rails and with a grain of
/// noise of up to `grain` levels per channel, so that no two neighbouring cloth pixels need agree.
inline core::Image ShadedTable(const core::TableLayout& layout, int turn, int grain = 3) {
  core::Image table = artwork::DrawTable(layout);
  const double cx = table.width / 2.0, cy = table.height / 2.0;
  for (int32_t y = 0; y < table.height; ++y) {
    for (int32_t x = 0; x < table.width; ++x) {
      uint32_t c[3] = {core::RedOf(table.At(x, y)), core::GreenOf(table.At(x, y)), core::BlueOf(table.At(x, y))};
      for (int t = 0; t < turn; ++t) std::rotate(c, c + 2, c + 3);
      const double dx = (x - cx) / cx, dy = (y - cy) / cy;
      const double light = 1.08 - 0.22 * (dx * dx + dy * dy);
      uint32_t hash = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
      hash = (hash ^ (hash >> 13)) * 0x5bd1e995u;
      uint32_t out[3];
      for (int k = 0; k < 3; ++k) {
        const int noise = static_cast<int>((hash >> (8 * k)) % static_cast<uint32_t>(2 * grain + 1)) - grain;
        out[k] = static_cast<uint32_t>(std::clamp(static_cast<int>(std::lround(c[k] * light)) + noise, 0, 255));
      }
      table.At(x, y) = core::Rgb(out[0], out[1], out[2]);
    }
  }
  return table;
}

/// A ball as another game might draw it at centre pixel (x, y): a disc of the layout's
/// BallDiameter around its true centre (half a pixel right of and above the centre pixel in the
/// 1024 layout, as the ring tables place it), lit from the upper right with a soft highlight. A
/// pixel whose middle lies on the disc belongs to the ball; those at its edge are blended with
/// what lies beneath by how much of them the disc covers (4 x 4 samples a pixel). No pixel is
/// forced to differ from the cloth. `radiusChange` makes the sprite that many pixels larger in
/// radius (smaller when negative).
inline void DrawOtherBall(core::Image& picture, const core::TableLayout& layout, int32_t x, int32_t y, uint32_t colour,
                          double radiusChange = 0) {
  const double radius = layout.BallDiameter / 2 + radiusChange;
  const core::BallShape& shape = core::BallShapeOf(layout);
  const double cx = x + shape.offsetX2 / 2.0, cy = y + shape.offsetY2 / 2.0;
  const double lx = 0.45, ly = -0.55, lz = std::sqrt(1 - lx * lx - ly * ly);
  const auto reach = static_cast<int32_t>(radius) + 2;
  for (int32_t py = y - reach; py <= y + reach; ++py) {
    for (int32_t px = x - reach; px <= x + reach; ++px) {
      if (!picture.Contains(px, py)) continue;
      int covered = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const double u = px - 0.375 + 0.25 * sx - cx, v = py - 0.375 + 0.25 * sy - cy;
          covered += u * u + v * v <= radius * radius ? 1 : 0;
        }
      }
      const double u = (px - cx) / radius, v = (py - cy) / radius;
      if (u * u + v * v > 1) continue;
      const double w = std::sqrt(std::max(0.0, 1 - u * u - v * v));
      const double diffuse = std::max(0.0, u * lx + v * ly + w * lz);
      const double highlight = std::pow(std::max(0.0, (u * lx + v * ly + (w + 1) * lz) / std::sqrt(2 + 2 * lz)), 30);
      const uint32_t under = picture.At(px, py);
      const auto channel = [&](uint32_t base, uint32_t below) {
        const double lit = std::min(255.0, base * (0.32 + 0.68 * diffuse) + 200 * highlight);
        return static_cast<uint32_t>(std::lround((lit * covered + below * (16 - covered)) / 16));
      };
      picture.At(px, py) = core::Rgb(channel(core::RedOf(colour), core::RedOf(under)),
                                     channel(core::GreenOf(colour), core::GreenOf(under)),
                                     channel(core::BlueOf(colour), core::BlueOf(under)));
    }
  }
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

/// Draws `b` on `picture`, which shows `table`: as the programs draw a ball, or else as another
/// game draws it.
inline void DrawSceneBall(core::Image& picture, const core::Image& table, const core::TableLayout& layout,
                          const artwork::SceneBall& b, bool ours) {
  if (ours) {
    artwork::DrawBall(picture, table, layout, b.x, b.y, b.style);
  } else {
    DrawOtherBall(picture, layout, b.x, b.y, artwork::NominalColour(b.style));
  }
}

/// `table` with `balls` drawn on it.
inline core::Image SceneOn(const core::Image& table, const core::TableLayout& layout,
                           const std::vector<artwork::SceneBall>& balls) {
  core::Image picture = table;
  for (const artwork::SceneBall& b : balls) artwork::DrawBall(picture, table, layout, b.x, b.y, b.style);
  return picture;
}

// Somewhere on the cloth clear of every ball in `balls` and of the colours' spots, so that a spot a
// colour has left shows the cloth. Throws std::runtime_error when 10 000 random places are all
// taken (far more balls than a frame holds).
inline artwork::SceneBall Elsewhere(std::mt19937& random, const core::TableLayout& t, const std::vector<artwork::SceneBall>& balls,
                    artwork::BallStyle style) {
  const auto pick = [&random](int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(random() % static_cast<uint32_t>(hi - lo + 1));
  };
  std::vector<artwork::SceneBall> avoid = balls;
  for (const artwork::BallStyle colour : {artwork::BallStyle::Yellow, artwork::BallStyle::Green, artwork::BallStyle::Brown, artwork::BallStyle::Blue,
                                 artwork::BallStyle::Pink, artwork::BallStyle::Black}) {
    avoid.push_back(artwork::OnSpot(t, colour));
  }
  constexpr int kAttempts = 10000;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const artwork::SceneBall b{pick(t.InnerLeft, t.InnerRight), pick(t.InnerTop, t.InnerBottom), style};
    bool clear = true;
    for (const artwork::SceneBall& o : avoid) clear = clear && std::hypot(o.x - b.x, o.y - b.y) > 30;
    if (clear) return b;
  }
  throw std::runtime_error("no place on the cloth 30 pixels clear of " + std::to_string(balls.size()) +
                           " balls and the spots in " + std::to_string(kAttempts) + " tries");
}

// Captures as a frame gives them: the break-off in the first two, then the cue ball and the reds
// (fewer as the frame goes on) elsewhere, each colour on its spot but in the two captures that
// `leaves` names for it, where it stands elsewhere. A colour whose list is empty never leaves.
inline std::vector<std::vector<artwork::SceneBall>> FrameOfPlay(std::mt19937& random, const core::TableLayout& t, int captures,
                                                const std::vector<std::vector<int>>& leaves) {
  const artwork::BallStyle colours[] = {artwork::BallStyle::Yellow, artwork::BallStyle::Green, artwork::BallStyle::Brown,
                               artwork::BallStyle::Blue,   artwork::BallStyle::Pink,  artwork::BallStyle::Black};
  std::vector<std::vector<artwork::SceneBall>> frames;
  for (int i = 0; i < captures; ++i) {
    if (i < 2) {
      frames.push_back(artwork::BreakOffScene(t));
      continue;
    }
    std::vector<artwork::SceneBall> balls;
    std::vector<artwork::BallStyle> away;
    for (size_t k = 0; k < 6; ++k) {
      const bool left = std::find(leaves[k].begin(), leaves[k].end(), i) != leaves[k].end();
      if (left) {
        away.push_back(colours[k]);
      } else {
        balls.push_back(artwork::OnSpot(t, colours[k]));
      }
    }
    for (const artwork::BallStyle style : away) balls.push_back(Elsewhere(random, t, balls, style));
    balls.push_back(Elsewhere(random, t, balls, artwork::BallStyle::Cue));
    for (int red = 0; red < 15 - i; ++red) balls.push_back(Elsewhere(random, t, balls, artwork::BallStyle::Red));
    frames.push_back(balls);
  }
  return frames;
}

}  // namespace recognition::scenes
