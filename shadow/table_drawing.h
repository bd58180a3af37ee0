#pragma once
// Dovrel's three drawing primitives on its table view, and the pens they hold.
#include <cstdint>

#include "core/host.h"
#include "platform/ports/drawing.h"

namespace shadow {

/// Draws on the table view through the view's own drawing context, asked for on every call.
///
/// Pens: every call deletes the pen held from the call before, creates its own solid pen,
/// selects it and holds the pen that the selection gave back. The pen the view had before the
/// first call belongs to the view and is never deleted, so at most two pens of these primitives
/// exist at a time: the one selected now and the one it replaced.
class TableDrawing final : public core::LinePrimitive, public core::ThinLinePrimitive, public core::CirclePrimitive {
 public:
  TableDrawing(platform::Drawing& drawing, platform::WindowHandle view);

  /// A solid line 3 pixels wide from (x1, y1) to (x2, y2), window pixels rounded half to even.
  void DrawTableLine(float x1, float y1, float x2, float y2, int32_t colour);
  /// The same line 1 pixel wide (the aim point's cross, the potting map's path to the ghost ball).
  void DrawTableThinLine(float x1, float y1, float x2, float y2, int32_t colour);
  /// A circle outline of radius `r` around (cx, cy), pen `width` pixels: a full arc in the box
  /// (cx - r, cy - r) to (cx + r + 1, cy + r + 1), right and bottom exclusive, starting and
  /// ending at the box's top-left corner.
  void DrawTableCircle(int16_t cx, int16_t cy, int16_t r, int16_t width, int32_t colour);

  /// Deletes the pen held from the previous call; the pen selected now stays with the view and
  /// becomes the held one at the next call.
  void DeleteHeldPen();
  /// Gives the view its own pen back and deletes every pen of the primitives (the window closes).
  void ReleasePens();

  /// Pens of these primitives that exist now (0, 1 or 2).
  int32_t LivePens() const;

  // The shared prediction, the pocket marker and the potting map draw through these.
  void Line(float x1, float y1, float x2, float y2, int32_t colour) override {
    DrawTableLine(x1, y1, x2, y2, colour);
  }
  void ThinLine(float x1, float y1, float x2, float y2, int32_t colour) override {
    DrawTableThinLine(x1, y1, x2, y2, colour);
  }
  void Circle(int16_t cx, int16_t cy, int16_t r, int16_t width, int32_t colour) override {
    DrawTableCircle(cx, cy, r, width, colour);
  }

 private:
  void StraightLine(float x1, float y1, float x2, float y2, int32_t width, int32_t colour);
  /// Puts a new pen into `dc`; false (nothing selected, nothing left over) when that fails.
  bool ReplacePen(platform::DcHandle dc, int32_t width, int32_t colour);

  platform::Drawing& drawing_;
  platform::WindowHandle view_;
  platform::PenHandle viewPen_;     ///< the view's own pen, seen at the first selection
  platform::PenHandle currentPen_;  ///< ours, selected into the view now
  platform::PenHandle heldPen_;     ///< ours, replaced by currentPen_, still to be deleted
};

}  // namespace shadow
