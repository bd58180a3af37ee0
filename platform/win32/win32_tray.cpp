/*
 * Places icons in the notification area, changes them and shows their menu. Icon calls fill a
 * fresh record through IconData and hand it to Shell_NotifyIconW, which knows an icon by its owner
 * window and id, so later calls must repeat the pair given to AddIcon. AddIcon also notes the
 * callback message in Shared, where FormProc looks it up to turn mouse activity on the icon into a
 * Notify event.
 */
#include <algorithm>

#include "platform/win32/win32_internal.h"
#include <shellapi.h>  // after <windows.h>

namespace platform::win32 {

namespace {
NOTIFYICONDATAW IconData(WindowHandle owner, int32_t iconId) {
  NOTIFYICONDATAW nid{};
  // The first version of the record: its size differs on 64-bit, so never a literal.
  nid.cbSize = NOTIFYICONDATAW_V1_SIZE;
  nid.hWnd = ToHwnd(owner);
  nid.uID = static_cast<UINT>(iconId);
  return nid;
}
}  // namespace

IconHandle Win32Tray::AppIcon() {
  HANDLE icon = LoadImageW(shared_.instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                           GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
  // Without an icon resource numbered 1 the system's standard application icon stands in.
  if (icon == nullptr) icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  return IconHandle{reinterpret_cast<uintptr_t>(icon)};
}

bool Win32Tray::AddIcon(WindowHandle owner, int32_t iconId, int32_t callbackMessage, IconHandle icon) {
  NOTIFYICONDATAW nid = IconData(owner, iconId);
  nid.uFlags = NIF_MESSAGE | NIF_ICON;
  nid.uCallbackMessage = static_cast<UINT>(callbackMessage);
  nid.hIcon = reinterpret_cast<HICON>(static_cast<uintptr_t>(icon.value));
  // Noted before the icon is added, so FormProc already knows the message when the first callback
  // comes.
  shared_.trayCallbackMessages.insert(static_cast<UINT>(callbackMessage));
  return Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
}

bool Win32Tray::SetIconTip(WindowHandle owner, int32_t iconId, const std::string& tip) {
  NOTIFYICONDATAW nid = IconData(owner, iconId);
  nid.uFlags = NIF_TIP;
  const std::wstring wide = Widen(tip);
  // The first version of the record has room for 64 characters, terminator included: a tip of 70
  // keeps its first 63.
  const size_t n = std::min<size_t>(wide.size(), 63);
  std::copy_n(wide.begin(), n, nid.szTip);
  nid.szTip[n] = L'\0';
  return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

bool Win32Tray::ShowBalloon(WindowHandle owner, int32_t iconId, const std::string& title, const std::string& text,
                            BalloonIcon icon) {
  NOTIFYICONDATAW nid = IconData(owner, iconId);
  // The balloon fields came with the second version of the record.
  nid.cbSize = NOTIFYICONDATAW_V2_SIZE;
  nid.uFlags = NIF_INFO;
  const std::wstring wideTitle = Widen(title);
  const std::wstring wideText = Widen(text);
  // Longer text is cut. The terminator is written at the index of the length, so both limits must
  // stay at least one below the size of their arrays.
  const size_t titleLength = std::min<size_t>(wideTitle.size(), kBalloonTitleChars);
  const size_t textLength = std::min<size_t>(wideText.size(), kBalloonTextChars);
  std::copy_n(wideTitle.begin(), titleLength, nid.szInfoTitle);
  nid.szInfoTitle[titleLength] = L'\0';
  std::copy_n(wideText.begin(), textLength, nid.szInfo);
  nid.szInfo[textLength] = L'\0';
  nid.dwInfoFlags = icon == BalloonIcon::Warning ? NIIF_WARNING : NIIF_INFO;
  return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

bool Win32Tray::DeleteIcon(WindowHandle owner, int32_t iconId) {
  NOTIFYICONDATAW nid = IconData(owner, iconId);
  nid.uFlags = 0;
  // The window and the id are enough for removal, so no field is flagged as valid.
  return Shell_NotifyIconW(NIM_DELETE, &nid) != FALSE;
}

// Returns the id of the chosen item, or 0 when the menu was closed without a choice or could not
// be made; an item with id 0 could not be told from that.
int32_t Win32Tray::PopupMenu(WindowHandle owner, const std::vector<MenuItem>& items) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return 0;
  for (const MenuItem& item : items) {
    if (!item.visible) continue;
    if (item.separator) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING | (item.checked ? MF_CHECKED : MF_UNCHECKED), static_cast<UINT_PTR>(item.id),
                  Widen(item.caption).c_str());
    }
  }
  POINT at{0, 0};
  GetCursorPos(&at);
  HWND hwnd = ToHwnd(owner);
  // A menu of a tray icon closes when the user clicks elsewhere only if its owner is in front.
  SetForegroundWindow(hwnd);
  // Blocks in a message loop of its own until the menu closes. TPM_RETURNCMD makes the choice the
  // return value, so no WM_COMMAND follows.
  const int chosen = static_cast<int>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd, nullptr));
  // The customary empty message after a tray menu: without it the next menu may vanish as soon as
  // it opens.
  PostMessageW(hwnd, WM_NULL, 0, 0);
  DestroyMenu(menu);
  return chosen;
}

}  // namespace platform::win32
