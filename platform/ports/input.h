#pragma once
// Input port: the mouse cursor and the asynchronous key state.
#include <cstdint>

#include "core/host.h"
#include "core/table_model.h"

namespace platform {

/// The cursor and the keyboard as the whole desktop sees them (not only our own windows).
/// AsyncKeyState (from core::KeyStateReader) gives the top bit while the key is down and the
/// lowest bit when it was pressed since the previous query of that key; the query consumes it.
/// core/host.h has the tests of a state (KeyActive, KeyTapped, KeyHeld).
class Input : public core::KeyStateReader {
 public:
  /// The cursor position in screen pixels.
  virtual core::IntPoint CursorPos() = 0;
  /// Moves the cursor to (x, y) in screen pixels; the system keeps it on the screen.
  virtual void SetCursorPos(int32_t x, int32_t y) = 0;
};

}  // namespace platform
