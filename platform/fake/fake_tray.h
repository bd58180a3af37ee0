#pragma once
// The fake desktop's tray port: the icons shown, every call made on them, balloons, and menus
// whose choice a test makes beforehand.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake/window_model.h"
#include "platform/ports/tray.h"

namespace platform::fake {

enum class TrayAction { Add, Modify, Delete };

struct TrayCall {
  TrayAction action = TrayAction::Add;
  WindowHandle owner;
  int32_t iconId = 0;
  int32_t callbackMessage = 0;  ///< Add only
  IconHandle icon;              ///< Add only
  std::string tip;              ///< Modify only
  bool ok = false;
};

struct BalloonCall {
  WindowHandle owner;
  int32_t iconId = 0;
  std::string title;  ///< as shown, cut
  std::string text;   ///< as shown, cut
  BalloonIcon icon = BalloonIcon::Information;
  bool ok = false;    ///< the icon was there
};

struct ShownIcon {
  int32_t callbackMessage = 0;
  IconHandle icon;
  std::string tip;
};

struct MenuPopup {
  WindowHandle owner;
  core::IntPoint at;             ///< the cursor when it popped up, screen pixels
  std::vector<MenuItem> items;   ///< as passed, hidden ones included
  int32_t chosen = 0;
};

class FakeTray : public Tray {
 public:
  explicit FakeTray(WindowModel& model) : model_(model), appIcon_{model.NewHandle()} {}

  const std::vector<TrayCall>& TrayCalls() const { return trayCalls_; }
  const std::vector<BalloonCall>& Balloons() const { return balloons_; }
  const std::map<std::pair<uint64_t, int32_t>, ShownIcon>& ShownIcons() const { return icons_; }
  /// The id PopupMenu returns next; 0 = the menu is dismissed. An id that is not a visible,
  /// non-separator item is dismissed too.
  void ChooseInNextMenu(int32_t itemId) { menuChoices_.push_back(itemId); }
  const std::vector<MenuPopup>& MenuPopups() const { return menuPopups_; }
  /// A mouse message over a tray icon, delivered through the loop; false when no such icon is
  /// shown.
  bool ClickTrayIcon(WindowHandle owner, int32_t iconId, int32_t mouseMessage);

  IconHandle AppIcon() override { return appIcon_; }
  bool AddIcon(WindowHandle owner, int32_t iconId, int32_t callbackMessage, IconHandle icon) override;
  bool SetIconTip(WindowHandle owner, int32_t iconId, const std::string& tip) override;
  bool ShowBalloon(WindowHandle owner, int32_t iconId, const std::string& title, const std::string& text,
                   BalloonIcon icon) override;
  bool DeleteIcon(WindowHandle owner, int32_t iconId) override;
  int32_t PopupMenu(WindowHandle owner, const std::vector<MenuItem>& items) override;

 private:
  WindowModel& model_;
  IconHandle appIcon_;
  std::map<std::pair<uint64_t, int32_t>, ShownIcon> icons_;
  std::vector<TrayCall> trayCalls_;
  std::vector<BalloonCall> balloons_;
  std::deque<int32_t> menuChoices_;
  std::vector<MenuPopup> menuPopups_;
};

}  // namespace platform::fake
