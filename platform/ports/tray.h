#pragma once
// Tray port: the notification-area icon and the popup menu.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ports/handles.h"

namespace platform {

/// One item of a popup menu.
struct MenuItem {
  int32_t id = 0;          ///< returned when chosen; not 0
  std::string caption;     ///< UTF-8; ignored for a separator
  bool checked = false;    ///< shows a check mark
  bool visible = true;     ///< hidden items are left out of the menu
  bool separator = false;  ///< a line between items
};

enum class BalloonIcon { Information, Warning };

/// Longest balloon title and text in characters; longer ones are cut.
inline constexpr size_t kBalloonTitleChars = 63;
inline constexpr size_t kBalloonTextChars = 255;

/// The notification-area icon service. The icon's mouse messages reach the owner's form as
/// WindowEventKind::Notify events (id = callback message, param = mouse message).
class Tray {
 public:
  virtual ~Tray() = default;
  /// The program's own icon.
  virtual IconHandle AppIcon() = 0;
  /// Adds an icon with its callback message and picture (no tip yet).
  virtual bool AddIcon(WindowHandle owner, int32_t iconId, int32_t callbackMessage,
                       IconHandle icon) = 0;
  /// Changes the tip of an icon that is shown (UTF-8; longer than 63 characters is cut).
  virtual bool SetIconTip(WindowHandle owner, int32_t iconId, const std::string& tip) = 0;
  /// Shows a balloon from an icon that is shown, replacing one it may still show (UTF-8; cut to
  /// kBalloonTitleChars and kBalloonTextChars). The system hides it after a while or on a click;
  /// false when the icon is not there.
  virtual bool ShowBalloon(WindowHandle owner, int32_t iconId, const std::string& title,
                           const std::string& text, BalloonIcon icon) = 0;
  /// Removes an icon; false (and harmless) when it is not there.
  virtual bool DeleteIcon(WindowHandle owner, int32_t iconId) = 0;
  /// Pops a menu up at the cursor and waits for the choice: the chosen item's id, 0 for none.
  virtual int32_t PopupMenu(WindowHandle owner, const std::vector<MenuItem>& items) = 0;
};

}  // namespace platform
