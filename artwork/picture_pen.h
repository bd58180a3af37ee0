#pragma once
// The host's line and circle primitives drawing into a picture, as the aim draws on the game window.
#include "core/host.h"
#include "core/image.h"

namespace artwork {

/// Lines of width 3 and 1 and circle outlines of a given pen width, drawn into a picture it
/// borrows. Line end points are rounded to whole pixels, halves to even; colours are 0x00BBGGRR.
class PicturePen : public core::LinePrimitive, public core::ThinLinePrimitive, public core::CirclePrimitive {
 public:
  explicit PicturePen(core::Image& picture) : picture_(picture) {}
  void Line(float x1, float y1, float x2, float y2, int32_t colour) override;
  void ThinLine(float x1, float y1, float x2, float y2, int32_t colour) override;
  void Circle(int16_t cx, int16_t cy, int16_t radius, int16_t penWidth, int32_t colour) override;

 private:
  core::Image& picture_;  // not owned
};

}  // namespace artwork
