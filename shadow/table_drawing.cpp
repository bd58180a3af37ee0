/*
 * Draws lines and circles on the view with a new pen for each shape. Both kinds go through
 * ReplacePen, which selects the new pen and holds the one it displaced until the next shape or
 * DeleteHeldPen. ReleasePens ends this cycle by putting the view's own pen back.
 */
#include "shadow/table_drawing.h"

#include "core/rounding.h"

namespace shadow {

TableDrawing::TableDrawing(platform::Drawing& drawing, platform::WindowHandle view)
    : drawing_(drawing), view_(view) {}

void TableDrawing::DrawTableLine(float x1, float y1, float x2, float y2, int32_t colour) {
  StraightLine(x1, y1, x2, y2, 3, colour);
}

void TableDrawing::DrawTableThinLine(float x1, float y1, float x2, float y2, int32_t colour) {
  StraightLine(x1, y1, x2, y2, 1, colour);
}

void TableDrawing::StraightLine(float x1, float y1, float x2, float y2, int32_t width,
                                int32_t colour) {
  const platform::DcHandle dc = drawing_.PictureDc(view_);
  if (!dc || !ReplacePen(dc, width, colour)) return;
  drawing_.MoveTo(dc, core::RoundPixel16(x1), core::RoundPixel16(y1));
  drawing_.LineTo(dc, core::RoundPixel16(x2), core::RoundPixel16(y2));
}

void TableDrawing::DrawTableCircle(int16_t cx, int16_t cy, int16_t r, int16_t width,
                                   int32_t colour) {
  const platform::DcHandle dc = drawing_.PictureDc(view_);
  if (!dc || !ReplacePen(dc, width, colour)) return;
  // With cx 10 and r 3 the box runs from 7 to 14, so it is 7 wide; equal start and end points make
  // Arc draw the whole ellipse.
  const int32_t left = int32_t{cx} - r;
  const int32_t top = int32_t{cy} - r;
  const platform::Rect box{left, top, int32_t{cx} + r + 1, int32_t{cy} + r + 1};
  drawing_.Arc(dc, box, left, top, left, top);
}

bool TableDrawing::ReplacePen(platform::DcHandle dc, int32_t width, int32_t colour) {
  DeleteHeldPen();
  const platform::PenHandle pen = drawing_.CreateSolidPen(width, colour);
  if (!pen) return false;
  const platform::PenHandle previous = drawing_.SelectPen(dc, pen);
  if (!previous) {
    // The new pen was never selected, so it can go at once; currentPen_ still names the earlier
    // one.
    drawing_.DeletePen(pen);
    return false;
  }
  // On the second shape the first shape's pen comes back here and is held, deselected but not yet
  // deleted.
  if (previous == currentPen_) {
    heldPen_ = previous;
  } else {
    // Not one of ours: the view's own pen, which stays the view's.
    viewPen_ = previous;
  }
  currentPen_ = pen;
  return true;
}

void TableDrawing::DeleteHeldPen() {
  if (heldPen_) drawing_.DeletePen(heldPen_);
  heldPen_ = {};
}

void TableDrawing::ReleasePens() {
  DeleteHeldPen();
  if (!currentPen_) return;
  const platform::DcHandle dc = drawing_.PictureDc(view_);
  // A pen must leave the device context before it is deleted, so the view's pen is selected first.
  if (dc && viewPen_ && drawing_.SelectPen(dc, viewPen_)) {
    drawing_.DeletePen(currentPen_);
  }
  // A pen that cannot be unselected goes with the view when the window is destroyed.
  currentPen_ = {};
}

int32_t TableDrawing::LivePens() const {
  return (currentPen_ ? 1 : 0) + (heldPen_ ? 1 : 0);
}

}  // namespace shadow
