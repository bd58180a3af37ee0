/*
 * Keeps pens and drawing contexts as records in maps keyed by handle value, and turns a line or
 * arc into a DrawOp rather than drawing it at once. LineTo and Arc look their context up through
 * Dc and hand the op to Stroke, which logs it and, for a borrowed window context, also adds it to
 * the window's unrepainted list. CopyToImage starts from the stored pixels and, for such a
 * context, has ComposeScreen rasterise that list and the windows above into the copy, so earlier
 * strokes spoil later captures. Misuse is appended to a list of faults rather than thrown.
 */
#include "platform/fake/fake_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace platform::fake {

namespace {
// The stock pen has no entry in pens_, so Stroke falls back to this width and colour when its
// lookup finds nothing.
constexpr int32_t kStockPenWidth = 1;
constexpr int32_t kStockPenColour = 0;
}  // namespace

// Looks up with find, so an unknown handle adds no record. The pointer leads into the dcs_ map: it
// survives the insertion of other contexts but not the erase in ReleaseClientDc.
FakeDrawing::DcRecord* FakeDrawing::Dc(DcHandle dc, const char* operation) {
  auto it = dcs_.find(dc.value);
  if (it == dcs_.end()) {
    Fault(std::string(operation) + " on an unknown or released context");
    return nullptr;
  }
  return &it->second;
}

// Looks the context up without going through Dc, so a test can ask about a released context
// without adding a fault.
PenHandle FakeDrawing::SelectedPen(DcHandle dc) const {
  auto it = dcs_.find(dc.value);
  return it == dcs_.end() ? PenHandle{} : it->second.pen;
}

int32_t FakeDrawing::LivePenCount() const { return static_cast<int32_t>(pens_.size()); }

// Picture contexts are left out because they persist and are not released by the program.
int32_t FakeDrawing::LiveDcCount() const {
  return static_cast<int32_t>(std::count_if(dcs_.begin(), dcs_.end(), [](const auto& e) { return e.second.borrowed; }));
}

// Each call makes a new context, even for the same window, so two borrows need two releases.
DcHandle FakeDrawing::GetClientDc(WindowHandle window) {
  if (model_.Find(window) == nullptr) return {};
  const DcHandle dc{model_.NewHandle()};
  dcs_[dc.value] = DcRecord{window, true, stockPen_, {}, {}};
  return dc;
}

// A context of another window or of a picture is refused and stays live.
bool FakeDrawing::ReleaseClientDc(WindowHandle window, DcHandle dc) {
  DcRecord* r = Dc(dc, "ReleaseClientDc");
  if (r == nullptr) return false;
  if (!r->borrowed || r->target != window) {
    Fault("ReleaseClientDc of a context that was not borrowed from that window");
    return false;
  }
  // These two faults are only noted: the context is still released and the call succeeds. They
  // must come before the erase, which destroys the record that r points to.
  if (r->pen != stockPen_) Fault("context released with a pen of the program still selected");
  if (!r->saved.empty()) Fault("context released with its saved state not restored");
  dcs_.erase(dc.value);
  return true;
}

// The first call makes the context and later calls return the same handle, so a pen selected into
// it stays selected between calls. Its borrowed flag is false, which makes ReleaseClientDc reject
// it.
DcHandle FakeDrawing::PictureDc(WindowHandle picture) {
  const FakeWindow* w = model_.Find(picture);
  if (w == nullptr || !w->isControl || w->controlKind != ControlKind::Picture) return {};
  auto it = pictureDcs_.find(picture.value);
  if (it != pictureDcs_.end()) return it->second;
  const DcHandle dc{model_.NewHandle()};
  dcs_[dc.value] = DcRecord{picture, false, stockPen_, {}, {}};
  pictureDcs_[picture.value] = dc;
  return dc;
}

// The control takes the image's size with its top left corner kept in place, and the change shows
// in the log as a Clear op.
void FakeDrawing::SetPictureImage(WindowHandle picture, const core::Image& image) {
  FakeWindow* w = model_.FindMutable(picture);
  if (w == nullptr) return;
  w->pixels = image;
  w->outer.right = w->outer.left + image.width;
  w->outer.bottom = w->outer.top + image.height;
  ClearPicture(picture);
}

