#include "artwork/table_artwork.h"


#include "artwork/int_math.h"
#include "core/ball_geometry.h"

namespace artwork {
namespace {

// Proportions of a full-size table, millimetres: playing area 3569 x 1778, baulk line 737 from
// the baulk cushion, D radius 292, black spot 324 from the top cushion.
constexpr int32_t kTableLengthMm = 3569;
constexpr int32_t kTableWidthMm = 1778;
constexpr int32_t kBaulkMm = 737;
constexpr int32_t kDRadiusMm = 292;
constexpr int32_t kBlackSpotMm = 324;

// The base colours of one picture; shading scales them.
struct Palette {
  uint32_t cloth;
  uint32_t chalk;  // baulk line, D and spots
  uint32_t wood;
  uint32_t leather;
};

constexpr Palette kColourPalette{core::Rgb(30, 122, 58), core::Rgb(232, 240, 226),
                                 core::Rgb(112, 54, 26), core::Rgb(58, 40, 28)};
// The grey picture keeps the parts apart by brightness: light cloth, dark rails.
constexpr Palette kGreyPalette{core::Rgb(118, 118, 118), core::Rgb(228, 228, 228),
                               core::Rgb(72, 72, 72), core::Rgb(50, 50, 50)};

enum class Region { Cloth, Cushion, Rail };

int64_t Square(int64_t v) { return v * v; }

// Distance between (2x, 2y) and a point in half pixels, times 16 (so 32 units per pixel), when
// it lies in [from, to] such units; otherwise -1. The square root is only taken there.
inline int32_t HalfPixelDistance16(int32_t x, int32_t y, int32_t cx2, int32_t cy2, int32_t from, int32_t to) {
  const int32_t ax = 2 * x - cx2, ay = 2 * y - cy2;
  if ((ax < 0 ? -ax : ax) * 16 > to || (ay < 0 ? -ay : ay) * 16 > to) return -1;
  const int64_t d2 = (Square(ax) + Square(ay)) << 8;
  if (d2 > Square(to) || (from > 0 && d2 < Square(from))) return -1;
  return static_cast<int32_t>(IntSqrt(static_cast<uint64_t>(d2)));
}

// Smooth 1-D value noise, 0...255, with one lattice point every `period` pixels.
int32_t SmoothNoise(int32_t t, int32_t period, uint32_t seed) {
  const int32_t cell = t >= 0 ? t / period : -((-t + period - 1) / period);
  const int32_t frac = t - cell * period;
  const int32_t a = static_cast<int32_t>(Mix(static_cast<uint32_t>(cell), seed) & 255u);
  const int32_t b = static_cast<int32_t>(Mix(static_cast<uint32_t>(cell + 1), seed) & 255u);
  return a + (b - a) * frac / period;
}

class TablePainter {
 public:
  TablePainter(const core::TableLayout& layout, const Palette& palette)
      : layout_(layout), palette_(palette), g_(GeometryOf(layout)) {}

  core::Image Paint() const {
    core::Image picture(layout_.LayoutWidth, layout_.LayoutHeight);
    for (int32_t y = 0; y < picture.height; ++y) {
      for (int32_t x = 0; x < picture.width; ++x) picture.At(x, y) = PixelAt(x, y);
    }
    return picture;
  }

 private:
  Region RegionOf(int32_t x, int32_t y) const {
    if (x >= g_.clothLeft && x <= g_.clothRight && y >= g_.clothTop && y <= g_.clothBottom) {
      return Region::Cloth;
    }
    const int32_t w = g_.cushionWidth;
    if (x >= g_.clothLeft - w && x <= g_.clothRight + w && y >= g_.clothTop - w &&
        y <= g_.clothBottom + w) {
      return Region::Cushion;
    }
    return Region::Rail;
  }

  uint32_t PixelAt(int32_t x, int32_t y) const {
    const Region region = RegionOf(x, y);
    for (const RoundMark& pocket : g_.pockets) {
      const int32_t r = pocket.radius2 * 16;
      const int32_t d = HalfPixelDistance16(x, y, pocket.centreX2, pocket.centreY2, 0, r + 4 * 32);
      if (d < 0) continue;
      if (d <= r) return Hole(d, r);
      if (region == Region::Rail && d <= r + 4 * 32) return Rim(d - r, x, y, pocket);
      if (region == Region::Cushion && d <= r + 3 * 32) return Jaw(d - r);
    }
    switch (region) {
      case Region::Cloth: return Markings(x, y, Cloth(x, y));
      case Region::Cushion: return Cushion(x, y);
      case Region::Rail: return Rail(x, y);
    }
    return 0;
  }

