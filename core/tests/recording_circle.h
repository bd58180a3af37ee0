#pragma once
// A circle and a line primitive for core's tests that keep everything they are asked to draw, in
// order.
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

struct LineCall {
  float x1, y1, x2, y2;
  int32_t colour;
  friend bool operator==(const LineCall&, const LineCall&) = default;
};

class RecordingLine : public LinePrimitive {
 public:
  void Line(float x1, float y1, float x2, float y2, int32_t colour) override { calls.push_back({x1, y1, x2, y2, colour}); }
  std::vector<LineCall> calls;
};

}  // namespace core::testing