// Only logs the clear; the picture's stored pixels stay as they are.
void FakeDrawing::ClearPicture(WindowHandle picture) {
  if (model_.Find(picture) == nullptr) return;
  DrawOp op;
  op.kind = DrawKind::Clear;
  op.target = picture;
  drawOps_.push_back(op);
}

// The result is the new depth of the stack, counted from 1, which leaves 0 free to mean failure.
int32_t FakeDrawing::SaveDc(DcHandle dc) {
  DcRecord* r = Dc(dc, "SaveDc");
  if (r == nullptr) return 0;
  r->saved.push_back({r->pen, r->pos});
  return static_cast<int32_t>(r->saved.size());
}

bool FakeDrawing::RestoreDc(DcHandle dc, int32_t level) {
  DcRecord* r = Dc(dc, "RestoreDc");
  if (r == nullptr) return false;
  const auto size = static_cast<int32_t>(r->saved.size());
  // With three saved states, level -1 gives 3 - 1 + 1 = 3, the latest, and -3 gives 1, the oldest;
  // -4 gives 0 and is rejected below.
  const int32_t index = level > 0 ? level : size + level + 1;  // negative: relative to the latest
  if (level == 0 || index < 1 || index > size) {
    Fault("RestoreDc of a level that was not saved");
    return false;
  }
  r->pen = r->saved[static_cast<size_t>(index - 1)].pen;
  r->pos = r->saved[static_cast<size_t>(index - 1)].pos;
  // Drops the restored state and those saved after it: restoring level 2 of 3 leaves one.
  r->saved.resize(static_cast<size_t>(index - 1));
  return true;
}

PenHandle FakeDrawing::CreateSolidPen(int32_t width, int32_t colour) {
  if (penFailuresLeft_ > 0) {
    --penFailuresLeft_;
    return {};
  }
  const PenHandle pen{model_.NewHandle()};
  pens_[pen.value] = PenRecord{width, colour};
  ++pensCreated_;
  return pen;
}

PenHandle FakeDrawing::SelectPen(DcHandle dc, PenHandle pen) {
  DcRecord* r = Dc(dc, "SelectPen");
  if (r == nullptr) return {};
  // The stock pen is tested apart because pens_ does not hold it; callers select it again before
  // they delete their own pen.
  if (pen != stockPen_ && pens_.count(pen.value) == 0) {
    Fault("SelectPen of an unknown or deleted pen");
    return {};
  }
  const PenHandle previous = r->pen;
  r->pen = pen;
  return previous;
}

bool FakeDrawing::DeletePen(PenHandle pen) {
  if (pen == stockPen_) {
    Fault("DeletePen of the stock pen");
    return false;
  }
  if (pens_.count(pen.value) == 0) {
    Fault("DeletePen of an unknown or deleted pen");
    return false;
  }
  // Picture contexts are searched too, so a pen left selected in one of them blocks its deletion.
  for (const auto& [id, r] : dcs_) {
    if (r.pen == pen) {
      Fault("DeletePen of a pen still selected into a context");
      return false;
    }
  }
  pens_.erase(pen.value);
  return true;
}

// Copies the pen's width and colour into the op, so the log stays true after the pen is deleted.
void FakeDrawing::Stroke(const DcRecord& dc, DrawOp op) {
  op.target = dc.target;
  auto pen = pens_.find(dc.pen.value);
  op.penWidth = pen != pens_.end() ? pen->second.width : kStockPenWidth;
  op.colour = pen != pens_.end() ? pen->second.colour : kStockPenColour;
  drawOps_.push_back(op);
  // Strokes on a picture's context are only logged; they reach neither its pixels nor the
  // unrepainted list.
  if (FakeWindow* w = model_.FindMutable(dc.target); w != nullptr && dc.borrowed) w->unrepainted.push_back(op);
}

bool FakeDrawing::MoveTo(DcHandle dc, int32_t x, int32_t y) {
  DcRecord* r = Dc(dc, "MoveTo");
  if (r == nullptr) return false;
  r->pos = core::IntPoint{x, y};
  return true;
}