  // The cloth is lit from above the middle of the table and falls off gently to the cushions;
  // a faint per-pixel grain stands for the nap.
  uint32_t Cloth(int32_t x, int32_t y) const {
    const int32_t cx2 = g_.clothLeft + g_.clothRight;
    const int32_t cy2 = g_.clothTop + g_.clothBottom;
    const int64_t nx = (2 * x - cx2) * int64_t{1024} / (g_.clothRight - g_.clothLeft + 1);
    const int64_t ny = (2 * y - cy2) * int64_t{1024} / (g_.clothBottom - g_.clothTop + 1);
    const int32_t r2 = static_cast<int32_t>((nx * nx + ny * ny) >> 10);  // 0...2048
    const int32_t factor = 270 - (r2 * 44 >> 10);
    const uint32_t lit = Scale(palette_.cloth, factor);
    const int32_t grain = static_cast<int32_t>(Mix(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) % 5u) - 2;
    return RgbClamped(static_cast<int32_t>(core::RedOf(lit)) + grain,
                      static_cast<int32_t>(core::GreenOf(lit)) + grain,
                      static_cast<int32_t>(core::BlueOf(lit)) + grain);
  }

  uint32_t Markings(int32_t x, int32_t y, uint32_t cloth) const {
    uint32_t c = cloth;
    if (x == g_.baulkX) c = Blend(c, palette_.chalk, 96);
    const int32_t cy2 = g_.clothTop + g_.clothBottom;
    if (x < g_.baulkX) {
      const int32_t rd = g_.dRadius2 * 16;
      const int32_t d = HalfPixelDistance16(x, y, 2 * g_.baulkX, cy2, rd - 32, rd + 32);
      const int32_t off = d < 0 ? 32 : (d > rd ? d - rd : rd - d);
      if (off < 32) c = Blend(c, palette_.chalk, (32 - off) * 3);
    }
    for (const RoundMark& spot : g_.spots) {
      const int32_t d = HalfPixelDistance16(x, y, spot.centreX2, spot.centreY2, 0, spot.radius2 * 16 + 16);
      const int32_t edge = d < 0 ? 0 : spot.radius2 * 16 + 16 - d;  // one pixel of soft edge
      if (edge > 0) c = Blend(c, palette_.chalk, edge >= 32 ? 200 : edge * 200 / 32);
    }
    return c;
  }

  // Distance in pixels from the cushion pixel to the cloth, 1 at the nose.
  int32_t CushionDepth(int32_t x, int32_t y) const {
    int32_t depth = 0;
    if (x < g_.clothLeft) depth = g_.clothLeft - x;
    if (x > g_.clothRight) depth = x - g_.clothRight;
    if (y < g_.clothTop) depth = depth > g_.clothTop - y ? depth : g_.clothTop - y;
    if (y > g_.clothBottom) depth = depth > y - g_.clothBottom ? depth : y - g_.clothBottom;
    return depth;
  }

  // The cushion rubber is covered by the cloth: darker than the bed, a bright nose, a shadowed
  // foot where it meets the rail.
  uint32_t Cushion(int32_t x, int32_t y) const {
    const int32_t depth = CushionDepth(x, y);
    const int32_t w = g_.cushionWidth;
    int32_t factor = 236 - depth * 90 / w;
    if (depth == 1) factor = 268;
    if (depth == 2) factor = 250;
    if (depth == w) factor = 120;
    return Scale(palette_.cloth, factor);
  }

  uint32_t Rail(int32_t x, int32_t y) const {
    const int32_t w = layout_.LayoutWidth;
    const int32_t h = layout_.LayoutHeight;
    const int32_t toLeft = x, toRight = w - 1 - x, toTop = y, toBottom = h - 1 - y;
    // Each pixel belongs to the rail of its nearest outer edge: mitred corners.
    int32_t across = toTop, along = x;
    int32_t inner = g_.clothTop - g_.cushionWidth;  // rail width on this side
    uint32_t seed = 1;
    if (toBottom < across) {
      across = toBottom, along = x, inner = h - 1 - (g_.clothBottom + g_.cushionWidth), seed = 2;
    }
    if (toLeft < across) {
      across = toLeft, along = y, inner = g_.clothLeft - g_.cushionWidth, seed = 3;
    }
    if (toRight < across) {
      across = toRight, along = y, inner = w - 1 - (g_.clothRight + g_.cushionWidth), seed = 4;
    }
    // Grain: stripes along the rail that wander slowly across it.
    const int32_t wander = SmoothNoise(along, 53, seed) * 3;  // 0...765: up to three pixels
    const int32_t stripe = (across * 256 + wander) / 192;
    int32_t factor = 236 + static_cast<int32_t>(Mix(static_cast<uint32_t>(stripe), seed) % 29u) -
                     14 + (SmoothNoise(along, 11, seed + 7) - 128) / 24;
    if (across == 0) factor = factor * 150 / 256;
    if (across == 1) factor = factor * 205 / 256;
    if (across == inner - 2) factor = factor * 300 / 256;  // polished top edge
    if (across == inner - 1) factor = factor * 170 / 256;  // shadow onto the cushion
    return Scale(palette_.wood, factor);
  }

