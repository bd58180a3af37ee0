#pragma once
// Balls that render-scene draws in a colour of the user's: the shaded ball that recognition sees
// in that colour, so that what scan prints can be drawn again.
#include <cstdint>

#include "core/image.h"
#include "core/table_model.h"

namespace cli {

/// The lit body's colour of a shaded ball and the colour recognition reports for it.
struct ShadedBall {
  uint32_t base = 0;   ///< for artwork::DrawShadedBall, 0x00BBGGRR
  uint32_t shows = 0;  ///< what a scan reports for the ball, 0x00BBGGRR
};

/// The shaded ball at (x, y) that a scan reports as `colour` (0x00BBGGRR): the game's own ball
/// when one shows exactly that colour, else a ball shaded from another base. Not every colour
/// can show: a ball's shading and highlight mix every colour with darker and lighter ones. Then
/// the nearest that can is chosen (`shows` differs from `colour`). Recognition reads only the
/// ball's own pixels, so the result holds wherever the ball lies. `picture` (the scene being
/// drawn, over `emptyTable`) receives the ball.
ShadedBall DrawBallSeenAs(core::Image& picture, const core::Image& emptyTable, const core::TableLayout& layout,
                          int32_t x, int32_t y, uint32_t colour);

}  // namespace cli
