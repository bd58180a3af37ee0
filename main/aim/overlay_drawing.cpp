#include "main/aim/overlay_drawing.h"

#include <optional>

#include "core/rounding.h"
#include "core/table_model.h"

namespace vantelo::aim {

namespace {
constexpr int32_t kLineWidth = 3;
constexpr int32_t kThinLineWidth = 1;
constexpr int32_t kSetupPenWidth = 1;
}  // namespace

void OverlayDrawing::BeginOverlayDrawing(platform::WindowHandle gameWindow) {
  EndOverlayDrawing();
  const platform::DcHandle dc = drawing_.GetClientDc(gameWindow);
  if (!dc) return;
  window_ = gameWindow;
  dc_ = dc;
  savedState_ = drawing_.SaveDc(dc);
  // Every primitive selects a pen of its own, so without the setup pen the aim still draws; the
  // first primitive's selection then hands back the context's own pen.
  const platform::PenHandle white = drawing_.CreateSolidPen(kSetupPenWidth, core::kWhite);
  if (!white) return;
  initialPen_ = drawing_.SelectPen(dc, white);
  if (!initialPen_) {
    // Never selected: ours to delete now; the context keeps its own pen.
    drawing_.DeletePen(white);
    return;
  }
  currentPen_ = white;
}

bool OverlayDrawing::ReplacePen(int32_t width, int32_t colour) {
  if (replacedPen_) {
    drawing_.DeletePen(replacedPen_);
    replacedPen_ = {};
  }
  const platform::PenHandle pen = drawing_.CreateSolidPen(width, colour);
  if (!pen) return false;
  const platform::PenHandle previous = drawing_.SelectPen(dc_, pen);
  if (!previous) {
    drawing_.DeletePen(pen);
    return false;
  }
  // The selection hands back the pen it replaced: our previous pen, retired at the next call, or
  // the context's own pen when none of ours was selected yet, which is never ours to delete.
  if (currentPen_) {
    replacedPen_ = currentPen_;
  } else if (!initialPen_) {
    initialPen_ = previous;
  }
  currentPen_ = pen;
  return true;
}

void OverlayDrawing::DrawAimLine(float x1, float y1, float x2, float y2, int32_t colour) {
  StraightLine(x1, y1, x2, y2, kLineWidth, colour);
}

void OverlayDrawing::DrawAimThinLine(float x1, float y1, float x2, float y2, int32_t colour) {
  StraightLine(x1, y1, x2, y2, kThinLineWidth, colour);
}

void OverlayDrawing::StraightLine(float x1, float y1, float x2, float y2, int32_t width, int32_t colour) {
  if (!dc_) return;
  const std::optional<int32_t> ax = core::RoundToInt32(x1), ay = core::RoundToInt32(y1);
  const std::optional<int32_t> bx = core::RoundToInt32(x2), by = core::RoundToInt32(y2);
  if (!ax || !ay || !bx || !by) return;
  if (!ReplacePen(width, colour)) return;
  record_.Drew(window_);
  drawing_.MoveTo(dc_, *ax, *ay);
  drawing_.LineTo(dc_, *bx, *by);
}

void OverlayDrawing::DrawAimCircle(int16_t cx, int16_t cy, int16_t r, int16_t width, int32_t colour) {
  if (!dc_) return;
  if (!ReplacePen(width, colour)) return;
  record_.Drew(window_);
  const int32_t left = int32_t{cx} - r;
  const int32_t top = int32_t{cy} - r;
  const platform::Rect box{left, top, int32_t{cx} + r + 1, int32_t{cy} + r + 1};
  drawing_.Arc(dc_, box, left, top, left, top);
}

void OverlayDrawing::EndOverlayDrawing() {
  if (!dc_) return;
  if (initialPen_) drawing_.SelectPen(dc_, initialPen_);
  if (savedState_ != 0) drawing_.RestoreDc(dc_, savedState_);
  drawing_.ReleaseClientDc(window_, dc_);
  dc_ = {};
  window_ = {};
  savedState_ = 0;
  initialPen_ = {};
  if (currentPen_) drawing_.DeletePen(currentPen_);
  if (replacedPen_) drawing_.DeletePen(replacedPen_);
  currentPen_ = {};
  replacedPen_ = {};
}

void OverlayDrawing::FlushOverlayDrawing() {
  if (dc_) drawing_.Flush(dc_);
}

}  // namespace vantelo::aim
