/*
 * Lines and thin lines share one formatter while circles build their own text, and all three
 * append to one list, so the order of calls across kinds is kept.
 */
#pragma once
// Line, thin line and circle primitives for core's tests that keep every call, one text a call.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/host.h"

namespace core::testing {

class RecordingPrimitives : public LinePrimitive, public ThinLinePrimitive, public CirclePrimitive {
 public:
  void Line(float x1, float y1, float x2, float y2, int32_t colour) override {
    calls.push_back(Text("line", x1, y1, x2, y2, colour));
  }
  void ThinLine(float x1, float y1, float x2, float y2, int32_t colour) override {
    calls.push_back(Text("thin", x1, y1, x2, y2, colour));
  }
  void Circle(int16_t cx, int16_t cy, int16_t r, int16_t pen, int32_t colour) override {
    std::ostringstream o;
    // Hex is switched on last, so the centre, radius and pen stay decimal.
    o << "circle " << cx << "," << cy << " r" << r << " pen" << pen << " " << std::hex << colour;
    calls.push_back(o.str());
  }
  std::vector<std::string> calls;

 private:
  static std::string Text(const char* kind, float x1, float y1, float x2, float y2, int32_t colour) {
    std::ostringstream o;
    // Floats print with the stream's default six significant digits, so 1234.567 appears as
    // 1234.57; colour 255 ends the text as "ff", without a prefix.
    o << kind << " " << x1 << "," << y1 << "-" << x2 << "," << y2 << " " << std::hex << colour;
    return o.str();
  }
};

}  // namespace core::testing
