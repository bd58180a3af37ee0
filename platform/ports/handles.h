#pragma once
// Opaque handles of platform objects and the screen rectangle, free of any system type.
#include <cstdint>

namespace platform {

/// A platform object named by an integer; 0 means none. The adapters carry the system's own
/// handle value in it, the fake its own numbers.
template <class Tag>
struct Handle {
  uint64_t value = 0;  ///< the object's number; 0 = none
  explicit operator bool() const { return value != 0; }
  friend bool operator==(const Handle&, const Handle&) = default;
};

using WindowHandle = Handle<struct WindowTag>;  ///< a window of any process
using DcHandle = Handle<struct DcTag>;          ///< a drawing context
using PenHandle = Handle<struct PenTag>;        ///< a pen
using IconHandle = Handle<struct IconTag>;      ///< an icon picture

/// A rectangle in pixels; right and bottom are exclusive.
struct Rect {
  int32_t left = 0;    ///< pixels
  int32_t top = 0;     ///< pixels
  int32_t right = 0;   ///< pixels, exclusive
  int32_t bottom = 0;  ///< pixels, exclusive
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace platform
