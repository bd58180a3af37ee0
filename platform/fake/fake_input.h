#pragma once
// The fake desktop's input port: the cursor and keys that a test scripts.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/fake/window_model.h"
#include "platform/ports/input.h"

namespace platform::fake {

class FakeInput : public Input {
 public:
  explicit FakeInput(WindowModel& model) : model_(model) {}

  /// Key scripting by virtual-key code (mouse buttons are 1, 2, 4). Press: down, and the
  /// pressed-since bit set. Release: up; the pressed-since bit stays until queried. Tap: a press
  /// and release between two queries.
  void PressKey(int32_t virtualKey);
  void ReleaseKey(int32_t virtualKey);
  void TapKey(int32_t virtualKey);
  /// Queries of a key so far.
  int32_t KeyQueryCount(int32_t virtualKey) const;
  /// A key press as the focused program would receive it: false when a hot key claims it (the
  /// owner then gets a HotKey event through the loop).
  bool DeliverKeyToFocus(int32_t virtualKey);

  /// Every cursor move made through SetCursorPos, after clamping.
  const std::vector<core::IntPoint>& CursorMoves() const { return cursorMoves_; }
  /// Moves the cursor as the user would (not logged as a program move).
  void MoveMouse(int32_t x, int32_t y) { model_.cursor = model_.OnScreen(x, y); }

  core::IntPoint CursorPos() override { return model_.cursor; }
  void SetCursorPos(int32_t x, int32_t y) override;
  int16_t AsyncKeyState(int32_t virtualKey) override;

 private:
  struct KeyState {
    bool down = false;
    bool pressedSince = false;
    int32_t queries = 0;
  };

  WindowModel& model_;
  std::map<int32_t, KeyState> keys_;
  std::vector<core::IntPoint> cursorMoves_;
};

}  // namespace platform::fake
