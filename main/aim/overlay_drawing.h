#pragma once
// Drawing straight onto the game window: the borrowed context, its pens and the aim's line and
// circle primitives.
#include <cstdint>

#include "core/host.h"
#include "main/capture/own_drawing.h"
#include "platform/ports/drawing.h"

namespace vantelo::aim {

/// The drawing state of the program: at most one borrowed context of the game window and at
/// most two pens of its own. Every line and circle drawn is noted in the record of our drawing,
/// so that a capture keeps it out of its copy. The drawing port and the record belong to the
/// caller.
class OverlayDrawing : public core::LinePrimitive, public core::ThinLinePrimitive, public core::CirclePrimitive {
 public:
  OverlayDrawing(platform::Drawing& drawing, capture::OwnDrawingRecord& record)
      : drawing_(drawing), record_(record) {}
  ~OverlayDrawing() override { EndOverlayDrawing(); }
  OverlayDrawing(const OverlayDrawing&) = delete;
  OverlayDrawing& operator=(const OverlayDrawing&) = delete;

  /// Borrows the client-area context of `gameWindow`, saves its state and selects a white pen of
  /// width 1. A drawing still held is ended first. Nothing is held when the context cannot be had;
  /// a white pen that cannot be had leaves the context's own pen selected and the drawing held.
  void BeginOverlayDrawing(platform::WindowHandle gameWindow);
  /// A solid line of width 3 from (x1, y1) to (x2, y2), each end rounded half to even. Draws
  /// nothing without a context, when an end cannot be a pixel coordinate or when its pen cannot
  /// be had (the next primitive tries again).
  void DrawAimLine(float x1, float y1, float x2, float y2, int32_t colour);
  /// The same line 1 pixel wide (the potting map's path to the ghost ball).
  void DrawAimThinLine(float x1, float y1, float x2, float y2, int32_t colour);
  /// A circle outline of pen `width`: the full arc in the box (cx - r, cy - r) to
  /// (cx + r + 1, cy + r + 1), right and bottom exclusive, starting and ending at its top-left
  /// corner. Draws nothing without a context or when its pen cannot be had.
  void DrawAimCircle(int16_t cx, int16_t cy, int16_t r, int16_t width, int32_t colour);
  /// Gives everything back: the initial pen and the saved state to the context, the context to
  /// the window, then deletes the pens of this object. Changes nothing when no context is held.
  void EndOverlayDrawing();
  /// Makes this frame's drawing reach the screen; the live loop calls it last in every tick.
  void FlushOverlayDrawing();

  /// True while a context is held.
  bool IsDrawing() const { return static_cast<bool>(dc_); }

  void Line(float x1, float y1, float x2, float y2, int32_t colour) override { DrawAimLine(x1, y1, x2, y2, colour); }
  void ThinLine(float x1, float y1, float x2, float y2, int32_t colour) override {
    DrawAimThinLine(x1, y1, x2, y2, colour);
  }
  void Circle(int16_t cx, int16_t cy, int16_t radius, int16_t penWidth, int32_t colour) override {
    DrawAimCircle(cx, cy, radius, penWidth, colour);
  }

 private:
  /// Retires the replaced pen and selects a new one; false (and nothing changed) on failure.
  bool ReplacePen(int32_t width, int32_t colour);
  void StraightLine(float x1, float y1, float x2, float y2, int32_t width, int32_t colour);

  platform::Drawing& drawing_;
  capture::OwnDrawingRecord& record_;
  platform::WindowHandle window_;  ///< the window the context was borrowed from
  platform::DcHandle dc_;          ///< none when no aim is drawing
  platform::PenHandle initialPen_; ///< the context's own pen; never deleted here
  platform::PenHandle currentPen_; ///< ours, selected into the context
  platform::PenHandle replacedPen_;///< ours, replaced by currentPen_ and still to be deleted
  int32_t savedState_ = 0;         ///< level of the saved state; 0 = none
};

}  // namespace vantelo::aim
