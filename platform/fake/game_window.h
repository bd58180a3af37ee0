#pragma once
// The game's window on the fake desktop, showing a table as the game draws it: the one set-up
// of every test and benchmark that captures from the game.
#include <cstdint>

#include "core/image.h"
#include "core/table_model.h"
#include "platform/fake/fake_windows.h"

namespace platform::fake {

/// The class of the game's main window, one of those the capture looks for.
inline constexpr const char* kGameWindowClass = "AfxWnd42s";
/// Rows of the game's own dark panel below its table in a window that shows one.
inline constexpr int32_t kGamePanelRows = 30;
/// The colour of that panel.
inline constexpr uint32_t kGamePanelColour = core::Rgb(40, 40, 40);

/// Opens the game's window, a popup whose outer left-top corner lies at `at` (screen pixels) and
/// whose client area shows `table` from its own left-top corner, with `panelRows` rows of the
/// game's panel below it (0: the window is as large as the table).
WindowHandle OpenGameWindow(FakeWindows& windows, core::IntPoint at, const core::Image& table, int32_t panelRows);

}  // namespace platform::fake
