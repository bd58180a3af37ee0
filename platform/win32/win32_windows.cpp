#include <algorithm>
#include <cstring>

#include "platform/win32/win32_internal.h"

namespace platform::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"VanteloForm";
constexpr wchar_t kPictureClass[] = L"VanteloPicture";
// Win32Platform's constructor spells this name out again when it creates the sink; the two must
// stay equal.
constexpr wchar_t kSinkClass[] = L"VanteloSink";

struct FormRecord {
  Shared* shared = nullptr;
  WindowEventHandler handler;
};

// Null while CreateWindowExW is still running and after WM_NCDESTROY, so callers must test the
// result. Use it for forms only: pictures keep another type of record in the same place.
FormRecord* RecordOf(HWND form) {
  return reinterpret_cast<FormRecord*>(GetWindowLongPtrW(form, GWLP_USERDATA));
}

// Runs the form's handler under RunHandler, which the timers and sockets use too. An event without
// a form, record or handler is dropped. The record may be gone when the handler returns, so
// nothing may use r after the call.
void Deliver(HWND form, const WindowEvent& event) {
  FormRecord* r = form != nullptr ? RecordOf(form) : nullptr;
  if (r == nullptr || !r->handler) return;
  auto handler = r->handler;  // the handler may destroy its own form
  RunHandler(*r->shared, [&] { handler(event); });
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  FormRecord* r = RecordOf(hwnd);
  if (r != nullptr) {
    const WindowHandle self = FromHwnd(hwnd);
    // Tray callback numbers are known only at run time and cannot be case labels. They are tested
    // first, so such a number hides a system message of the same value from the switch below.
    if (r->shared->trayCallbackMessages.count(msg) != 0) {
      Deliver(hwnd, WindowEvent{WindowEventKind::Notify, self, static_cast<int32_t>(msg),
                                static_cast<int32_t>(lParam)});
      return 0;
    }
    switch (msg) {
      case WM_CLOSE:
        Deliver(hwnd, WindowEvent{WindowEventKind::Close, self, 0, 0});
        // The handler may have destroyed the form already, hence the test. The record goes with
        // the window, so r must not be used from here on.
        if (IsWindow(hwnd)) ::DestroyWindow(hwnd);  // a close is never cancelled
        return 0;
      case WM_HOTKEY:
        Deliver(hwnd, WindowEvent{WindowEventKind::HotKey, self, static_cast<int32_t>(wParam), 0});
        return 0;
      case WM_COMMAND:
        // Menu commands also carry 0 in the high word, the value of BN_CLICKED. Only a control
        // puts its window into lParam, so both tests are needed.
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
          Deliver(hwnd, WindowEvent{WindowEventKind::Click, FromHwnd(reinterpret_cast<HWND>(lParam)), 0, 0});
          return 0;
        }
        break;
      // The last message a window receives, and so the place to free the record. Clearing the user
      // data first keeps a stale pointer from being found, and the default handling still follows.
      case WM_NCDESTROY:
        r->shared->forms.erase(hwnd);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete r;
        break;
      default:
        break;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A picture keeps what is drawn on it in a bitmap of its own and paints from it, so drawing
// survives repaints until the picture is cleared back to its background image.
struct PictureRecord {
  Shared* shared = nullptr;
  HDC memDc = nullptr;
  HBITMAP bitmap = nullptr;
  // The bitmap the DC was born with. It has to be selected back before our own can be deleted.
  HGDIOBJ firstBitmap = nullptr;
  // Points into the memory of bitmap and is valid only as long as that bitmap exists.
  uint32_t* bits = nullptr;  ///< top-down, 0x00RRGGBB per pixel
  // Kept in its original pixel order, with red in the lowest byte, as the source for clearing.
  core::Image background;
  // A double-click comes as press, release, double-click, release. It yields Click, then
  // DoubleClick, and this flag swallows the last release.
  bool afterDoubleClick = false;
};

PictureRecord* PictureOf(HWND picture) {
  wchar_t cls[32] = {};
  GetClassNameW(picture, cls, 32);
  // The handle may name a window of another kind, whose user data is no PictureRecord. If the name
  // cannot be read, cls stays empty and the answer is null as well.
  if (std::wcscmp(cls, kPictureClass) != 0) return nullptr;
  return reinterpret_cast<PictureRecord*>(GetWindowLongPtrW(picture, GWLP_USERDATA));
}

void PaintBackground(PictureRecord& p) {
  const size_t n = p.background.pixels.size();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = p.background.pixels[i];
    // Swaps red and blue and drops the top byte: 0xFF112233 becomes 0x00332211. Rows of 32-bit
    // pixels have no padding, so one index runs through the whole bitmap.
    p.bits[i] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
}

void SetBackground(PictureRecord& p, const core::Image& image) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // The system makes no bitmap with a side of 0, so an empty image still gets one pixel.
  bmi.bmiHeader.biWidth = std::max(image.width, 1);
  bmi.bmiHeader.biHeight = -std::max(image.height, 1);  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(p.memDc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // On failure the old bitmap, bits and background all stay, so the three keep matching each
  // other.
  if (bitmap == nullptr) return;
  // The new bitmap goes into the DC first, because one that is still selected cannot be deleted.
  SelectObject(p.memDc, bitmap);
  if (p.bitmap != nullptr) DeleteObject(p.bitmap);
  p.bitmap = bitmap;
  p.bits = static_cast<uint32_t*>(bits);
  p.background = image;
  PaintBackground(p);
  GdiFlush();
}

LRESULT CALLBACK PictureProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* p = reinterpret_cast<PictureRecord*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (p != nullptr) {
    switch (msg) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        BitBlt(dc, 0, 0, p->background.width, p->background.height, p->memDc, 0, 0, SRCCOPY);
        EndPaint(hwnd, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        // Claims the background as erased. WM_PAINT copies over it anyway, and erasing first would
        // flicker.
        return 1;
      case WM_LBUTTONUP:
        // The second release of a double-click is no click of its own.
        if (!p->afterDoubleClick) Deliver(GetParent(hwnd), WindowEvent{WindowEventKind::Click, FromHwnd(hwnd), 0, 0});
        p->afterDoubleClick = false;
        return 0;
      case WM_LBUTTONDBLCLK:
        // Set before Deliver, since the handler may destroy the picture and its record with it.
        p->afterDoubleClick = true;
        Deliver(GetParent(hwnd), WindowEvent{WindowEventKind::DoubleClick, FromHwnd(hwnd), 0, 0});
        return 0;
      case WM_NCDESTROY:
        p->shared->pictureDcs.erase(p->memDc);
        // Same order as everywhere with GDI: take the bitmap out of the DC, delete it, then delete
        // the DC.
        SelectObject(p->memDc, p->firstBitmap);
        if (p->bitmap != nullptr) DeleteObject(p->bitmap);
        DeleteDC(p->memDc);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete p;
        break;
      default:
        break;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// The picture keeps ownership of the DC, so callers must not delete it. What they draw shows on
// screen once the window is invalidated and painted. Null for a window that is no picture.
HDC PictureMemDc(HWND picture) {
  PictureRecord* p = PictureOf(picture);
  return p != nullptr ? p->memDc : nullptr;
}

bool SetPictureBackground(HWND picture, const core::Image& image) {
  PictureRecord* p = PictureOf(picture);
  if (p == nullptr) return false;
  SetBackground(*p, image);
  // The window takes the size of the image, the area WM_PAINT copies, and keeps its place, order
  // and activation.
  SetWindowPos(picture, nullptr, 0, 0, image.width, image.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(picture, nullptr, FALSE);
  return true;
}

bool ClearPictureToBackground(HWND picture) {
  PictureRecord* p = PictureOf(picture);
  if (p == nullptr) return false;
  GdiFlush();  // finish drawing into the bitmap before overwriting its bits
  PaintBackground(*p);
  InvalidateRect(picture, nullptr, FALSE);
  return true;
}

void RegisterWindowClasses(HINSTANCE instance) {
  // One structure serves all three classes, so a field set for one carries over to the next unless
  // it is reset.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.lpfnWndProc = FormProc;
  // Win32 takes a system colour as a brush when 1 is added to its index.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kFormClass;
  RegisterClassExW(&wc);

  wc.hIcon = nullptr;
  // Without this style the second press would come as a plain one and WM_LBUTTONDBLCLK would never
  // arrive.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = PictureProc;
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kPictureClass;
  RegisterClassExW(&wc);

  wc.style = 0;
  wc.lpfnWndProc = SinkProc;
  wc.lpszClassName = kSinkClass;
  RegisterClassExW(&wc);
}

Win32Windows::Win32Windows(Shared& shared) : shared_(shared) {}

Win32Windows::~Win32Windows() {
  // A mutex name disappears with its last handle, so from here on a new instance no longer finds
  // this one.
  for (HANDLE h : instanceMutexes_) CloseHandle(h);
}

WindowHandle Win32Windows::WindowAtPoint(int32_t x, int32_t y) {
  return FromHwnd(WindowFromPoint(POINT{x, y}));
}

std::string Win32Windows::ClassName(WindowHandle window) {
  wchar_t buffer[256] = {};
  const int n = GetClassNameW(ToHwnd(window), buffer, 256);
  return n > 0 ? Narrow(std::wstring(buffer, static_cast<size_t>(n))) : std::string();
}

std::optional<Rect> Win32Windows::OuterRect(WindowHandle window) {
  RECT r;
  // The window may belong to another program and close at any moment, so a failed call is an
  // ordinary case and gives no rectangle.
  if (!window || !GetWindowRect(ToHwnd(window), &r)) return std::nullopt;
  return Rect{r.left, r.top, r.right, r.bottom};
}

std::optional<Rect> Win32Windows::ClientRectOnScreen(WindowHandle window) {
  RECT r;
  POINT origin{0, 0};
  if (!window || !GetClientRect(ToHwnd(window), &r) || !ClientToScreen(ToHwnd(window), &origin)) return std::nullopt;
  // A client rectangle starts at 0,0, so right and bottom are its width and height. With the
  // origin at 100,130 and an area of 800 by 600 the result is 100,130,900,730.
  return Rect{origin.x, origin.y, origin.x + r.right, origin.y + r.bottom};
}

WindowHandle Win32Windows::TopLevelWindowOf(WindowHandle window) {
  // GA_ROOT climbs through parents but not to owners, so an owned form is its own top-level
  // window.
  return window ? FromHwnd(GetAncestor(ToHwnd(window), GA_ROOT)) : WindowHandle{};
}

std::vector<TopLevelWindow> Win32Windows::TopLevelWindows() {
  std::vector<TopLevelWindow> windows;
  // The system lists top-level windows in their window order, the top one first.
  EnumWindows(
      [](HWND hwnd, LPARAM out) -> BOOL {
        // The callback must be a plain function and can capture nothing, so the vector travels
        // through the LPARAM.
        TopLevelWindow w;
        w.handle = FromHwnd(hwnd);
        RECT r;
        if (GetWindowRect(hwnd, &r)) w.outer = Rect{r.left, r.top, r.right, r.bottom};
        w.visible = ::IsWindowVisible(hwnd) != FALSE;
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        w.ours = process == GetCurrentProcessId();
        reinterpret_cast<std::vector<TopLevelWindow>*>(out)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

bool Win32Windows::InvalidateClientArea(WindowHandle window) {
  // No erasing: the window paints all of its client area, and an erased background would only
  // flicker in between.
  return window && InvalidateRect(ToHwnd(window), nullptr, FALSE) != FALSE;
}

bool Win32Windows::SendMessageWithin(WindowHandle window, WindowMessage message, int32_t timeoutMs) {
  if (!window) return false;
  // WM_NULL does nothing in the receiver, so sending it only shows whether the program still
  // answers.
  const UINT msg = message == WindowMessage::Paint ? WM_PAINT : WM_NULL;
  DWORD_PTR result = 0;
  // The bounded form of a plain send (which UpdateWindow makes): a program that does not answer
  // costs at most the time-out, and one the system already knows to be hung costs nothing.
  return SendMessageTimeoutW(ToHwnd(window), msg, 0, 0, SMTO_ABORTIFHUNG, static_cast<UINT>(std::max(timeoutMs, 0)),
                             &result) != 0;
}

WindowHandle Win32Windows::CreateForm(const FormOptions& options, WindowEventHandler handler) {
  const DWORD style = options.framed ? (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) : WS_POPUP;
  // While the task list is to stay clear, new forms belong to the hidden owner, just as
  // SetTaskListVisible arranges for existing ones.
  HWND owner = shared_.taskListVisible ? nullptr : shared_.owner;
  HWND hwnd = CreateWindowExW(0, kFormClass, Widen(options.caption).c_str(), style, options.outer.left,
                              options.outer.top, options.outer.Width(), options.outer.Height(), owner,
                              nullptr, shared_.instance, nullptr);
  if (hwnd == nullptr) return {};
  auto* record = new FormRecord{&shared_, std::move(handler)};
  // The record is attached before the form is shown, so the messages of the first showing already
  // find it. Those sent during creation got the default handling.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
  shared_.forms.insert(hwnd);
  if (options.visible) ::ShowWindow(hwnd, SW_SHOW);
  return FromHwnd(hwnd);
}

WindowHandle Win32Windows::CreateControl(WindowHandle form, ControlKind kind, const Rect& rect,
                                         const std::string& text) {
  const wchar_t* cls = kPictureClass;
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD exStyle = 0;
  switch (kind) {
    case ControlKind::Picture:
      break;
    case ControlKind::Label:
      cls = L"STATIC";
      style |= SS_LEFT;
      break;
    case ControlKind::TextBox:
      cls = L"EDIT";
      style |= WS_TABSTOP | ES_AUTOHSCROLL;
      exStyle = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::MaskedTextBox:
      // A password box: dots on the screen, and the system refuses to copy its text out.
      cls = L"EDIT";
      style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD;
      exStyle = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::Button:
      cls = L"BUTTON";
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      break;
  }
  HWND hwnd = CreateWindowExW(exStyle, cls, Widen(text).c_str(), style, rect.left, rect.top, rect.Width(),
                              rect.Height(), ToHwnd(form), nullptr, shared_.instance, nullptr);
  if (hwnd == nullptr) return {};
  if (kind == ControlKind::Picture) {
    auto* p = new PictureRecord;
    p->shared = &shared_;
    HDC screen = GetDC(nullptr);
    p->memDc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    p->firstBitmap = GetCurrentObject(p->memDc, OBJ_BITMAP);
    SetBackground(*p, core::Image(rect.Width(), rect.Height(), 0));
    shared_.pictureDcs[p->memDc] = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
  } else {
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  }
  return FromHwnd(hwnd);
}

void Win32Windows::DestroyWindow(WindowHandle window) {
  // The method hides the system function of the same name, hence the leading colons. On return the
  // window's record is already freed, as WM_NCDESTROY is handled within the call.
  if (window) ::DestroyWindow(ToHwnd(window));
}

void Win32Windows::ShowWindow(WindowHandle window, bool visible) {
  ::ShowWindow(ToHwnd(window), visible ? SW_SHOW : SW_HIDE);
}

void Win32Windows::ShowWindowWithoutActivation(WindowHandle window, bool visible) {
  // ShowWindow would hand the activation on when it hides the active window, and take it when it
  // shows one; the player's game keeps the keyboard.
  SetWindowPos(ToHwnd(window), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE |
                   (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

bool Win32Windows::IsWindowVisible(WindowHandle window) { return ::IsWindowVisible(ToHwnd(window)) != FALSE; }

void Win32Windows::SetText(WindowHandle window, const std::string& text) {
  SetWindowTextW(ToHwnd(window), Widen(text).c_str());
}

std::string Win32Windows::Text(WindowHandle window) {
  const int n = GetWindowTextLengthW(ToHwnd(window));
  if (n <= 0) return {};
  // The length leaves out the terminator, so there is room for one more; the buffer is then cut to
  // what was really copied.
  std::wstring buffer(static_cast<size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(ToHwnd(window), buffer.data(), n + 1);
  buffer.resize(static_cast<size_t>(std::max(got, 0)));
  return Narrow(buffer);
}

void Win32Windows::ResizeWindow(WindowHandle window, int32_t outerWidth, int32_t outerHeight) {
  SetWindowPos(ToHwnd(window), nullptr, 0, 0, outerWidth, outerHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Windows::SetTopmost(WindowHandle window) {
  SetWindowPos(ToHwnd(window), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool Win32Windows::RegisterHotKey(WindowHandle owner, int32_t id, int32_t virtualKey) {
  // No modifier keys: the bare key is taken system-wide. It fails if the key is already registered
  // elsewhere, and presses reach FormProc as WM_HOTKEY with this id.
  return ::RegisterHotKey(ToHwnd(owner), id, 0, static_cast<UINT>(virtualKey)) != FALSE;
}

bool Win32Windows::UnregisterHotKey(WindowHandle owner, int32_t id) {
  return ::UnregisterHotKey(ToHwnd(owner), id) != FALSE;
}

void Win32Windows::ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                                  MessageBoxIcon icon) {
  UINT flags = MB_OK;
  if (icon == MessageBoxIcon::Error) flags |= MB_ICONERROR;
  if (icon == MessageBoxIcon::Information) flags |= MB_ICONINFORMATION;
  // Returns only when the box is closed. Its own message loop keeps dispatching, so timer and
  // socket messages still reach SinkProc meanwhile.
  MessageBoxW(ToHwnd(owner), Widen(text).c_str(), Widen(caption).c_str(), flags);
}

// Uses a named mutex as the mark of a running instance. The first call creates and keeps it, so
// another call with the same name answers true, even in this process.
bool Win32Windows::PreviousInstanceRunning(const std::string& name) {
  const std::wstring mutexName = Widen(name) + L".SingleInstance";
  HANDLE h = CreateMutexW(nullptr, FALSE, mutexName.c_str());
  // CreateMutexW also succeeds for an existing mutex and only the last error tells the cases
  // apart, so it is read before another call can change it.
  const DWORD error = GetLastError();
  if (h == nullptr) return false;
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return true;
  }
  instanceMutexes_.push_back(h);  // held until the process ends
  return false;
}

void Win32Windows::SetTaskListVisible(bool visible) {
  shared_.taskListVisible = visible;
  // Windows owned by a hidden window have no task-bar button and no task-switcher entry.
  if (!visible && shared_.owner == nullptr) {
    // Made once, never shown and reused later; Win32Platform's destructor destroys it. Its user
    // data stays null, so SinkProc gives it the default handling.
    shared_.owner = CreateWindowExW(0, kSinkClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    shared_.instance, nullptr);
  }
  for (HWND form : shared_.forms) {
    // Despite its name this index sets the owner when the window is a top-level one.
    SetWindowLongPtrW(form, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(visible ? nullptr : shared_.owner));
  }
}

// Only requests the end: the calling code runs on, and the loop stops when it meets WM_QUIT, which
// carries the exit code.
void Win32Windows::Quit(int32_t exitCode) { PostQuitMessage(exitCode); }

}  // namespace platform::win32
