#pragma once
// The two pictures of a scan, read pixel by pixel: the capture and the empty table, each with its
// own row width, over the area both cover.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "recognition/ball_recognition.h"

namespace recognition {

class PicturePair {
 public:
  explicit PicturePair(const ScanInput& in)
      : cap_(in.capture.pixels.data()),
        ref_(in.reference.pixels.data()),
        capWidth_(in.capture.width),
        refWidth_(in.reference.width),
        width_(std::min(in.capture.width, in.reference.width)),
        height_(std::min(in.capture.height, in.reference.height)) {}

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool Inside(int32_t x, int32_t y) const {
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(width_) && static_cast<uint32_t>(y) < static_cast<uint32_t>(height_);
  }
  /// Row `y` of each picture, 0 <= y < Height().
  const uint32_t* CaptureRow(int32_t y) const { return cap_ + Index(y, capWidth_); }
  const uint32_t* ReferenceRow(int32_t y) const { return ref_ + Index(y, refWidth_); }

 private:
  static size_t Index(int32_t y, int32_t width) { return static_cast<size_t>(y) * static_cast<size_t>(width); }
  const uint32_t* cap_;
  const uint32_t* ref_;
  int32_t capWidth_, refWidth_;
  int32_t width_, height_;
};

}  // namespace recognition
