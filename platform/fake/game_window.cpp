/*
 * Opens a frameless window whose pixels are the table with the panel's rows below.
 */
#include "platform/fake/game_window.h"

#include <algorithm>

namespace platform::fake {

WindowHandle OpenGameWindow(FakeWindows& windows, core::IntPoint at, const core::Image& table, int32_t panelRows) {
  const int32_t height = table.height + panelRows;
  WindowSetup setup{kGameWindowClass, Rect{at.x, at.y, at.x + table.width, at.y + height}};
  setup.pixels = core::Image(table.width, height, kGamePanelColour);
  // Both images have the same width, so a straight copy keeps the rows aligned and leaves the
  // panel colour below.
  std::copy(table.pixels.begin(), table.pixels.end(), setup.pixels.pixels.begin());  // the top rows
  return windows.AddWindow(setup);
}

}  // namespace platform::fake
