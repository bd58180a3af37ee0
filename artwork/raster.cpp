/*
 * Rasterises segments and circle outlines straight into the caller's image, in whole numbers only.
 * A pen of width 1 or less walks along the shape and sends each point through the bounds check in
 * Put. A wider pen instead scans a box already clipped to the picture and compares squared
 * distances, so it writes without that check.
 */
#include "artwork/raster.h"

#include <algorithm>
#include <cstdlib>

namespace artwork {
namespace {

void Put(core::Image& picture, int32_t x, int32_t y, uint32_t colour) {
  if (picture.Contains(x, y)) picture.At(x, y) = colour;
}

int64_t Sq(int64_t v) { return v * v; }

}  // namespace

void DrawLine(core::Image& picture, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              int32_t penWidth, uint32_t colour) {
  if (penWidth <= 1) {
    const int32_t dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int32_t dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    // From (0, 0) to (3, 1) err starts at 3 - 1 = 2 and the walk plots (0, 0), (1, 0), (2, 1), (3,
    // 1).
    int32_t err = dx + dy;
    for (;;) {
      Put(picture, x1, y1, colour);
      if (x1 == x2 && y1 == y2) return;
      const int32_t e2 = 2 * err;
      if (e2 >= dy) err += dy, x1 += sx;
      if (e2 <= dx) err += dx, y1 += sy;
    }
  }
  // Capsule test in integers: the squared distance to the segment, times 4, against width^2.
  const int32_t reach = penWidth / 2 + 1;
  // A segment wholly outside the picture leaves left > right or top > bottom, so the loops do not
  // run.
  const int32_t left = std::max(std::min(x1, x2) - reach, 0);
  const int32_t right = std::min(std::max(x1, x2) + reach, picture.width - 1);
  const int32_t top = std::max(std::min(y1, y2) - reach, 0);
  const int32_t bottom = std::min(std::max(y1, y2) + reach, picture.height - 1);
  const int64_t ex = x2 - x1, ey = y2 - y1;
  const int64_t len2 = ex * ex + ey * ey;
  const int64_t w2 = Sq(penWidth);
  for (int32_t y = top; y <= bottom; ++y) {
    for (int32_t x = left; x <= right; ++x) {
      const int64_t px = x - x1, py = y - y1;
      const int64_t t = px * ex + py * ey;
      bool inside;
      if (len2 == 0 || t <= 0) {
        inside = 4 * (px * px + py * py) <= w2;
      } else if (t >= len2) {
        inside = 4 * (Sq(x - x2) + Sq(y - y2)) <= w2;
      } else {
        // cross squared over len2 is the squared distance to the line; multiplying through avoids
        // a division. For (0, 0) to (10, 0) and width 3, pixel (5, 1) gives 400 <= 900, inside;
        // (5, 2) gives 1600, outside.
        const int64_t cross = px * ey - py * ex;
        inside = 4 * cross * cross <= w2 * len2;
      }
      if (inside) picture.At(x, y) = colour;
    }
  }
}

void DrawCircle(core::Image& picture, int32_t cx, int32_t cy, int32_t r, int32_t penWidth,
                uint32_t colour) {
  if (r < 0) return;
  if (penWidth <= 1) {
    // Midpoint circle: eight symmetric octants.
    int32_t x = r, y = 0, err = 1 - r;
    // Radius 3 plots (3, 0), (3, 1), (2, 2) and their mirror images.
    while (x >= y) {
      const int32_t px[8] = {x, y, -y, -x, -x, -y, y, x};
      const int32_t py[8] = {y, x, x, y, -y, -x, -x, -y};
      for (int i = 0; i < 8; ++i) Put(picture, cx + px[i], cy + py[i], colour);
      ++y;
      if (err < 0) {
        err += 2 * y + 1;
      } else {
        --x;
        err += 2 * (y - x) + 1;
      }
    }
    return;
  }
  // Ring of pixels with r - w/2 < d <= r + w/2, in half pixels: (2r - w)^2 < 4d^2 <= (2r + w)^2.
  const int64_t inner = 2 * int64_t{r} - penWidth;
  // A pen that reaches the centre has no hole: -1 lets even d2 = 0 pass the strict comparison
  // below.
  const int64_t inner2 = inner > 0 ? inner * inner : -1;
  const int64_t outer2 = Sq(2 * int64_t{r} + penWidth);
  const int32_t reach = r + penWidth / 2 + 1;
  for (int32_t y = std::max(cy - reach, 0); y <= std::min(cy + reach, picture.height - 1); ++y) {
    for (int32_t x = std::max(cx - reach, 0); x <= std::min(cx + reach, picture.width - 1); ++x) {
      const int64_t d2 = 4 * (Sq(x - cx) + Sq(y - cy));
      if (d2 > inner2 && d2 <= outer2) picture.At(x, y) = colour;
    }
  }
}

}  // namespace artwork
