#pragma once
// Shared inside the Windows adapters only: the system headers and the adapter classes.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ports/ports.h"
#include "platform/win32/win32_platform.h"

namespace platform::win32 {

// Messages of the hidden sink window.
inline constexpr UINT kSocketMessage = WM_APP + 1;  ///< WSAAsyncSelect: wParam = socket
// Posted by RunHandler with both parameters zero, so it does not say which socket was put off.
inline constexpr UINT kResumeSockets = WM_APP + 2;  ///< read sockets deferred by a running handler

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
std::string Narrow(const wchar_t* wide);

// Port handles carry a plain integer. Going through uintptr_t matches it to pointer width, and 0
// and null map to each other both ways. These casts neither check nor own the handle.
inline HWND ToHwnd(WindowHandle h) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(h.value)); }
inline WindowHandle FromHwnd(HWND h) { return WindowHandle{reinterpret_cast<uintptr_t>(h)}; }
inline HDC ToHdc(DcHandle h) { return reinterpret_cast<HDC>(static_cast<uintptr_t>(h.value)); }
inline DcHandle FromHdc(HDC h) { return DcHandle{reinterpret_cast<uintptr_t>(h)}; }
inline HPEN ToHpen(PenHandle h) { return reinterpret_cast<HPEN>(static_cast<uintptr_t>(h.value)); }
// Takes the general HGDIOBJ because that is what SelectObject returns. The kind of object is not
// checked, so only pens should be passed.
inline PenHandle FromHgdi(HGDIOBJ h) { return PenHandle{reinterpret_cast<uintptr_t>(h)}; }

class Win32Timer;
class Win32UdpSocket;

/// What every adapter shares: the sink window, the running-handler guard, the registries.
struct Shared {
  HINSTANCE instance = nullptr;
  HWND sink = nullptr;    ///< message-only window for timers and sockets
  HWND owner = nullptr;   ///< hidden top-level owner that keeps forms off the task bar
  bool taskListVisible = true;
  int handlerDepth = 0;   ///< portable handlers running (ticks and arrivals never nest)
  // When this is set, RunHandler clears it and posts kResumeSockets as soon as the outermost
  // handler has ended.
  bool socketsDeferred = false;
  UINT_PTR nextTimerId = 1;
  // Plain pointers that own nothing: CreateTimer gives the timer to its caller, so an entry must
  // be gone before its timer is destroyed. The same holds for sockets.
  std::map<UINT_PTR, Win32Timer*> timers;
  std::map<SOCKET, Win32UdpSocket*> sockets;
  std::set<UINT> trayCallbackMessages;
  std::set<HWND> forms;
  // The drawing adapter looks contexts up here to find the window to repaint. An entry must not
  // outlive its context, since the system can reuse the handle value for an unrelated one.
  std::map<HDC, HWND> pictureDcs;  ///< persistent picture context -> picture window
};

/// Runs a portable handler with the guard held.
template <class F>
void RunHandler(Shared& shared, F&& f) {
  // A count and not a flag, so that a nested run cannot release the guard early. Going 1, 2, 1, 0,
  // only the last step resumes the sockets.
  ++shared.handlerDepth;
  try {
    f();
  } catch (...) {
    // A handler's failure must not unwind through the system's window procedure.
  }
  // Reached after a throw as well, because the catch above swallows everything. If it were
  // skipped, the depth would never return to 0 and deferred sockets would stay unread.
  --shared.handlerDepth;
  if (shared.handlerDepth == 0 && shared.socketsDeferred) {
    // Cleared before posting, so one deferral leads to one message, and a later deferral can set
    // it again.
    shared.socketsDeferred = false;
    // Posted and not called directly, so the reading starts from the message loop after the
    // current handler's callers have returned.
    PostMessageW(shared.sink, kResumeSockets, 0, 0);
  }
}

class Win32Input : public Input {
 public:
  core::IntPoint CursorPos() override;
  void SetCursorPos(int32_t x, int32_t y) override;
  int16_t AsyncKeyState(int32_t virtualKey) override;
};

class Win32Windows : public WindowService {
 public:
  explicit Win32Windows(Shared& shared);
  ~Win32Windows() override;
  WindowHandle WindowAtPoint(int32_t x, int32_t y) override;
  std::string ClassName(WindowHandle window) override;
  std::optional<Rect> OuterRect(WindowHandle window) override;
  std::optional<Rect> ClientRectOnScreen(WindowHandle window) override;
  WindowHandle TopLevelWindowOf(WindowHandle window) override;
  std::vector<TopLevelWindow> TopLevelWindows() override;
  bool InvalidateClientArea(WindowHandle window) override;
  // The contract tests expect true when the window answers in time, and false both when timeoutMs
  // runs out and when the window no longer exists.
  bool SendMessageWithin(WindowHandle window, WindowMessage message, int32_t timeoutMs) override;
  WindowHandle CreateForm(const FormOptions& options, WindowEventHandler handler) override;
  WindowHandle CreateControl(WindowHandle form, ControlKind kind, const Rect& rect,
                             const std::string& text) override;
  void DestroyWindow(WindowHandle window) override;
  void ShowWindow(WindowHandle window, bool visible) override;
  void ShowWindowWithoutActivation(WindowHandle window, bool visible) override;
  bool IsWindowVisible(WindowHandle window) override;
  void SetText(WindowHandle window, const std::string& text) override;
  std::string Text(WindowHandle window) override;
  void ResizeWindow(WindowHandle window, int32_t outerWidth, int32_t outerHeight) override;
  void SetTopmost(WindowHandle window) override;
  bool RegisterHotKey(WindowHandle owner, int32_t id, int32_t virtualKey) override;
  bool UnregisterHotKey(WindowHandle owner, int32_t id) override;
  void ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                      MessageBoxIcon icon) override;
  bool PreviousInstanceRunning(const std::string& name) override;
  void SetTaskListVisible(bool visible) override;
  void Quit(int32_t exitCode) override;

 private:
  Shared& shared_;
  // A named mutex lasts only while some handle to it is open, so handles must stay here for as
  // long as another instance should be able to find the name.
  std::vector<HANDLE> instanceMutexes_;
};

