#pragma once
// What the host program supplies to the shared prediction: a line and a circle primitive, and the
// asynchronous key state; the tests of a key state, and the host that draws nothing.
#include <cstdint>

namespace core {

/// A solid line of width 3 between two points in window pixels (DrawAimLine, DrawTableLine).
class LinePrimitive {
 public:
  virtual ~LinePrimitive() = default;
  virtual void Line(float x1, float y1, float x2, float y2, int32_t colour) = 0;
};

/// A solid line of width 1 between two points in window pixels (DrawAimThinLine,
/// DrawTableThinLine).
class ThinLinePrimitive {
 public:
  virtual ~ThinLinePrimitive() = default;
  virtual void ThinLine(float x1, float y1, float x2, float y2, int32_t colour) = 0;
};

/// A circle outline of the given pen width (DrawAimCircle, DrawTableCircle).
class CirclePrimitive {
 public:
  virtual ~CirclePrimitive() = default;
  virtual void Circle(int16_t cx, int16_t cy, int16_t radius, int16_t penWidth, int32_t colour) = 0;
};

/// The asynchronous key state of a virtual-key code: the top bit is set while the key is down,
/// the lowest bit when it was pressed since the previous query of that key (which the query
/// consumes).
class KeyStateReader {
 public:
  virtual ~KeyStateReader() = default;
  virtual int16_t AsyncKeyState(int32_t virtualKey) = 0;
};

/// Down now, or pressed since the previous query.
constexpr bool KeyActive(int16_t state) { return state != 0; }
/// Pressed since the previous query and up now.
constexpr bool KeyTapped(int16_t state) { return state == 1; }
/// Down now.
constexpr bool KeyHeld(int16_t state) { return state < 0; }
/// Pressed since the previous query, whether or not it is down now.
constexpr bool KeyPressedSince(int16_t state) { return (state & 1) != 0; }

/// Draws nothing, and no key is ever down: the host of a prediction that nobody sees (the
/// potting map's sweep, the tools).
class NullHost final : public LinePrimitive, public ThinLinePrimitive, public CirclePrimitive, public KeyStateReader {
 public:
  void Line(float, float, float, float, int32_t) override {}
  void ThinLine(float, float, float, float, int32_t) override {}
  void Circle(int16_t, int16_t, int16_t, int16_t, int32_t) override {}
  int16_t AsyncKeyState(int32_t) override { return 0; }
};

}  // namespace core
