#pragma once
// A circle primitive for core's tests that keeps every circle it is asked to draw, in order.
#include <cstdint>
#include <vector>

#include "core/host.h"

namespace core::testing {

struct CircleCall {
  int16_t cx, cy, radius, penWidth;
  int32_t colour;
  friend bool operator==(const CircleCall&, const CircleCall&) = default;
};

class RecordingCircle : public CirclePrimitive {
 public:
  void Circle(int16_t cx, int16_t cy, int16_t radius, int16_t penWidth, int32_t colour) override {
    calls.push_back({cx, cy, radius, penWidth, colour});
  }
  std::vector<CircleCall> calls;
};

}  // namespace core::testing
