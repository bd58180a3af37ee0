/*
 * Adapts the host's drawing calls to the raster functions: float end points become whole pixels,
 * and signed colours lose their top byte, so -1 becomes 0xFFFFFF.
 */
#include "artwork/picture_pen.h"

#include "artwork/raster.h"
#include "core/rounding.h"

namespace artwork {

void PicturePen::Line(float x1, float y1, float x2, float y2, int32_t colour) {
  DrawLine(picture_, core::RoundPixel16(x1), core::RoundPixel16(y1), core::RoundPixel16(x2),
           core::RoundPixel16(y2), 3, static_cast<uint32_t>(colour) & 0xFFFFFFu);
}

void PicturePen::ThinLine(float x1, float y1, float x2, float y2, int32_t colour) {
  DrawLine(picture_, core::RoundPixel16(x1), core::RoundPixel16(y1), core::RoundPixel16(x2),
           core::RoundPixel16(y2), 1, static_cast<uint32_t>(colour) & 0xFFFFFFu);
}

// Centre and radius are already whole pixels, so nothing is rounded here, and the caller chooses
// the pen width.
void PicturePen::Circle(int16_t cx, int16_t cy, int16_t radius, int16_t penWidth, int32_t colour) {
  DrawCircle(picture_, cx, cy, radius, penWidth, static_cast<uint32_t>(colour) & 0xFFFFFFu);
}

}  // namespace artwork
