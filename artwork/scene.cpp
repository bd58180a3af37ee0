#include "artwork/scene.h"

#include <array>

#include "artwork/int_math.h"
#include "artwork/table_artwork.h"
#include "core/ball_geometry.h"

namespace artwork {
namespace {

struct StyleInfo {
  BallStyle style;
  std::string_view name;
  uint32_t colour;
};

constexpr std::array<StyleInfo, kBallStyleCount> kStyles{{
    {BallStyle::Cue, "white", core::Rgb(246, 244, 234)},
    {BallStyle::Red, "red", core::Rgb(198, 18, 24)},
    {BallStyle::Yellow, "yellow", core::Rgb(244, 204, 24)},
    {BallStyle::Green, "green", core::Rgb(20, 136, 72)},
    {BallStyle::Brown, "brown", core::Rgb(132, 68, 30)},
    {BallStyle::Blue, "blue", core::Rgb(28, 74, 200)},
    {BallStyle::Pink, "pink", core::Rgb(246, 140, 170)},
    {BallStyle::Black, "black", core::Rgb(26, 26, 28)},
}};

// Light from the upper left and in front, unit vector times 1024; and the half vector between
// it and the viewer, for the highlight.
constexpr BallLight kOurLight{-389, -471, 819, -205, -248, 972};

// v^24 for v in 0...1024 (fixed point, 1024 = 1).
int32_t Power24(int32_t v) {
  const int64_t p2 = int64_t{v} * v >> 10;
  const int64_t p4 = p2 * p2 >> 10;
  const int64_t p8 = p4 * p4 >> 10;
  const int64_t p16 = p8 * p8 >> 10;
  return static_cast<int32_t>(p16 * p8 >> 10);
}

}  // namespace

BallLight LightFrom(int32_t x, int32_t y) {
  const int64_t flat = int64_t{x} * x + int64_t{y} * y;
  const auto z = static_cast<int32_t>(IntSqrt(static_cast<uint64_t>(flat < 1024 * 1024 ? 1024 * 1024 - flat : 0)));
  // The half vector: the light plus the viewer (0, 0, 1024), scaled back to 1024.
  const int64_t hz = int64_t{z} + 1024;
  const auto length = static_cast<int64_t>(IntSqrt(static_cast<uint64_t>(flat + hz * hz)));
  const auto unit = [length](int64_t c) { return static_cast<int32_t>(c * 1024 / length); };
  return BallLight{x, y, z, unit(x), unit(y), unit(hz)};
}

uint32_t ShadeBallPixel(uint32_t base, int32_t u, int32_t v, int32_t w256, int32_t length256, const BallLight& light) {
  const auto cosine = [&](int32_t lx, int32_t ly, int32_t lz) {
    const int64_t dot = int64_t{u} * 256 * lx + int64_t{v} * 256 * ly + int64_t{w256} * lz;
    const int64_t c = dot / length256;
    return static_cast<int32_t>(c < 0 ? 0 : (c > 1024 ? 1024 : c));
  };
  const int32_t diffuse = cosine(light.x, light.y, light.z);
  const int32_t intensity = 300 + diffuse * 780 / 1024;  // 1024 = the nominal colour
  const int32_t gloss = Power24(cosine(light.halfX, light.halfY, light.halfZ)) * 224 / 1024;
  const auto channel = [&](uint32_t c) {
    const int32_t lit = Clamp255((static_cast<int32_t>(c) * intensity + 512) >> 10);
    return lit + ((255 - lit) * gloss >> 8);
  };
  return RgbClamped(channel(core::RedOf(base)), channel(core::GreenOf(base)), channel(core::BlueOf(base)));
}

uint32_t NominalColour(BallStyle style) { return kStyles[static_cast<size_t>(style)].colour; }

std::string_view BallStyleName(BallStyle style) { return kStyles[static_cast<size_t>(style)].name; }

std::optional<BallStyle> BallStyleFromName(std::string_view name) {
  if (name == "cue") return BallStyle::Cue;
  for (const StyleInfo& info : kStyles) {
    if (info.name == name) return info.style;
  }
  return std::nullopt;
}

void DrawBall(core::Image& picture, const core::Image& emptyTable, const core::TableLayout& layout,
              int32_t x, int32_t y, BallStyle style) {
  DrawShadedBall(picture, emptyTable, layout, x, y, NominalColour(style));
}

void DrawShadedBall(core::Image& picture, const core::Image& emptyTable, const core::TableLayout& layout,
                    int32_t x, int32_t y, uint32_t base) {
  const core::BallShape& shape = core::BallShapeOf(layout);
  const int32_t length256 = static_cast<int32_t>(IntSqrt(static_cast<uint64_t>(shape.diameterSquared) << 16));
  for (const auto& [dx, dy] : core::DiscPixels(shape, core::Across(shape))) {
    if (!picture.Contains(x + dx, y + dy)) continue;
    const int32_t u = 2 * dx - shape.offsetX2;
    const int32_t v = 2 * dy - shape.offsetY2;
    const auto depth = static_cast<uint64_t>(shape.diameterSquared - u * u - v * v);
    const auto w256 = static_cast<int32_t>(IntSqrt(depth << 16));
    uint32_t c = ShadeBallPixel(base, u, v, w256, length256, kOurLight);
    if (emptyTable.Contains(x + dx, y + dy) && emptyTable.At(x + dx, y + dy) == c) c ^= 1u;
    picture.At(x + dx, y + dy) = c;
  }
}

bool BallsOverlap(const core::TableLayout& layout, const SceneBall& a, const SceneBall& b) {
  return core::BallsOverlap(core::BallShapeOf(layout), {a.x, a.y}, {b.x, b.y});
}

SceneBall OnSpot(const core::TableLayout& layout, BallStyle style) {
  const TableGeometry g = GeometryOf(layout);
  const core::BallShape& shape = core::BallShapeOf(layout);
  // spots: green, brown, yellow, blue, pink, black
  size_t spot = 4;
  switch (style) {
    case BallStyle::Green: spot = 0; break;
    case BallStyle::Brown: spot = 1; break;
    case BallStyle::Yellow: spot = 2; break;
    case BallStyle::Blue: spot = 3; break;
    case BallStyle::Black: spot = 5; break;
    default: break;
  }
  // The ball's true centre lies half a pixel beside its centre pixel in the 1024 layout; the
  // centre pixel nearest the spot, in half pixels, rounded down.
  const RoundMark& mark = g.spots[spot];
  const auto pixel = [](int32_t twice) { return twice >= 0 ? twice / 2 : -((1 - twice) / 2); };
  return SceneBall{pixel(mark.centreX2 - shape.offsetX2), pixel(mark.centreY2 - shape.offsetY2), style};
}

std::vector<SceneBall> BreakOffScene(const core::TableLayout& layout) {
  const TableGeometry g = GeometryOf(layout);
  const auto across = static_cast<int32_t>(core::BallGeometryOf(layout).drawnDiameter);
  std::vector<SceneBall> balls;
  // The cue ball in the D, half its radius from the baulk line, a little off the middle.
  const SceneBall brown = OnSpot(layout, BallStyle::Brown);
  balls.push_back({g.baulkX - g.dRadius2 / 4, brown.y + g.dRadius2 / 6, BallStyle::Cue});
  for (const BallStyle colour : {BallStyle::Yellow, BallStyle::Green, BallStyle::Brown, BallStyle::Blue,
                                 BallStyle::Pink, BallStyle::Black}) {
    balls.push_back(OnSpot(layout, colour));
  }
  // Rows of 1 to 5 reds, a ball apart within a row; the rows as close as the pixels allow.
  const SceneBall pink = OnSpot(layout, BallStyle::Pink);
  int32_t rowStep = across * 13 / 16;  // below cos 30 degrees: the loop finds the first that fits
  while (BallsOverlap(layout, {0, 0, BallStyle::Red}, {rowStep, across / 2, BallStyle::Red})) ++rowStep;
  const int32_t apexX = pink.x + across + 1;
  for (int32_t row = 0; row < 5; ++row) {
    for (int32_t k = 0; k <= row; ++k) {
      // Half a ball's offset per row: `across` is even in both layouts.
      balls.push_back({apexX + row * rowStep, pink.y + (2 * k - row) * across / 2, BallStyle::Red});
    }
  }
  return balls;
}

core::Image RenderScene(const core::TableLayout& layout, std::span<const SceneBall> balls) {
  const core::Image table = DrawTable(layout);
  core::Image picture = table;
  for (const SceneBall& ball : balls) DrawBall(picture, table, layout, ball.x, ball.y, ball.style);
  return picture;
}

}  // namespace artwork
