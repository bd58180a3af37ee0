/*
 * Passes cursor moves and key-state queries straight to the system, converting types but leaving
 * coordinates and key-state bits unchanged.
 */
#include "platform/win32/win32_internal.h"

namespace platform::win32 {

core::IntPoint Win32Input::CursorPos() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return core::IntPoint{p.x, p.y};
}

void Win32Input::SetCursorPos(int32_t x, int32_t y) { ::SetCursorPos(x, y); }

int16_t Win32Input::AsyncKeyState(int32_t virtualKey) {
  return static_cast<int16_t>(GetAsyncKeyState(virtualKey));
}

}  // namespace platform::win32