// Keeps no drawing state of its own; shared_ serves only to tell picture contexts from others. A
// context from GetClientDc has to be given back with ReleaseClientDc, while one from PictureDc is
// persistent and is not released by the caller.
class Win32Drawing : public Drawing {
 public:
  explicit Win32Drawing(Shared& shared) : shared_(shared) {}
  DcHandle GetClientDc(WindowHandle window) override;
  bool ReleaseClientDc(WindowHandle window, DcHandle dc) override;
  DcHandle PictureDc(WindowHandle picture) override;
  void SetPictureImage(WindowHandle picture, const core::Image& image) override;
  void ClearPicture(WindowHandle picture) override;
  int32_t SaveDc(DcHandle dc) override;
  bool RestoreDc(DcHandle dc, int32_t level) override;
  PenHandle CreateSolidPen(int32_t width, int32_t colour) override;
  PenHandle SelectPen(DcHandle dc, PenHandle pen) override;
  bool DeletePen(PenHandle pen) override;
  bool MoveTo(DcHandle dc, int32_t x, int32_t y) override;
  bool LineTo(DcHandle dc, int32_t x, int32_t y) override;
  bool Arc(DcHandle dc, const Rect& box, int32_t xStart, int32_t yStart, int32_t xEnd,
           int32_t yEnd) override;
  bool CopyToImage(DcHandle source, int32_t x, int32_t y, int32_t width, int32_t height,
                   core::Image& out) override;
  std::optional<uint32_t> Pixel(DcHandle dc, int32_t x, int32_t y) override;
  void Flush(DcHandle dc) override;

 private:
  Shared& shared_;
};

// Dispatch is static because the sink's window procedure works with Shared and a timer id, not
// with the factory object.
class Win32Timers : public TimerFactory {
 public:
  explicit Win32Timers(Shared& shared) : shared_(shared) {}
  std::unique_ptr<Timer> CreateTimer() override;
  /// WM_TIMER of the sink window.
  static void Dispatch(Shared& shared, UINT_PTR id);

 private:
  Shared& shared_;
};

class Win32Udp : public UdpSocketFactory {
 public:
  explicit Win32Udp(Shared& shared);
  ~Win32Udp() override;
  std::unique_ptr<UdpSocket> CreateUdpSocket() override;
  /// kSocketMessage of the sink window; kResumeSockets reads every socket.
  static void Dispatch(Shared& shared, SOCKET socket);
  // Reads every registered socket, since the resume message cannot name the one that was deferred.
  static void ResumeAll(Shared& shared);

 private:
  Shared& shared_;
  bool started_ = false;
};

// Owner window and iconId together name an icon. By the contract tests AddIcon has to come first:
// tips and balloons are refused while there is no icon.
class Win32Tray : public Tray {
 public:
  explicit Win32Tray(Shared& shared) : shared_(shared) {}
  IconHandle AppIcon() override;
  bool AddIcon(WindowHandle owner, int32_t iconId, int32_t callbackMessage,
               IconHandle icon) override;
  bool SetIconTip(WindowHandle owner, int32_t iconId, const std::string& tip) override;
  bool ShowBalloon(WindowHandle owner, int32_t iconId, const std::string& title, const std::string& text,
                   BalloonIcon icon) override;
  bool DeleteIcon(WindowHandle owner, int32_t iconId) override;
  int32_t PopupMenu(WindowHandle owner, const std::vector<MenuItem>& items) override;

 private:
  Shared& shared_;
};

class Win32System : public System {
 public:
  bool ShellOpen(WindowHandle owner, const std::string& target) override;
  bool FileExists(const std::string& path) override;
  std::string ProcessFolder() override;
  std::string CurrentDirectory() override;
  int32_t Milliseconds() override;
  LocalTime Now() override;
  int64_t UtcMicroseconds() override;
  bool CreateFolder(const std::string& path) override;
  std::vector<std::string> FilesIn(const std::string& folder) override;
  bool RemoveFile(const std::string& path) override;
  bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
};

/// Pictures: the persistent context, and their background image (none/false for other windows).
HDC PictureMemDc(HWND picture);
bool SetPictureBackground(HWND picture, const core::Image& image);
bool ClearPictureToBackground(HWND picture);

/// Window procedure helpers of the window adapter, used by the platform to set up classes.
void RegisterWindowClasses(HINSTANCE instance);
// The system calls this on the thread that created the sink window, so ticks, arrivals and resumed
// reads take turns on that thread. Shared has no lock and relies on being used from there.
LRESULT CALLBACK SinkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace platform::win32
