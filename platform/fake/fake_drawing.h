#pragma once
// The fake desktop's drawing port: a recorder of every line, circle and clear, of the pens and
// contexts in use and of their misuse; a window's context reads back what the screen shows.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/window_model.h"
#include "platform/ports/drawing.h"

namespace platform::fake {

class FakeDrawing : public Drawing {
 public:
  explicit FakeDrawing(WindowModel& model) : model_(model), stockPen_{model.NewHandle()} {}

  const std::vector<DrawOp>& DrawOps() const { return drawOps_; }
  void ClearDrawOps() { drawOps_.clear(); }
  int32_t LivePenCount() const;   ///< pens created and not yet deleted
  int32_t PensCreated() const { return pensCreated_; }
  /// The next `count` pen creations fail (no pen, nothing counted), as when the system is out of
  /// drawing resources.
  void FailNextPenCreations(int32_t count) { penFailuresLeft_ = count; }
  int32_t LiveDcCount() const;    ///< client contexts borrowed and not yet released
  /// The next `count` copies from a window's context fail, as when the system cannot read the
  /// screen (a locked workstation, a secure desktop in front).
  void FailNextWindowCopies(int32_t count) { windowCopyFailuresLeft_ = count; }
  int32_t FlushCount() const { return flushes_; }
  /// Misuses the system would let pass silently: deleting a selected or unknown pen, using or
  /// releasing an unknown context, restoring a level that was not saved.
  const std::vector<std::string>& DrawingFaults() const { return drawingFaults_; }
  /// The pen a context starts with (the system's stock pen; never deleted).
  PenHandle StockPen() const { return stockPen_; }
  /// The pen selected into a context, none when the context is unknown.
  PenHandle SelectedPen(DcHandle dc) const;

  DcHandle GetClientDc(WindowHandle window) override;
  bool ReleaseClientDc(WindowHandle window, DcHandle dc) override;
  DcHandle PictureDc(WindowHandle picture) override;
  void SetPictureImage(WindowHandle picture, const core::Image& image) override;
  void ClearPicture(WindowHandle picture) override;
  int32_t SaveDc(DcHandle dc) override;
  bool RestoreDc(DcHandle dc, int32_t level) override;
  PenHandle CreateSolidPen(int32_t width, int32_t colour) override;
  PenHandle SelectPen(DcHandle dc, PenHandle pen) override;
  bool DeletePen(PenHandle pen) override;
  bool MoveTo(DcHandle dc, int32_t x, int32_t y) override;
  bool LineTo(DcHandle dc, int32_t x, int32_t y) override;
  bool Arc(DcHandle dc, const Rect& box, int32_t xStart, int32_t yStart, int32_t xEnd,
           int32_t yEnd) override;
  bool CopyToImage(DcHandle source, int32_t x, int32_t y, int32_t width, int32_t height,
                   core::Image& out) override;
  std::optional<uint32_t> Pixel(DcHandle dc, int32_t x, int32_t y) override;
  void Flush(DcHandle dc) override;

 private:
  struct PenRecord {
    int32_t width = 0;
    int32_t colour = 0;
  };
  struct SavedState {
    PenHandle pen;
    core::IntPoint pos;
  };
  struct DcRecord {
    WindowHandle target;
    bool borrowed = false;  ///< a client context that must be released
    PenHandle pen;
    core::IntPoint pos;
    std::vector<SavedState> saved;
  };

  DcRecord* Dc(DcHandle dc, const char* operation);
  void Fault(std::string what) { drawingFaults_.push_back(std::move(what)); }
  /// Records `op` as drawn through `dc` with its pen; on a window it shows until the window paints.
  void Stroke(const DcRecord& dc, DrawOp op);
  /// The screen over the client area of `w` from its (x, y): its pixels, what our drawing and
  /// hidden windows left on it, and the windows above it.
  void ComposeScreen(const FakeWindow& w, int32_t x, int32_t y, core::Image& out) const;

  WindowModel& model_;
  PenHandle stockPen_;
  std::map<uint64_t, PenRecord> pens_;  ///< live pens, the stock pen excluded
  int32_t pensCreated_ = 0;
  int32_t penFailuresLeft_ = 0;
  int32_t windowCopyFailuresLeft_ = 0;
  std::map<uint64_t, DcRecord> dcs_;
  std::map<uint64_t, DcHandle> pictureDcs_;  ///< picture -> its persistent context
  std::vector<DrawOp> drawOps_;
  int32_t flushes_ = 0;
  std::vector<std::string> drawingFaults_;
};

}  // namespace platform::fake
