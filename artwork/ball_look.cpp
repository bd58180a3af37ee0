#include "artwork/ball_look.h"

#include "core/ball_geometry.h"
#include "artwork/int_math.h"

namespace artwork {
namespace {

// A ball of the look around its true centre, in the units the drawing works in: centres in half
// pixels, radii and distances in 1/256 pixel.
struct LookDisc {
  int32_t centreX2 = 0, centreY2 = 0;
  int32_t radius256 = 0;
  int32_t reach = 0;  ///< pixels from the centre pixel beyond which nothing is drawn
};

LookDisc DiscOf(const core::TableLayout& layout, int32_t x, int32_t y, int32_t radius256, int32_t blur256) {
  const core::BallShape& shape = core::BallShapeOf(layout);
  LookDisc d;
  d.centreX2 = 2 * x + shape.offsetX2;
  d.centreY2 = 2 * y + shape.offsetY2;
  d.radius256 = radius256;
  d.reach = (radius256 + blur256) / 256 + 2;
  return d;
}

// The layout's drawn radius (core/ball_geometry.h) changed by whole pixels, 1/256 pixel.
int32_t RadiusOf(const core::TableLayout& layout, int32_t change) {
  const core::BallShape& shape = core::BallShapeOf(layout);
  return static_cast<int32_t>(IntSqrt(static_cast<uint64_t>(shape.diameterSquared) << 16) / 2) + 256 * change;
}

// Half-pixel offsets of pixel (px, py) from the disc's centre, and its distance, 1/256 pixel.
struct Offset2 {
  int32_t u2, v2;
  int32_t distance256;
};

Offset2 OffsetFrom(const LookDisc& d, int32_t px, int32_t py) {
  const int32_t u2 = 2 * px - d.centreX2, v2 = 2 * py - d.centreY2;
  const auto squared = static_cast<uint64_t>(int64_t{u2} * u2 + int64_t{v2} * v2);
  return {u2, v2, static_cast<int32_t>(IntSqrt(squared << 14))};  // 128 x the half-pixel distance
}

// How much of a pixel at `distance256` a disc of `radius256` covers, 0 ... 256, with its edge
// ramped over `width256` (0: a pixel whose middle lies on the disc is covered whole).
int32_t Coverage(int32_t distance256, int32_t radius256, int32_t width256) {
  if (width256 == 0) return distance256 <= radius256 ? 256 : 0;
  const int64_t c = (int64_t{radius256} + width256 / 2 - distance256) * 256 / width256;
  return static_cast<int32_t>(c < 0 ? 0 : (c > 256 ? 256 : c));
}

void DrawShadow(core::Image& picture, const core::TableLayout& layout, int32_t x, int32_t y, const BallLook& look) {
  if (look.shadowDarkness <= 0) return;
  constexpr int32_t kPenumbra256 = 2 * 256;
  const LookDisc d = DiscOf(layout, x + look.shadowDx, y + look.shadowDy,
                            RadiusOf(layout, look.radiusChange + look.shadowGrow), kPenumbra256);
  const int32_t cx = x + look.shadowDx, cy = y + look.shadowDy;
  for (int32_t py = cy - d.reach; py <= cy + d.reach; ++py) {
    for (int32_t px = cx - d.reach; px <= cx + d.reach; ++px) {
      if (!picture.Contains(px, py)) continue;
      const int32_t covered = Coverage(OffsetFrom(d, px, py).distance256, d.radius256, kPenumbra256);
      if (covered == 0) continue;
      picture.At(px, py) = Scale(picture.At(px, py), 256 - look.shadowDarkness * covered / 256);
    }
  }
}

void DrawBody(core::Image& picture, const core::TableLayout& layout, int32_t x, int32_t y, uint32_t base,
              const BallLook& look) {
  const int32_t edge256 = 256 * look.edge;
  const LookDisc d = DiscOf(layout, x, y, RadiusOf(layout, look.radiusChange), edge256);
  const BallLight light = LightFrom(look.lightX, look.lightY);
  const int32_t length256 = 2 * d.radius256;  // the radius in half pixels, x 256
  for (int32_t py = y - d.reach; py <= y + d.reach; ++py) {
    for (int32_t px = x - d.reach; px <= x + d.reach; ++px) {
      if (!picture.Contains(px, py)) continue;
      const Offset2 o = OffsetFrom(d, px, py);
      const int32_t covered = Coverage(o.distance256, d.radius256, edge256);
      if (covered == 0) continue;
      // Past the disc's rim (in the blended edge) the surface stays at the rim.
      int32_t u2 = o.u2, v2 = o.v2;
      int32_t w256 = 0;
      const int64_t inside = int64_t{length256} * length256 - (int64_t{u2} * u2 + int64_t{v2} * v2) * 65536;
      if (inside > 0) {
        w256 = static_cast<int32_t>(IntSqrt(static_cast<uint64_t>(inside)));
      } else if (o.distance256 > 0) {
        u2 = static_cast<int32_t>(int64_t{u2} * d.radius256 / o.distance256);
        v2 = static_cast<int32_t>(int64_t{v2} * d.radius256 / o.distance256);
      }
      const uint32_t shaded = ShadeBallPixel(base, u2, v2, w256, length256, light);
      picture.At(px, py) = covered == 256 ? shaded : Blend(picture.At(px, py), shaded, covered);
    }
  }
}

}  // namespace

std::optional<BallLook> BallLookFromName(std::string_view name) {
  if (name == "soft") return BallLook{.edge = 1};
  if (name == "shadow") return BallLook{.edge = 1, .shadowDx = 3, .shadowDy = 3, .shadowGrow = 1, .shadowDarkness = 110};
  if (name == "large") return BallLook{.radiusChange = 1};
  return std::nullopt;
}

void DrawLookShadows(core::Image& picture, const core::TableLayout& layout, std::span<const SceneBall> balls,
                     const BallLook& look) {
  for (const SceneBall& b : balls) DrawShadow(picture, layout, b.x, b.y, look);
}

void DrawLookBalls(core::Image& picture, const core::TableLayout& layout, std::span<const SceneBall> balls,
                   const BallLook& look) {
  DrawLookShadows(picture, layout, balls, look);
  for (const SceneBall& b : balls) DrawBody(picture, layout, b.x, b.y, NominalColour(b.style), look);
}

void DrawLookBall(core::Image& picture, const core::TableLayout& layout, int32_t x, int32_t y, uint32_t base,
                  const BallLook& look) {
  DrawShadow(picture, layout, x, y, look);
  DrawBody(picture, layout, x, y, base, look);
}

core::Image WithGrain(const core::Image& table, int32_t grain) {
  core::Image out = table;
  if (grain <= 0) return out;
  const int32_t levels = 2 * grain + 1;
  for (int32_t y = 0; y < out.height; ++y) {
    for (int32_t x = 0; x < out.width; ++x) {
      const uint32_t h = Mix(static_cast<uint32_t>(x) + 0x5EED, static_cast<uint32_t>(y));
      // Ten bits of the hash a channel, scaled to 0 ... 2 grain: evenly spread.
      const auto noise = [&](int k) { return static_cast<int32_t>((h >> (10 * k)) & 1023) * levels / 1024 - grain; };
      const uint32_t c = out.At(x, y);
      out.At(x, y) = RgbClamped(static_cast<int32_t>(core::RedOf(c)) + noise(0), static_cast<int32_t>(core::GreenOf(c)) + noise(1),
                                static_cast<int32_t>(core::BlueOf(c)) + noise(2));
    }
  }
  return out;
}

}  // namespace artwork
