// The stand-in game: a window that looks and behaves, for our purposes, like the game client's
// table window. It draws the table of its layout with the balls of a scene, repaints on request
// (and by option on a timer, or slowly), logs the mouse clicks and key messages it receives, and
// by option stops answering for a while on a middle click.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "artwork/scene.h"
#include "core/table_model.h"
#include "tools/standin-game/standin_options.h"

namespace {

// Timer ids come back as wParam of WM_TIMER, where GameProc tells the two apart by them, so they
// must stay distinct.
constexpr UINT_PTR kRepaintTimer = 1;
constexpr UINT_PTR kQuitTimer = 2;
constexpr uint32_t kPanelColour = 0x00202428;  // below the table, 0x00BBGGRR

// State shared by main, Log, BuildPicture and the window procedure. The options and the log are
// set before the window exists; the picture and its size follow once the client area can be
// measured.
struct Game {
  standin::StandinOptions options;
  std::FILE* log = stdout;
  HDC memDc = nullptr;
  int32_t width = 0, height = 0;
};

// The window procedure has a fixed signature, so it finds the state through this pointer. It
// refers to a local of main, which outlives the message loop.
Game* g = nullptr;

// Lets the compiler check the arguments against the format, which is parameter 1, with the values
// starting at parameter 2.
void Log(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(g->log, format, args);
  va_end(args);
  std::fputc('\n', g->log);
  // Flushed line by line so that a process following the log sees an entry at once, even when the
  // window thread goes to sleep right after writing it.
  std::fflush(g->log);
}

// The client area's picture: the scene on the table at the top left, a plain panel elsewhere.
void BuildPicture(HWND hwnd) {
  // A client rectangle starts at 0,0, so right and bottom are the width and height.
  RECT rc;
  GetClientRect(hwnd, &rc);
  g->width = rc.right;
  g->height = rc.bottom;
  const core::Image scene = standin::TablePicture(g->options);

  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // A bitmap cannot have a zero side, so an empty client area still gets one pixel.
  bmi.bmiHeader.biWidth = std::max<LONG>(g->width, 1);
  // A negative height makes the rows run from the top down, which lets row y of the scene go to
  // row y of the section.
  bmi.bmiHeader.biHeight = -std::max<LONG>(g->height, 1);
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  g->memDc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HBITMAP dib = CreateDIBSection(g->memDc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(g->memDc, dib);
  auto* p = static_cast<uint32_t*>(bits);
  for (int32_t y = 0; y < g->height; ++y) {
    for (int32_t x = 0; x < g->width; ++x) {
      // Red and blue change places and green stays: the panel's 0x00202428 is stored as
      // 0x00282420. Pixels take 32 bits, so rows have no padding and y * width + x is the right
      // index.
      const uint32_t c = scene.Contains(x, y) ? scene.At(x, y) : kPanelColour;
      // The section holds blue in the low byte.
      p[static_cast<size_t>(y) * static_cast<size_t>(g->width) + static_cast<size_t>(x)] =
          ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
  }
  GdiFlush();
}

LRESULT CALLBACK GameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The cast through short keeps the sign, as client coordinates can be negative: a low word of
  // 0xFFFF gives -1 and not 65535. Only the mouse cases use x and y.
  const int x = static_cast<short>(LOWORD(lParam));
  const int y = static_cast<short>(HIWORD(lParam));
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
      HDC dc = BeginPaint(hwnd, &ps);
      // A slow game is slow at painting; with nothing to paint it answers at once.
      if (g->options.paintDelayMs > 0 && !IsRectEmpty(&ps.rcPaint)) Sleep(static_cast<DWORD>(g->options.paintDelayMs));
      BitBlt(dc, 0, 0, g->width, g->height, g->memDc, 0, 0, SRCCOPY);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // A nonzero answer says the background is done. The picture covers the whole client area, so
    // erasing first would only add flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wParam == kRepaintTimer) {
        // UpdateWindow sends WM_PAINT straight to this procedure, so the repaint, with its delay
        // if one is set, happens inside the timer message and does not wait for the queue to
        // empty.
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
      } else if (wParam == kQuitTimer) {
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_LBUTTONDOWN: Log("mouse lbuttondown %d,%d", x, y); return 0;
    case WM_LBUTTONUP: Log("mouse lbuttonup %d,%d", x, y); return 0;
    case WM_RBUTTONDOWN: Log("mouse rbuttondown %d,%d", x, y); return 0;
    case WM_RBUTTONUP: Log("mouse rbuttonup %d,%d", x, y); return 0;
    case WM_MBUTTONDOWN:
      Log("mouse mbuttondown %d,%d", x, y);
      if (g->options.stallMs > 0) {
        Log("stall %d ms", g->options.stallMs);
        // Sleeping on the thread that owns the window stops it from handling messages. Clicks and
        // keys posted meanwhile stay queued and are logged after "stall over".
        Sleep(static_cast<DWORD>(g->options.stallMs));
        Log("stall over");
      }
      return 0;
    case WM_LBUTTONDBLCLK: Log("mouse lbuttondblclk %d,%d", x, y); return 0;
    case WM_KEYDOWN: Log("key keydown %u", static_cast<unsigned>(wParam)); return 0;
    case WM_KEYUP: Log("key keyup %u", static_cast<unsigned>(wParam)); return 0;
    // The system key cases break and do not return, so DefWindowProcW still gets them and Alt+F4
    // and the like keep working.
    case WM_SYSKEYDOWN: Log("key syskeydown %u", static_cast<unsigned>(wParam)); break;
    case WM_SYSKEYUP: Log("key syskeyup %u", static_cast<unsigned>(wParam)); break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The first conversion call only measures, the second fills. The length is passed explicitly, so
// no terminator is counted in, and an empty string gives an empty result.
std::wstring Widen(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

}  // namespace

// Returns 2 for bad options or a log that cannot be opened, 1 when Windows refuses the class or
// the window, and 0 once the message loop has ended.
int main(int argc, char** argv) {
  const standin::ParseResult parsed = standin::ParseStandinOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "standin-game: %s\n", parsed.error.c_str());
    return 2;
  }
  Game game;
  game.options = parsed.options;
  // Must be set before CreateWindowExW, which already sends messages to GameProc.
  g = &game;
  if (!game.options.logPath.empty()) {
    game.log = std::fopen(game.options.logPath.c_str(), "w");
    if (game.log == nullptr) {
      std::fprintf(stderr, "standin-game: cannot write the log %s\n", game.options.logPath.c_str());
      return 2;
    }
  }

  HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring className = Widen(game.options.className);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // With this style the second press of a double click arrives as WM_LBUTTONDBLCLK in place of a
  // second WM_LBUTTONDOWN, so it has its own log line.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = GameProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = className.c_str();
  if (RegisterClassExW(&wc) == 0) {
    std::fprintf(stderr, "standin-game: cannot register the window class\n");
    return 1;
  }
  // The width and height given below are the outer size. A popup has no frame, so 800 x 600 is
  // also its client area; a framed window's client area is smaller.
  const DWORD style = game.options.framed ? (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) : WS_POPUP;
  HWND hwnd = CreateWindowExW(0, className.c_str(), Widen(game.options.title).c_str(), style, game.options.x,
                              game.options.y, game.options.width, game.options.height, nullptr, nullptr, instance,
                              nullptr);
  if (hwnd == nullptr) {
    std::fprintf(stderr, "standin-game: cannot create the window\n");
    return 1;
  }
  // Needs the window for its client size, and has to come before UpdateWindow, whose WM_PAINT
  // copies from the memory DC made here.
  BuildPicture(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
  if (game.options.repaintMs > 0) SetTimer(hwnd, kRepaintTimer, static_cast<UINT>(game.options.repaintMs), nullptr);
  if (game.options.quitAfterMs > 0) SetTimer(hwnd, kQuitTimer, static_cast<UINT>(game.options.quitAfterMs), nullptr);
  RECT outer;
  GetWindowRect(hwnd, &outer);
  // Logged after the window has been shown and painted, so whoever waits for this line can start
  // sending input.
  Log("ready class=%s outer=%ld,%ld,%ld,%ld client=%dx%d balls=%zu", game.options.className.c_str(), outer.left,
      outer.top, outer.right, outer.bottom, game.width, game.height, game.options.balls.size());

  MSG msg;
  // GetMessageW returns 0 for WM_QUIT and -1 on failure; comparing with 0 ends the loop on both.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Log("exit");
  if (game.log != stdout) std::fclose(game.log);
  return 0;
}
