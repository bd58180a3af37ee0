#pragma once
// The tray form's icon in the notification area: added, given its tip and balloons, removed, and
// while it is there its procedure TrayWndProc stands in front of the form's own, so that the
// icon's mouse messages reach the form.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ports/tray.h"
#include "platform/ports/window_service.h"

namespace vantelo::shell {

inline constexpr int32_t kTrayIconId = 0;
inline constexpr int32_t kTrayCallbackMessage = 2025;  ///< WM_USER + 1001
inline constexpr int32_t kTrayLeftButtonUp = 514;      ///< mouse message of a tray callback
inline constexpr int32_t kTrayRightButtonUp = 517;     ///< mouse message of a tray callback

/// One form's icon and the procedure chain in front of the form's own procedure. Everything
/// runs on the GUI thread.
class TrayIcon {
 public:
  /// A window procedure as the platform calls it for every event of the form.
  using Procedure = std::function<int32_t(const platform::WindowEvent&)>;
  /// What a click on the icon asks of the form.
  struct Clicks {
    std::function<void()> leftButtonUp;
    std::function<void()> rightButtonUp;
  };

  /// `formWndProc` is the form's own procedure, the one TrayWndProc stands in front of.
  TrayIcon(platform::Tray& tray, Clicks clicks, Procedure formWndProc);
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  /// Remembers form and menu, puts TrayWndProc in front of the form's procedure (keeping the
  /// previous one) and adds the icon with its callback message and picture.
  void AddTrayIcon(platform::WindowHandle form, std::vector<platform::MenuItem>& menu, platform::IconHandle icon);
  void SetTrayTip(const std::string& text);
  /// Deletes the icon and gives the form its previous procedure back; harmless when the icon is
  /// gone.
  void RemoveTrayIcon();
  /// A balloon from the icon; false when the icon is not there.
  bool ShowBalloon(const std::string& title, const std::string& text, platform::BalloonIcon icon);
  /// Pops the menu the icon was added with up at the cursor: the chosen item's id, 0 for none
  /// (and when the icon was never added).
  int32_t PopupMenu();

  /// 2025 with 514 is the left click, 2025 with 517 the right click; every other event goes to
  /// the previous procedure, whose result is returned.
  int32_t TrayWndProc(const platform::WindowEvent& event);
  /// The procedure installed now, as the platform calls it for every event of the form. The
  /// port's event handler has no result, so the value only reaches direct callers.
  int32_t WindowProc(const platform::WindowEvent& event);

  /// TrayWndProc is in front of the form's own procedure.
  bool TrayProcInstalled() const { return previousWndProc_ != nullptr; }

 private:
  int32_t FormWndProc(const platform::WindowEvent& event) { return formWndProc_(event); }

  platform::Tray& tray_;
  Clicks clicks_;
  Procedure formWndProc_;
  platform::WindowHandle form_;
  std::vector<platform::MenuItem>* menu_ = nullptr;  // the form's; we don't own it
  // A procedure is a plain member pointer, so one may be swapped for another while it runs (the
  // exit sequence gives the previous one back from inside TrayWndProc).
  using WndProc = int32_t (TrayIcon::*)(const platform::WindowEvent&);
  WndProc windowProc_ = &TrayIcon::FormWndProc;
  WndProc previousWndProc_ = nullptr;  ///< none while TrayWndProc is not installed
};

}  // namespace vantelo::shell
