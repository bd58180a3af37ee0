#pragma once
// Frames as games that draw their balls otherwise show them: soft edges, shadows, sprites of
// another size and the highlight anywhere, on felts with grain, in the places that matter (apart,
// touching, against the cushions, the rack); and what else lies over a table (the cue stick, a
// dotted guide line, text and a score bar on a cushion, a line drawn by hand).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "artwork/ball_look.h"
#include "artwork/legend.h"
#include "artwork/raster.h"
#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "core/ball_geometry.h"
#include "core/image.h"
#include "core/table_model.h"
#include "recognition/tests/variant_table.h"

namespace recognition::scenes {

/// The radius of a ball of `look`: the layout's drawn one changed by the look, pixels.
inline double LookRadius(const core::TableLayout& layout, const artwork::BallLook& look) {
  return core::Across(core::BallShapeOf(layout)) / 2 + look.radiusChange;
}

/// Draws `balls` on `picture` in `look`: shaded by our artwork, or else as DrawOtherBall draws a
/// ball (another light, its edge blended by coverage); both with the look's size and shadow.
inline void DrawLookScene(core::Image& picture, const core::TableLayout& layout, const std::vector<artwork::SceneBall>& balls,
                          const artwork::BallLook& look, bool ours) {
  if (ours) {
    artwork::DrawLookBalls(picture, layout, balls, look);
    return;
  }
  artwork::DrawLookShadows(picture, layout, balls, look);
  for (const artwork::SceneBall& b : balls) DrawOtherBall(picture, layout, b.x, b.y, artwork::NominalColour(b.style), look.radiusChange);
}

/// The centre pixel `apart` pixels (or the first farther one that keeps that distance after
/// rounding) from `from` in direction `degrees` (0 = right, 90 = down).
inline artwork::SceneBall AtDistance(const artwork::SceneBall& from, double degrees, double apart, artwork::BallStyle style) {
  const double a = degrees * 3.14159265358979 / 180;
  for (double d = apart;; d += 0.25) {
    const artwork::SceneBall b{from.x + static_cast<int32_t>(std::lround(d * std::cos(a))),
                               from.y + static_cast<int32_t>(std::lround(d * std::sin(a))), style};
    if (std::hypot(b.x - from.x, b.y - from.y) >= apart) return b;
  }
}

/// Balls of radius `rho` that touch: pairs at several angles, three in a row, an L, one touching
/// two. Neighbours' centres lie 2 rho apart, a third of a pixel either way after rounding.
inline std::vector<artwork::SceneBall> TouchingGroups(const core::TableLayout& t, double rho) {
  using artwork::BallStyle;
  const double apart = 2 * rho - 0.3;
  std::vector<artwork::SceneBall> balls;
  const BallStyle styles[] = {BallStyle::Red, BallStyle::Blue, BallStyle::Black, BallStyle::Yellow, BallStyle::Pink};
  int k = 0;
  for (const double angle : {0.0, 90.0, 45.0, 120.0, 200.0}) {
    const artwork::SceneBall a{t.InnerLeft + 60 + 140 * k, t.InnerTop + 80 + 30 * (k % 3), styles[k % 5]};
    balls.push_back(a);
    balls.push_back(AtDistance(a, angle, apart, styles[(k + 2) % 5]));
    ++k;
  }
  const artwork::SceneBall row{t.InnerLeft + 100, t.InnerBottom - 90, BallStyle::Cue};
  balls.push_back(row);
  balls.push_back(AtDistance(row, 0, apart, BallStyle::Green));
  balls.push_back(AtDistance(balls.back(), 0, apart, BallStyle::Red));
  const artwork::SceneBall corner{t.InnerLeft + 360, t.InnerBottom - 110, BallStyle::Brown};
  balls.push_back(corner);
  balls.push_back(AtDistance(corner, 0, apart, BallStyle::Red));
  balls.push_back(AtDistance(corner, 90, apart, BallStyle::Pink));
  const artwork::SceneBall middle{t.InnerRight - 120, t.InnerBottom - 80, BallStyle::Red};
  balls.push_back(middle);
  balls.push_back(AtDistance(middle, 150, apart, BallStyle::Yellow));
  balls.push_back(AtDistance(middle, 30, apart, BallStyle::Black));
  return balls;
}

/// Balls of radius `rho` against each cushion (their edge at the cushion's nose), and touching
/// pairs there. `change` is the look's radius change: a larger ball's centre lies that much
/// further in.
inline std::vector<artwork::SceneBall> AgainstCushions(const core::TableLayout& t, double rho, int32_t change) {
  using artwork::BallStyle;
  const double apart = 2 * rho - 0.3;
  const int32_t left = t.InnerLeft + change, top = t.InnerTop + change;
  const int32_t right = t.InnerRight - change, bottom = t.InnerBottom - change;
  std::vector<artwork::SceneBall> balls{{t.InnerLeft + 200, top, BallStyle::Red},
                                        {right, t.InnerTop + 150, BallStyle::Blue},
                                        {t.InnerLeft + 400, bottom, BallStyle::Black},
                                        {left, t.InnerTop + 200, BallStyle::Cue},
                                        {left, top, BallStyle::Pink},
                                        {right, bottom, BallStyle::Green}};
  const artwork::SceneBall onTop{t.InnerLeft + 520, top, BallStyle::Red};
  balls.push_back(onTop);
  balls.push_back(AtDistance(onTop, 0, apart, BallStyle::Yellow));
  const artwork::SceneBall onSide{right, t.InnerBottom - 100, BallStyle::Brown};
  balls.push_back(onSide);
  balls.push_back(AtDistance(onSide, 180, apart, BallStyle::Red));
  return balls;
}

/// The break-off for balls of radius `rho`: the colours on their spots, the cue ball in the D
/// and the fifteen reds racked behind the pink, each touching its neighbours (rows as close as
/// whole pixels let them be without sharing a pixel's middle).
inline std::vector<artwork::SceneBall> LookBreakOff(const core::TableLayout& t, double rho) {
  using artwork::BallStyle;
  std::vector<artwork::SceneBall> balls = artwork::BreakOffScene(t);
  balls.resize(7);  // the cue ball and the colours
  const auto across = static_cast<int32_t>(2 * std::ceil(rho - 0.25));
  int32_t rowStep = across / 2;
  while (std::hypot(rowStep, across / 2.0) < 2 * rho - 0.3) ++rowStep;
  const artwork::SceneBall pink = artwork::OnSpot(t, BallStyle::Pink);
  const int32_t apexX = pink.x + static_cast<int32_t>(std::ceil(2 * rho)) + 1;
  for (int32_t row = 0; row < 5; ++row) {
    for (int32_t k = 0; k <= row; ++k) balls.push_back({apexX + row * rowStep, pink.y + (2 * k - row) * across / 2, BallStyle::Red});
  }
  // A rack of larger balls reaches the black's spot: the black then stands just behind it.
  artwork::SceneBall& black = balls[6];
  black.x = std::max(black.x, apexX + 4 * rowStep + static_cast<int32_t>(std::ceil(2 * rho)) + 1);
  return balls;
}

/// The cue stick as a game draws it while the player aims: a shaded wooden rod from its tip at
/// (x, y), `tip` pixels wide there and `butt` at the far end, `length` pixels along `degrees`,
/// with a pale ferrule at the tip.
inline void DrawCueStick(core::Image& picture, double x, double y, double degrees, double length, double tip, double butt) {
  const double a = degrees * 3.14159265358979 / 180, ux = std::cos(a), uy = std::sin(a);
  const auto reach = static_cast<int32_t>(length + butt);
  for (int32_t py = static_cast<int32_t>(y) - reach; py <= static_cast<int32_t>(y) + reach; ++py) {
    for (int32_t px = static_cast<int32_t>(x) - reach; px <= static_cast<int32_t>(x) + reach; ++px) {
      if (!picture.Contains(px, py)) continue;
      const double along = (px - x) * ux + (py - y) * uy, across = -(px - x) * uy + (py - y) * ux;
      if (along < 0 || along > length) continue;
      const double half = (tip + (butt - tip) * along / length) / 2;
      if (std::abs(across) > half) continue;
      const double lit = 0.55 + 0.45 * std::cos(across / half * 1.4);  // round: lit along its middle
      const uint32_t wood = along < 12 ? core::Rgb(236, 228, 210) : core::Rgb(190, 128, 62);
      picture.At(px, py) = core::Rgb(static_cast<uint32_t>(core::RedOf(wood) * lit), static_cast<uint32_t>(core::GreenOf(wood) * lit),
                                     static_cast<uint32_t>(core::BlueOf(wood) * lit));
    }
  }
}

/// The game's dotted guide line: dots of `dot` x `dot` pixels every `every` pixels from (x1, y1)
/// to (x2, y2).
inline void DrawDottedLine(core::Image& picture, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dot, int32_t every,
                           uint32_t colour) {
  const double length = std::hypot(x2 - x1, y2 - y1);
  for (double d = 0; d <= length; d += every) {
    const auto cx = static_cast<int32_t>(std::lround(x1 + (x2 - x1) * d / length));
    const auto cy = static_cast<int32_t>(std::lround(y1 + (y2 - y1) * d / length));
    for (int32_t k = 0; k < dot * dot; ++k) {
      if (picture.Contains(cx + k % dot, cy + k / dot)) picture.At(cx + k % dot, cy + k / dot) = colour;
    }
  }
}

/// A score bar lying over the top cushion and rail, from x `left` to `right`: a dark panel
/// with the players' scores in large pale digits.
inline void DrawScoreBar(core::Image& picture, const core::TableLayout& layout, int32_t left, int32_t right) {
  const artwork::TableGeometry g = artwork::GeometryOf(layout);
  const int32_t bottom = g.clothTop - 2;  // the cushion's nose stays in sight
  for (int32_t y = 0; y <= bottom; ++y) {
    for (int32_t x = left; x <= right; ++x) picture.At(x, y) = core::Rgb(28, 30, 44);
  }
  const int32_t scale = std::max<int32_t>(1, (bottom - 2) / 8);
  artwork::DrawLabel(picture, left + 6, 1, "PLAYER 1 - 64", 0xE8E8E8, scale);
  artwork::DrawLabel(picture, (left + right) / 2 + 20, 1, "(147) 0", 0x30D0F0, scale);
}

}  // namespace recognition::scenes
