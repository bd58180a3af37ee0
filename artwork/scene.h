#pragma once
// Balls drawn on the table artwork: the synthetic captures of tests, tools and the stand-in game.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/image.h"
#include "core/table_model.h"

namespace artwork {

/// The balls of snooker; Cue is the white cue ball.
enum class BallStyle : uint8_t { Cue, Red, Yellow, Green, Brown, Blue, Pink, Black };
inline constexpr int kBallStyleCount = 8;

/// One ball of a scene, at its centre pixel (the pixel that recognition reports).
struct SceneBall {
  int32_t x = 0;  ///< centre pixel, window pixels
  int32_t y = 0;  ///< centre pixel, window pixels
  BallStyle style = BallStyle::Red;
};

/// The colour of the ball's lit body, 0x00BBGGRR.
uint32_t NominalColour(BallStyle style);
/// "white", "red", "yellow", "green", "brown", "blue", "pink", "black".
std::string_view BallStyleName(BallStyle style);
/// The style of a name as BallStyleName gives it ("cue" also names the white ball); empty when
/// unknown.
std::optional<BallStyle> BallStyleFromName(std::string_view name);

/// Draws one shaded ball with its highlight at centre pixel (x, y), in the shape of the layout
/// (core/ball_geometry.h). Pixels outside the picture are left out. A ball pixel that would come
/// out equal to `emptyTable` at the same place is changed by one level, so that every pixel of
/// the ball differs from the empty table and no pixel around it does.
void DrawBall(core::Image& picture, const core::Image& emptyTable, const core::TableLayout& layout,
              int32_t x, int32_t y, BallStyle style);
/// The same for a ball of any colour: `base` is its lit body's colour, 0x00BBGGRR, as
/// NominalColour gives it for the game's balls.
void DrawShadedBall(core::Image& picture, const core::Image& emptyTable, const core::TableLayout& layout,
                    int32_t x, int32_t y, uint32_t base);

/// Where the light that shades a ball comes from: its unit vector towards the light and the half
/// vector between it and the viewer, each x 1024 (y down, z towards the viewer).
struct BallLight {
  int32_t x = 0, y = 0, z = 1024;
  int32_t halfX = 0, halfY = 0, halfZ = 1024;
};

/// The light whose direction has `x` and `y` (a unit vector x 1024, so x^2 + y^2 <= 1024^2) and
/// lies in front of the ball.
BallLight LightFrom(int32_t x, int32_t y);

/// The shaded colour, highlight included, of the pixel of a ball of lit colour `base` whose
/// surface normal is (u, v, w256 / 256) in half pixels, of length `length256` / 256 (the ball's
/// radius, half pixels).
uint32_t ShadeBallPixel(uint32_t base, int32_t u, int32_t v, int32_t w256, int32_t length256, const BallLight& light);

/// True when the two balls drawn in the layout's shape would share a pixel.
bool BallsOverlap(const core::TableLayout& layout, const SceneBall& a, const SceneBall& b);

/// The balls at the break-off, where every frame starts: the six colours on their spots, the
/// fifteen reds racked in a triangle behind the pink, its apex a pixel from the pink and each red
/// touching its neighbours without sharing a pixel, and the cue ball in the D. The cue ball comes
/// first, then the colours (yellow, green, brown, blue, pink, black), then the reds row by row.
std::vector<SceneBall> BreakOffScene(const core::TableLayout& layout);

/// The centre pixel of a ball standing on the spot of `style` (a colour; the cue ball and the
/// reds have no spot and give the pink's).
SceneBall OnSpot(const core::TableLayout& layout, BallStyle style);

/// The empty table of the layout with `balls` drawn on it in order.
core::Image RenderScene(const core::TableLayout& layout, std::span<const SceneBall> balls);

}  // namespace artwork
