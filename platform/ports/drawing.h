#pragma once
// Drawing port: drawing contexts of windows and pictures, pens, lines, arcs, copies and pixels.
#include <cstdint>
#include <optional>

#include "core/image.h"
#include "platform/ports/handles.h"

namespace platform {

/// The drawing services, close to one call per system service so that the logic above reads
/// like the documents. Colours are 0x00BBGGRR. Failures come back as none/false and may be
/// ignored by the caller: the drawing then simply does not appear.
class Drawing {
 public:
  virtual ~Drawing() = default;

  /// Borrows the drawing context of a window's client area (any process). Window pixels: (0, 0)
  /// is the client area's top-left corner. Must be given back with ReleaseClientDc.
  virtual DcHandle GetClientDc(WindowHandle window) = 0;
  virtual bool ReleaseClientDc(WindowHandle window, DcHandle dc) = 0;

  /// The persistent context of a picture control: what is drawn on it stays until ClearPicture.
  /// It belongs to the picture and is never released.
  virtual DcHandle PictureDc(WindowHandle picture) = 0;
  /// Gives a picture its background image; the control takes the image's size.
  virtual void SetPictureImage(WindowHandle picture, const core::Image& image) = 0;
  /// Wipes what was drawn on a picture: it shows its background image again.
  virtual void ClearPicture(WindowHandle picture) = 0;

  /// Saves the context's state (pen and position); returns its level, 0 on failure.
  virtual int32_t SaveDc(DcHandle dc) = 0;
  /// Restores the state saved at `level` and drops the levels above it.
  virtual bool RestoreDc(DcHandle dc, int32_t level) = 0;

  /// A solid pen of `width` pixels.
  virtual PenHandle CreateSolidPen(int32_t width, int32_t colour) = 0;
  /// Selects a pen into a context; returns the pen it replaced, none on failure.
  virtual PenHandle SelectPen(DcHandle dc, PenHandle pen) = 0;
  /// Deletes a pen that is no longer selected into any context. Deleting a selected pen is a
  /// misuse: systems refuse it or defer it until the pen is deselected.
  virtual bool DeletePen(PenHandle pen) = 0;

  virtual bool MoveTo(DcHandle dc, int32_t x, int32_t y) = 0;
  /// A line from the current position to (x, y), the end point excluded; moves the position.
  virtual bool LineTo(DcHandle dc, int32_t x, int32_t y) = 0;
  /// An elliptic arc in `box`, counter-clockwise from the ray through the start point to the ray
  /// through the end point; equal points draw the whole ellipse.
  virtual bool Arc(DcHandle dc, const Rect& box, int32_t xStart, int32_t yStart, int32_t xEnd,
                   int32_t yEnd) = 0;

  /// One bit-block copy of `width` x `height` pixels from (x, y) of `source` into `out`, which
  /// takes that size; its pixels are the colours as the screen shows them.
  virtual bool CopyToImage(DcHandle source, int32_t x, int32_t y, int32_t width, int32_t height,
                           core::Image& out) = 0;
  /// The colour of one pixel; empty outside the context's area.
  virtual std::optional<uint32_t> Pixel(DcHandle dc, int32_t x, int32_t y) = 0;
  /// Makes what was drawn so far reach the screen (called once at the end of each frame).
  virtual void Flush(DcHandle dc) = 0;
};

}  // namespace platform
