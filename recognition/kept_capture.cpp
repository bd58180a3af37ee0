/*
 * Stores a capture as the pixel runs that differ from a shared base, then rebuilds or compares it
 * from them. The constructor fills runs and colours in the same order. Readers therefore keep a
 * running offset into the colours, which no run stores.
 */
#include "recognition/kept_capture.h"

#include <algorithm>
#include <utility>

namespace recognition {

KeptCapture::KeptCapture(std::shared_ptr<const core::Image> base, const core::Image& capture) : base_(std::move(base)) {
  const std::vector<uint32_t>& from = base_->pixels;
  const std::vector<uint32_t>& shot = capture.pixels;
  const size_t n = std::min(from.size(), shot.size());
  for (size_t p = 0; p < n;) {
    if (from[p] == shot[p]) {
      ++p;
      continue;
    }
    // Base A B C D against capture A X Y D gives one run, start 1 and length 2, with colours X Y.
    const size_t start = p;
    while (p < n && from[p] != shot[p]) ++p;
    runs_.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(p - start)});
    pixels_.insert(pixels_.end(), shot.begin() + static_cast<std::ptrdiff_t>(start), shot.begin() + static_cast<std::ptrdiff_t>(p));
  }
  runs_.shrink_to_fit();
  pixels_.shrink_to_fit();
}

void KeptCapture::Restore(core::Image& out) const {
  out.width = base_->width, out.height = base_->height;
  // The base must go in first, as the runs overwrite only their own pixels.
  out.pixels.assign(base_->pixels.begin(), base_->pixels.end());
  size_t next = 0;
  for (const Run& r : runs_) {
    std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(next), r.length, out.pixels.begin() + r.start);
    next += r.length;
  }
}

int64_t KeptCapture::ChangedPixels(const core::Image& other) const {
  const std::vector<uint32_t>& from = base_->pixels;
  const size_t n = std::min(from.size(), other.pixels.size());
  int64_t changed = 0;
  size_t p = 0, next = 0;
  for (const Run& r : runs_) {
    // Between runs the capture equals the base, so the base stands in for it.
    for (; p < r.start && p < n; ++p) changed += from[p] != other.pixels[p] ? 1 : 0;
    for (uint32_t k = 0; k < r.length && p < n; ++k, ++p) changed += pixels_[next + k] != other.pixels[p] ? 1 : 0;
    next += r.length;
  }
  for (; p < n; ++p) changed += from[p] != other.pixels[p] ? 1 : 0;
  return changed;
}

size_t KeptCapture::OwnBytes() const {
  // Capacity counts spare room too, unlike size.
  return sizeof(*this) + runs_.capacity() * sizeof(Run) + pixels_.capacity() * sizeof(uint32_t);
}

}  // namespace recognition