// The position moves to the end of the line, so calls chain: MoveTo(2, 3), LineTo(8, 3), LineTo(8,
// 9) logs (2, 3)-(8, 3) and then (8, 3)-(8, 9).
bool FakeDrawing::LineTo(DcHandle dc, int32_t x, int32_t y) {
  DcRecord* r = Dc(dc, "LineTo");
  if (r == nullptr) return false;
  DrawOp op;
  op.kind = DrawKind::Line;
  op.x1 = r->pos.x;
  op.y1 = r->pos.y;
  op.x2 = x;
  op.y2 = y;
  Stroke(*r, op);
  r->pos = core::IntPoint{x, y};
  return true;
}

// Leaves the current position alone. The start and end points are kept in the op for tests to
// read, while Rasterise uses only the box and draws the full circle.
bool FakeDrawing::Arc(DcHandle dc, const Rect& box, int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd) {
  DcRecord* r = Dc(dc, "Arc");
  if (r == nullptr) return false;
  DrawOp op;
  op.kind = DrawKind::Arc;
  op.box = box;
  op.x1 = xStart;
  op.y1 = yStart;
  op.x2 = xEnd;
  op.y2 = yEnd;
  Stroke(*r, op);
  return true;
}

bool FakeDrawing::CopyToImage(DcHandle source, int32_t x, int32_t y, int32_t width, int32_t height,
                              core::Image& out) {
  DcRecord* r = Dc(source, "CopyToImage");
  if (r == nullptr || width <= 0 || height <= 0) return false;
  const FakeWindow* w = model_.Find(r->target);
  if (w == nullptr) return false;
  // Tested after the size and the window, so a call that is invalid anyway does not use up a
  // scripted failure. `out` is still untouched here.
  if (r->borrowed && windowCopyFailuresLeft_ > 0) {
    --windowCopyFailuresLeft_;
    return false;
  }
  out = core::Image(width, height, 0);
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) {
      // Pixels asked for outside the stored ones keep the 0 they were filled with.
      if (w->pixels.Contains(x + i, y + j)) out.At(i, j) = w->pixels.At(x + i, y + j);
    }
  }
  // A picture's context reads its own bitmap; a window's reads the screen.
  if (r->borrowed) ComposeScreen(*w, x, y, out);
  return true;
}

namespace {

/// A square of the pen's width around (x, y), in the pixels of `out` whose (0, 0) is (ox, oy).
void Stamp(core::Image& out, int32_t ox, int32_t oy, int32_t x, int32_t y, int32_t penWidth, uint32_t colour) {
  // Width 1 covers offset 0 and width 3 covers -1 to 1. For width 4 the division rounds toward
  // zero, -3 / 2 = -1, so it covers -1 to 2, one pixel more to the right and below.
  const int32_t from = -(std::max(penWidth, 1) - 1) / 2;
  const int32_t to = from + std::max(penWidth, 1);
  for (int32_t dy = from; dy < to; ++dy) {
    for (int32_t dx = from; dx < to; ++dx) {
      if (out.Contains(x + dx - ox, y + dy - oy)) out.At(x + dx - ox, y + dy - oy) = colour;
    }
  }
}

/// Roughly what the system draws for a line or a circle of ours; close enough to spoil a copy
/// the way the real drawing does.
void Rasterise(const DrawOp& op, core::Image& out, int32_t ox, int32_t oy) {
  const auto colour = static_cast<uint32_t>(op.colour) & 0x00FFFFFFu;
  if (op.kind == DrawKind::Line) {
    // One step per pixel of the longer axis leaves no gaps: (0, 0)-(4, 2) takes 4 steps and the
    // rows 0, 1, 1, 2, 2. A line of no length has 0 steps and still stamps one point, with t set
    // apart to avoid 0 / 0.
    const int32_t steps = std::max(std::abs(op.x2 - op.x1), std::abs(op.y2 - op.y1));
    for (int32_t k = 0; k <= steps; ++k) {
      const double t = steps == 0 ? 0.0 : static_cast<double>(k) / steps;
      Stamp(out, ox, oy, static_cast<int32_t>(std::lround(op.x1 + t * (op.x2 - op.x1))),
            static_cast<int32_t>(std::lround(op.y1 + t * (op.y2 - op.y1))), op.penWidth, colour);
    }
  } else if (op.kind == DrawKind::Arc) {
    // Right and bottom are exclusive, hence the - 1: a box from 10 to 20 has its centre at 14.5
    // and radius 4.5, and so spans pixels 10 to 19. The radius comes from the width alone, which
    // suits a square box.
    const double cx = (op.box.left + op.box.right - 1) / 2.0;
    const double cy = (op.box.top + op.box.bottom - 1) / 2.0;
    const double r = (op.box.Width() - 1) / 2.0;
    // The circumference is about 6.28 r, so 8 r samples lie less than a pixel apart; radius 4.5
    // gives 36.
    const int32_t steps = std::max(16, static_cast<int32_t>(8 * r));
    for (int32_t k = 0; k < steps; ++k) {
      const double a = 6.283185307179586 * k / steps;
      Stamp(out, ox, oy, static_cast<int32_t>(std::lround(cx + r * std::cos(a))),
            static_cast<int32_t>(std::lround(cy + r * std::sin(a))), op.penWidth, colour);
    }
  }
}

}  // namespace

