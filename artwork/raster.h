#pragma once
// Lines and circle outlines drawn into a picture, shaped like the window pens the programs use.
#include <cstdint>

#include "core/image.h"

namespace artwork {

/// A solid line from (x1, y1) to (x2, y2), whole pixels. Pen width 1 is a Bresenham line that
/// includes both end points; a wider pen covers every pixel whose centre lies within half the
/// width of the segment (round ends). Pixels outside the picture are left out.
void DrawLine(core::Image& picture, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              int32_t penWidth, uint32_t colour);

/// The outline of the circle of radius r around pixel (cx, cy), inside the box (cx - r, cy - r)
/// to (cx + r + 1, cy + r + 1), right and bottom exclusive. Pen width 1 is a one-pixel ring; a
/// wider pen covers the pixels whose centre lies within half the width of the circle, so a pen
/// twice the radius gives a filled disc of radius 2r. Radius 0 with pen width 1 is the pixel itself.
/// The pen is centred on the circle, as a window pen is.
void DrawCircle(core::Image& picture, int32_t cx, int32_t cy, int32_t r, int32_t penWidth,
                uint32_t colour);

}  // namespace artwork