  // The pocket opening darkens towards its middle.
  static uint32_t Hole(int32_t d, int32_t r) {
    const auto shade = static_cast<int32_t>(3 + int64_t{15} * d * d / (int64_t{r} * r));
    return RgbClamped(shade, shade, shade);
  }

  // Leather pocket fitting on the rail, lit from the upper left.
  uint32_t Rim(int32_t out, int32_t x, int32_t y, const RoundMark& pocket) const {
    const int32_t dx = 2 * x - pocket.centreX2;
    const int32_t dy = 2 * y - pocket.centreY2;
    int32_t factor = 230 - (dx + dy > 0 ? 40 : 0);
    if (out < 32) factor = 150;  // the lip into the hole
    if (out > 3 * 32) factor = factor * 180 / 256;
    return Scale(palette_.leather, factor);
  }

  // Rounded cushion ends (jaws) where the cushion turns into the pocket.
  uint32_t Jaw(int32_t out) const {
    const int32_t factor = out < 32 ? 140 : 190 + out / 4;
    return Scale(palette_.cloth, factor);
  }

  core::TableLayout layout_;
  Palette palette_;
  TableGeometry g_;
};

}  // namespace

TableGeometry GeometryOf(const core::TableLayout& layout) {
  const core::BallShape& ball = core::BallShapeOf(layout);
  TableGeometry g;
  g.clothLeft = layout.InnerLeft + ball.minDx;
  g.clothTop = layout.InnerTop + ball.minDy;
  g.clothRight = layout.InnerRight + ball.maxDx;
  g.clothBottom = layout.InnerBottom + ball.maxDy;
  g.cushionWidth = (layout.BallRadius * 3 + 2) / 4;
  const int32_t length = g.clothRight - g.clothLeft + 1;
  const int32_t width = g.clothBottom - g.clothTop + 1;
  g.baulkX = g.clothLeft + (length * kBaulkMm + kTableLengthMm / 2) / kTableLengthMm;
  g.dRadius2 = (2 * width * kDRadiusMm + kTableWidthMm / 2) / kTableWidthMm;

  const int32_t w = g.cushionWidth;
  const int32_t corner2 = layout.BallRadius * 16 / 5;      // 2 x 1.6 ball radii
  const int32_t middle2 = layout.BallRadius * 3;           // 2 x 1.5 ball radii
  const int32_t left2 = 2 * g.clothLeft - w - 1, right2 = 2 * g.clothRight + w + 1;
  const int32_t top2 = 2 * g.clothTop - w - 1, bottom2 = 2 * g.clothBottom + w + 1;
  const int32_t mid2 = g.clothLeft + g.clothRight;
  g.pockets = {RoundMark{left2, top2, corner2},
               RoundMark{mid2, 2 * g.clothTop - w - 4, middle2},
               RoundMark{right2, top2, corner2},
               RoundMark{left2, bottom2, corner2},
               RoundMark{mid2, 2 * g.clothBottom + w + 4, middle2},
               RoundMark{right2, bottom2, corner2}};

  constexpr core::PerLayout<int32_t> kSpotRadius2{3, 4};  // half pixels
  const int32_t spot2 = kSpotRadius2.Of(layout);
  const int32_t cy2 = g.clothTop + g.clothBottom;
  const int32_t face2 = 2 * g.clothRight + 1;  // the top cushion's nose, half pixels
  g.spots = {RoundMark{2 * g.baulkX, cy2 - g.dRadius2, spot2},
             RoundMark{2 * g.baulkX, cy2, spot2},
             RoundMark{2 * g.baulkX, cy2 + g.dRadius2, spot2},
             RoundMark{mid2, cy2, spot2},
             RoundMark{(mid2 + face2) / 2, cy2, spot2},
             RoundMark{face2 - (2 * length * kBlackSpotMm + kTableLengthMm / 2) / kTableLengthMm,
                       cy2, spot2}};
  return g;
}

core::Image DrawTable(const core::TableLayout& layout) {
  return TablePainter(layout, kColourPalette).Paint();
}

core::Image DrawGreyTable(const core::TableLayout& layout) {
  return TablePainter(layout, kGreyPalette).Paint();
}

core::PerLayout<core::Image> DrawTables() { return {DrawTable(core::Layout800(0)), DrawTable(core::Layout1024(0))}; }

core::PerLayout<core::Image> DrawGreyTables() {
  return {DrawGreyTable(core::Layout800(0)), DrawGreyTable(core::Layout1024(0))};
}

uint64_t PictureHash(const core::Image& picture) {
  uint64_t h = 14695981039346656037ull;
  const auto eat = [&h](uint32_t byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  for (const uint32_t c : picture.pixels) {
    eat(core::RedOf(c));
    eat(core::GreenOf(c));
    eat(core::BlueOf(c));
  }
  return h;
}

}  // namespace artwork
