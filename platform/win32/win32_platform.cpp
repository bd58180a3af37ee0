/*
 * Runs the GUI thread's message loop and ties the adapters together through one Shared record. The
 * constructor registers the window classes, then makes a message-only sink window whose user data
 * points to Shared; SinkProc uses that pointer to pass timer and socket messages to the adapters'
 * static dispatchers. Run blocks for messages while PumpUntil delivers them up to a deadline, and
 * both go through Handle, which deals with WM_QUIT and dialog keys.
 */
#include "platform/win32/win32_platform.h"

#include "platform/win32/win32_internal.h"

namespace platform::win32 {

std::wstring Widen(const std::string& utf8) {
  // The API fails for a length of 0, so empty text returns before the call. The first call below
  // only measures, the second fills; the explicit length keeps a terminator out of n.
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::string Narrow(const wchar_t* wide) { return Narrow(std::wstring(wide != nullptr ? wide : L"")); }

LRESULT CALLBACK SinkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* shared = reinterpret_cast<Shared*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (shared != nullptr) {
    switch (msg) {
      case WM_TIMER:
        Win32Timers::Dispatch(*shared, static_cast<UINT_PTR>(wParam));
        return 0;
      case kSocketMessage:
        if (WSAGETSELECTEVENT(lParam) == FD_READ) Win32Udp::Dispatch(*shared, static_cast<SOCKET>(wParam));
        return 0;
      case kResumeSockets:
        Win32Udp::ResumeAll(*shared);
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

struct Win32Platform::Impl {
  Impl()
      : windows(shared), drawing(shared), timers(shared), udp(shared), tray(shared) {}
  // Declared first, so it is built before the adapters that take a reference to it and destroyed
  // after them.
  Shared shared;
  Win32Input input;
  Win32Windows windows;
  Win32Drawing drawing;
  Win32Timers timers;
  Win32Udp udp;
  Win32Tray tray;
  Win32System system;
  bool quit = false;
  int32_t quitCode = 0;

  // Dispatches one message; false once WM_QUIT came.
  bool Handle(MSG& msg) {
    if (msg.message == WM_QUIT) {
      quit = true;
      quitCode = static_cast<int32_t>(msg.wParam);
      return false;
    }
    // Tab and the arrow keys move between the controls of our forms.
    HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    // IsDialogMessageW has already dispatched the message when it returns true; dispatching again
    // would deliver it twice.
    if (root != nullptr && shared.forms.count(root) != 0 && IsDialogMessageW(root, &msg)) return true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
  }
};

Win32Platform::Win32Platform() : impl_(std::make_unique<Impl>()) {
  Shared& s = impl_->shared;
  s.instance = GetModuleHandleW(nullptr);
  RegisterWindowClasses(s.instance);
  s.sink = CreateWindowExW(0, L"VanteloSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, s.instance, nullptr);
  SetWindowLongPtrW(s.sink, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
}

Win32Platform::~Win32Platform() {
  Shared& s = impl_->shared;
  // Walks a copy, because destroying a form makes FormProc erase it from shared.forms.
  for (HWND form : std::set<HWND>(s.forms)) ::DestroyWindow(form);
  if (s.owner != nullptr) ::DestroyWindow(s.owner);
  // Cleared first, so messages sent during the destruction fall through to DefWindowProcW.
  SetWindowLongPtrW(s.sink, GWLP_USERDATA, 0);
  ::DestroyWindow(s.sink);
}

Ports Win32Platform::ports() {
  return Ports{impl_->input, impl_->windows, impl_->drawing, impl_->timers, impl_->udp, impl_->tray,
               impl_->system};
}

int32_t Win32Platform::Run() {
  MSG msg;
  while (!impl_->quit) {
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW has three results: -1 for an error, 0 for WM_QUIT, otherwise a message.
    if (r == -1) return 1;
    if (r == 0) {
      impl_->quit = true;
      impl_->quitCode = static_cast<int32_t>(msg.wParam);
      break;
    }
    impl_->Handle(msg);
  }
  return impl_->quitCode;
}

void Win32Platform::PumpFor(int32_t ms) {
  PumpUntil([] { return false; }, ms);
}

bool Win32Platform::PumpUntil(const std::function<bool()>& done, int32_t timeoutMs) {
  // A negative time-out counts as 0: waiting messages are still delivered, but nothing is waited
  // for.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs > 0 ? timeoutMs : 0);
  MSG msg;
  for (;;) {
    while (!impl_->quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      impl_->Handle(msg);
      if (done()) return true;
    }
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (impl_->quit || now >= deadline) return false;
    // Sleeps until new input or the deadline. With the deadline at 5000 and now at 4970 it waits
    // at most 30 ms, then the loop looks again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
  }
}

}  // namespace platform::win32