// Layers are painted from the bottom up, each over the last, so their order decides what shows.
// Areas left behind and window rectangles are in screen coordinates, while the unrepainted ops are
// in client coordinates and are therefore offset by x and y alone.
void FakeDrawing::ComposeScreen(const FakeWindow& w, int32_t x, int32_t y, core::Image& out) const {
  const int32_t clientLeft = w.outer.left + w.frameLeft;
  const int32_t clientTop = w.outer.top + w.frameTop;
  // Screen pixels of `out`: its (0, 0) lies at (left, top).
  const int32_t left = clientLeft + x;
  const int32_t top = clientTop + y;
  // Clips the rectangle to the part of the screen that `out` covers, so the write needs no bounds
  // check.
  auto fill = [&](const Rect& screen, const auto& colourAt) {
    for (int32_t sy = std::max(screen.top, top); sy < std::min(screen.bottom, top + out.height); ++sy) {
      for (int32_t sx = std::max(screen.left, left); sx < std::min(screen.right, left + out.width); ++sx) {
        out.At(sx - left, sy - top) = colourAt(sx, sy);
      }
    }
  };
  for (const auto& [area, colour] : w.leftBehind) fill(area, [c = colour](int32_t, int32_t) { return c; });
  for (const DrawOp& op : w.unrepainted) Rasterise(op, out, x, y);
  // Windows above the one that holds `w`, lowest first so that the top one shows.
  const FakeWindow* root = &w;
  while (root->parent) root = model_.Find(root->parent);
  const std::vector<const FakeWindow*> order = model_.TopLevelOrder();
  auto at = std::find(order.begin(), order.end(), root);
  // A reverse iterator made from `at` starts at the element before it. In the order A, B, root, C
  // it visits B and then A, and never root or C.
  for (auto it = std::make_reverse_iterator(at); it != order.rend(); ++it) {
    const FakeWindow& above = **it;
    if (!above.visible) continue;
    const int32_t aLeft = above.outer.left + above.frameLeft;
    const int32_t aTop = above.outer.top + above.frameTop;
    fill(above.outer, [&](int32_t sx, int32_t sy) {
      // Another program's window shows its own pixels; its frame, and the whole of one of our
      // windows, shows the plain form colour.
      if (!above.ours && above.pixels.Contains(sx - aLeft, sy - aTop)) return above.pixels.At(sx - aLeft, sy - aTop);
      return kFormScreenColour;
    });
  }
}

// Reads the stored pixels directly, without ComposeScreen, so strokes and covering windows do not
// show here as they do in CopyToImage.
std::optional<uint32_t> FakeDrawing::Pixel(DcHandle dc, int32_t x, int32_t y) {
  DcRecord* r = Dc(dc, "Pixel");
  if (r == nullptr) return std::nullopt;
  const FakeWindow* w = model_.Find(r->target);
  if (w == nullptr || !w->pixels.Contains(x, y)) return std::nullopt;
  return w->pixels.At(x, y);
}

void FakeDrawing::Flush(DcHandle dc) {
  if (Dc(dc, "Flush") != nullptr) ++flushes_;
}

}  // namespace platform::fake
