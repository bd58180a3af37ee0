/*
 * Implements the drawing port on GDI device contexts, with handles cast in and out and system
 * results turned into bools or empty values. Lines and arcs on a picture's persistent context land
 * in its bitmap, so each then marks the picture window, found through the shared pictureDcs map,
 * for repainting. CopyToImage and Pixel go the other way and both deliver colours as 0x00BBGGRR.
 */
#include "platform/win32/win32_internal.h"

namespace platform::win32 {

namespace {
// Drawing on a picture reaches its bitmap; the window shows it at its next paint.
void TouchPicture(Shared& shared, HDC dc) {
  auto it = shared.pictureDcs.find(dc);
  // Passing FALSE skips the background erase. A context missing from the map is not a picture's
  // and needs no repaint.
  if (it != shared.pictureDcs.end()) InvalidateRect(it->second, nullptr, FALSE);
}
}  // namespace

DcHandle Win32Drawing::GetClientDc(WindowHandle window) {
  // GetDC with a null window would return the context of the whole screen, so an empty handle is
  // stopped here.
  if (!window) return {};
  return FromHdc(GetDC(ToHwnd(window)));
}

bool Win32Drawing::ReleaseClientDc(WindowHandle window, DcHandle dc) {
  return ReleaseDC(ToHwnd(window), ToHdc(dc)) == 1;
}

DcHandle Win32Drawing::PictureDc(WindowHandle picture) { return FromHdc(PictureMemDc(ToHwnd(picture))); }

void Win32Drawing::SetPictureImage(WindowHandle picture, const core::Image& image) {
  SetPictureBackground(ToHwnd(picture), image);
}

void Win32Drawing::ClearPicture(WindowHandle picture) { ClearPictureToBackground(ToHwnd(picture)); }

int32_t Win32Drawing::SaveDc(DcHandle dc) { return SaveDC(ToHdc(dc)); }

bool Win32Drawing::RestoreDc(DcHandle dc, int32_t level) { return RestoreDC(ToHdc(dc), level) != FALSE; }

PenHandle Win32Drawing::CreateSolidPen(int32_t width, int32_t colour) {
  // Only the 24 colour bits: the top byte of a colour reference would select a palette.
  return FromHgdi(CreatePen(PS_SOLID, width, static_cast<COLORREF>(colour) & 0x00FFFFFFu));
}

PenHandle Win32Drawing::SelectPen(DcHandle dc, PenHandle pen) {
  HGDIOBJ previous = SelectObject(ToHdc(dc), ToHpen(pen));
  // Both failure values reach the caller as an empty handle: HGDI_ERROR here, and null through
  // FromHgdi. On success the caller gets the old pen and must select it back before deleting its
  // own.
  if (previous == HGDI_ERROR) return {};
  return FromHgdi(previous);
}

bool Win32Drawing::DeletePen(PenHandle pen) { return pen && DeleteObject(ToHpen(pen)) != FALSE; }

bool Win32Drawing::MoveTo(DcHandle dc, int32_t x, int32_t y) {
  // This moves only the current position and draws nothing, so no repaint is requested.
  return MoveToEx(ToHdc(dc), x, y, nullptr) != FALSE;
}

bool Win32Drawing::LineTo(DcHandle dc, int32_t x, int32_t y) {
  const bool ok = ::LineTo(ToHdc(dc), x, y) != FALSE;
  TouchPicture(shared_, ToHdc(dc));
  return ok;
}

bool Win32Drawing::Arc(DcHandle dc, const Rect& box, int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd) {
  const bool ok = ::Arc(ToHdc(dc), box.left, box.top, box.right, box.bottom, xStart, yStart, xEnd, yEnd) != FALSE;
  TouchPicture(shared_, ToHdc(dc));
  return ok;
}

bool Win32Drawing::CopyToImage(DcHandle source, int32_t x, int32_t y, int32_t width, int32_t height,
                               core::Image& out) {
  // Every failure returns false with out untouched; it is assigned only after the copy has
  // succeeded.
  if (!source || width <= 0 || height <= 0) return false;
  HDC src = ToHdc(source);
  HDC mem = CreateCompatibleDC(src);
  if (mem == nullptr) return false;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;  // top-down rows
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (dib != nullptr) {
    HGDIOBJ old = SelectObject(mem, dib);
    ok = BitBlt(mem, 0, 0, width, height, src, x, y, SRCCOPY) != FALSE;
    // GDI may still hold the copy in its batch, and bits is read directly, so the batch has to be
    // finished first.
    GdiFlush();
    if (ok) {
      out = core::Image(width, height);
      // Rows of 32-bit pixels carry no padding, so a single index runs through the whole picture,
      // top row first.
      const auto* p = static_cast<const uint32_t*>(bits);
      const size_t n = out.pixels.size();
      for (size_t i = 0; i < n; ++i) {
        // The section holds 0x00RRGGBB (blue in the low byte); the rest of the system reads
        // 0x00BBGGRR.
        const uint32_t c = p[i];
        // Swaps red and blue and clears the top byte: 0x00112233 becomes 0x00332211.
        out.pixels[i] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      }
    }
    // A bitmap cannot be deleted while it is selected, so the old one goes back first. Deleting it
    // also frees bits, which is why the conversion comes earlier.
    SelectObject(mem, old);
    DeleteObject(dib);
  }
  DeleteDC(mem);
  return ok;
}

std::optional<uint32_t> Win32Drawing::Pixel(DcHandle dc, int32_t x, int32_t y) {
  if (shared_.pictureDcs.count(ToHdc(dc)) != 0) GdiFlush();
  const COLORREF c = GetPixel(ToHdc(dc), x, y);
  if (c == CLR_INVALID) return std::nullopt;
  // GetPixel already answers in 0x00BBGGRR, so no swap is needed here.
  return static_cast<uint32_t>(c);
}

void Win32Drawing::Flush(DcHandle dc) {
  HDC h = ToHdc(dc);
  auto it = shared_.pictureDcs.find(h);
  if (it != shared_.pictureDcs.end()) {
    InvalidateRect(it->second, nullptr, FALSE);
    return;
  }
  // Reading one pixel back makes the drawing on another program's window reach the screen.
  GetPixel(h, 0, 0);
}

}  // namespace platform::win32
