#pragma once
// Balls and cloth as other games draw them: edges blended with the cloth, shadows cast on it,
// sprites of another size, the highlight anywhere, felt with grain. Integer arithmetic only, so
// the stand-in game on Windows and the tests and tools natively draw the same pixels.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "artwork/scene.h"
#include "core/image.h"
#include "core/table_model.h"

namespace artwork {

/// How a game draws its balls. The default is a crisp disc of the layout's shape, lit as our own
/// balls are, without a shadow; unlike DrawBall it never forces a pixel to differ from the cloth.
struct BallLook {
  int32_t radiusChange = 0;    ///< the sprite's radius minus the layout's, pixels (-2 ... 2)
  int32_t edge = 0;            ///< pixels over which the edge blends with what lies beneath (0: crisp)
  int32_t shadowDx = 0;        ///< the shadow's centre minus the ball's, pixels (-4 ... 4)
  int32_t shadowDy = 0;        ///< the same down, pixels (-4 ... 4)
  int32_t shadowGrow = 0;      ///< the shadow's radius minus the ball's, pixels (0 ... 2)
  int32_t shadowDarkness = 0;  ///< how far the shadow's core darkens the cloth: 0 (no shadow) ... 256 (black)
  int32_t lightX = -389;       ///< the light's direction towards the ball's viewer, x of a unit vector x 1024
  int32_t lightY = -471;       ///< the same, y (down); both 0: light from straight in front
};

/// The looks that the stand-in game and `vantelo-cli render-scene` offer by name: "soft" (an edge
/// of one pixel half ball, half cloth), "shadow" (a soft shadow down and right, with a soft edge),
/// "large" (the sprite a pixel larger in radius). "crisp", the game's own balls, is no BallLook:
/// empty for it and for any other name.
std::optional<BallLook> BallLookFromName(std::string_view name);

/// Draws the shadows of `balls` on `picture` (all shadows first, as a game draws them beneath
/// every ball), then the balls, each of its style's colour in `look`, centred at its centre pixel
/// as the layout's shape places a ball (half a pixel right of and above it in the 1024 layout).
/// Pixels outside the picture are left out.
void DrawLookBalls(core::Image& picture, const core::TableLayout& layout, std::span<const SceneBall> balls,
                   const BallLook& look);

/// The shadows alone that DrawLookBalls draws first, for a drawing of the balls of its own.
void DrawLookShadows(core::Image& picture, const core::TableLayout& layout, std::span<const SceneBall> balls,
                     const BallLook& look);

/// The same for one ball of any colour: `base` is its lit body's colour, 0x00BBGGRR.
void DrawLookBall(core::Image& picture, const core::TableLayout& layout, int32_t x, int32_t y, uint32_t base,
                  const BallLook& look);

/// `table` with a grain: each channel of each pixel moved by up to `grain` levels either way
/// (0 ... 64), evenly spread and different from pixel to pixel, as the felt of a game may be.
core::Image WithGrain(const core::Image& table, int32_t grain);

}  // namespace artwork
