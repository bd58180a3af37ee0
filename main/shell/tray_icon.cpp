/*
 * Routes a form's window events through a member pointer that can be swapped at run time.
 * WindowProc calls whatever windowProc_ holds: the form's own procedure, or TrayWndProc between
 * AddTrayIcon and RemoveTrayIcon, which turns icon clicks into callbacks and hands the rest on.
 * AddTrayIcon comes first, because the tip, balloon and removal act on the form it stores.
 */
#include "main/shell/tray_icon.h"

#include <utility>

namespace vantelo::shell {

TrayIcon::TrayIcon(platform::Tray& tray, Clicks clicks, Procedure formWndProc)
    : tray_(tray), clicks_(std::move(clicks)), formWndProc_(std::move(formWndProc)) {}

void TrayIcon::AddTrayIcon(platform::WindowHandle form, std::vector<platform::MenuItem>& menu,
                           platform::IconHandle icon) {
  form_ = form;
  // Only the address is kept, so the vector must outlive this use; PopupMenu shows its items as
  // they stand at that moment.
  menu_ = &menu;
  // Installed once: TrayWndProc as its own previous procedure would call itself for ever.
  if (previousWndProc_ == nullptr) {
    previousWndProc_ = windowProc_;
    windowProc_ = &TrayIcon::TrayWndProc;
  }
  tray_.AddIcon(form, kTrayIconId, kTrayCallbackMessage, icon);
}

void TrayIcon::SetTrayTip(const std::string& text) { tray_.SetIconTip(form_, kTrayIconId, text); }

void TrayIcon::RemoveTrayIcon() {
  tray_.DeleteIcon(form_, kTrayIconId);
  if (previousWndProc_ != nullptr) {
    windowProc_ = previousWndProc_;
    previousWndProc_ = nullptr;
  }
}

bool TrayIcon::ShowBalloon(const std::string& title, const std::string& text, platform::BalloonIcon icon) {
  return tray_.ShowBalloon(form_, kTrayIconId, title, text, icon);
}

int32_t TrayIcon::PopupMenu() { return menu_ == nullptr ? 0 : tray_.PopupMenu(form_, *menu_); }

int32_t TrayIcon::TrayWndProc(const platform::WindowEvent& event) {
  if (event.kind == platform::WindowEventKind::Notify && event.id == kTrayCallbackMessage) {
    // A click callback may call RemoveTrayIcon: both branches return without touching
    // previousWndProc_, which is null by then.
    if (event.param == kTrayLeftButtonUp) {
      clicks_.leftButtonUp();
      return 0;
    }
    if (event.param == kTrayRightButtonUp) {
      clicks_.rightButtonUp();
      return 0;
    }
  }
  return (this->*previousWndProc_)(event);
}

int32_t TrayIcon::WindowProc(const platform::WindowEvent& event) { return (this->*windowProc_)(event); }

}  // namespace vantelo::shell
