#pragma once
// The game window: found under the cursor by its class and width, copied into the capture
// picture, and the conversions between screen pixels and window pixels.
#include <cstdint>

#include "core/image.h"
#include "core/table_model.h"
#include "platform/ports/drawing.h"
#include "platform/ports/input.h"
#include "platform/ports/window_service.h"
#include "settings/program_settings.h"

namespace vantelo::capture {

/// True for the class names of a game window: the first 8 characters are "AfxWnd42" or the
/// first 10 are "ThunderRT6" (exact case; a shorter name does not match).
bool IsGameWindowClass(const std::string& className);

/// Owns the game window of the latest class match and its origin, and writes the active layout.
/// The ports, the layout and the settings belong to the caller and outlive this object.
class GameWindowCapture {
 public:
  GameWindowCapture(platform::Input& input, platform::WindowService& windows, platform::Drawing& drawing,
                    core::TableLayout& activeLayout, const settings::VanteloSettings& settings);

  /// True when the window under the cursor is a game window of width 800 or 1024; then
  /// GameWindow, its origin and the whole active layout (with the current diameter setting)
  /// hold the new window's values. A matching class of another width replaces GameWindow and
  /// the origin only. A corner outside the 16-bit range is no game window: nothing changes.
  bool FindGameWindow();

  /// Makes `PicDeskCap` a picture of the layout's size, cleared, and copies the table area of
  /// GameWindow's client area into it with one bit-block copy.
  void CopyTableImage(core::Image& PicDeskCap);

  /// Screen pixels to window pixels and back, in place. Results that would leave the 32-bit
  /// range saturate.
  void ScreenToGameWindow(core::IntPoint& point) const;
  void GameWindowToScreen(core::IntPoint& point) const;

  platform::WindowHandle GameWindow() const { return gameWindow_; }
  int16_t GameWindowLeft() const { return gameWindowLeft_; }
  int16_t GameWindowTop() const { return gameWindowTop_; }

 private:
  platform::Input& input_;
  platform::WindowService& windows_;
  platform::Drawing& drawing_;
  core::TableLayout& layout_;
  const settings::VanteloSettings& settings_;
  platform::WindowHandle gameWindow_;  ///< zero until the first class match
  int16_t gameWindowLeft_ = 0;         ///< screen pixels
  int16_t gameWindowTop_ = 0;          ///< screen pixels
};

}  // namespace vantelo::capture
