// e2e-probe: our capture and drawing code with the real Windows adapters, run against the
// stand-in game in end-to-end scenarios. Each command prints what it saw and ends with one
// "RESULT PASS ..." or "RESULT FAIL ..." line (exit code 0 or 1; 2 for a bad command line).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <mmsystem.h>  // after <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "core/table_model.h"
#include "main/aim/aim_keys.h"
#include "main/aim/overlay_drawing.h"
#include "main/capture/game_window.h"
#include "picture_files/image_file.h"
#include "platform/win32/win32_platform.h"
#include "recognition/ball_recognition.h"
#include "settings/program_settings.h"
#include "tools/standin-game/standin_options.h"

namespace {

struct Args {
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  std::string Get(const std::string& key, const std::string& fallback = "") const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
  }
  int32_t Int(const std::string& key, int32_t fallback) const {
    const std::string v = Get(key);
    int32_t out = fallback;
    if (!v.empty()) std::from_chars(v.data(), v.data() + v.size(), out);
    return out;
  }
  core::IntPoint Point(const std::string& key) const {
    const std::string v = Get(key);
    core::IntPoint p;
    const size_t comma = v.find(',');
    if (comma != std::string::npos) {
      std::from_chars(v.data(), v.data() + comma, p.x);
      std::from_chars(v.data() + comma + 1, v.data() + v.size(), p.y);
    }
    return p;
  }
};

int Result(bool pass, const std::string& what) {
  std::printf("RESULT %s %s\n", pass ? "PASS" : "FAIL", what.c_str());
  std::fflush(stdout);
  return pass ? 0 : 1;
}

// The probe's own view of the screen, independent of the adapters under test.
uint32_t ScreenPixel(int32_t x, int32_t y) {
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return static_cast<uint32_t>(c);
}

std::string Hex(uint32_t c) {
  char b[16];
  std::snprintf(b, sizeof(b), "0x%06X", c);
  return b;
}

struct Session {
  platform::win32::Win32Platform win;
  platform::Ports ports = win.ports();
  settings::VanteloSettings settings;
  core::TableLayout layout;
  vantelo::capture::OwnDrawingRecord ownDrawing;
  vantelo::capture::GameWindowCapture capture{ports, settings, ownDrawing};

  bool FindGameAt(core::IntPoint cursor) {
    ports.input.SetCursorPos(cursor.x, cursor.y);
    const std::optional<vantelo::capture::FoundGameWindow> found = capture.FindGameWindow();
    if (found) layout = found->layout;
    return found.has_value();
  }
};

// The stand-in game is found under the cursor, its table copy equals the scene pixel for pixel
// and recognition finds every ball of the scene.
int Copy(const Args& a) {
  std::string error;
  std::ifstream file(a.Get("--scene"), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::vector<artwork::SceneBall> balls = standin::ParseSceneText(text.str(), error);
  if (!file || !error.empty() || balls.empty()) return Result(false, "cannot read the scene: " + error);

  Session s;
  const core::IntPoint origin = a.Point("--origin");
  if (!s.FindGameAt(a.Point("--cursor"))) return Result(false, "no game window under the cursor");
  std::printf("found class=%s origin=%d,%d width=%d\n", s.ports.windows.ClassName(s.capture.GameWindow()).c_str(),
              s.capture.GameWindowLeft(), s.capture.GameWindowTop(), s.layout.LayoutWidth);
  if (s.capture.GameWindowLeft() != origin.x || s.capture.GameWindowTop() != origin.y ||
      s.layout.LayoutWidth != a.Int("--width", 0)) {
    return Result(false, "wrong origin or layout");
  }
  core::Image pic;
  const DWORD t0 = GetTickCount();
  s.capture.CopyTableImage(s.layout, pic);
  std::printf("copy %dx%d in about %lu ms\n", pic.width, pic.height, GetTickCount() - t0);
  if (!a.Get("--out").empty()) picture_files::WriteImageFile(a.Get("--out"), pic);

  const core::Image want = artwork::RenderScene(s.layout, balls);
  int64_t differing = 0;
  std::string first;
  for (int32_t y = 0; y < want.height; ++y) {
    for (int32_t x = 0; x < want.width; ++x) {
      if (pic.At(x, y) != want.At(x, y) && differing++ == 0) {
        first = " first at " + std::to_string(x) + "," + std::to_string(y) + ": " + Hex(pic.At(x, y)) + " not " +
                Hex(want.At(x, y));
      }
    }
  }
  std::printf("pixels differing from the scene: %lld%s\n", static_cast<long long>(differing), first.c_str());

  core::BallTable table;
  core::AimState aim;
  core::ResetTable(table, aim);
  const core::Image reference = artwork::DrawTable(s.layout);
  recognition::ScanTable(recognition::ScanInput{pic, reference, s.layout}, table);
  int found = 0;
  int missing = 0;
  for (const artwork::SceneBall& b : balls) {
    bool ok = false;
    if (b.style == artwork::BallStyle::Cue) {
      ok = table.Cue.OnTable && table.Cue.X == static_cast<float>(b.x) && table.Cue.Y == static_cast<float>(b.y);
    } else {
      for (int i = 0; i <= table.HighestIndex; ++i) {
        const core::BallRecord& r = table.Balls[static_cast<size_t>(i)];
        const bool black = b.style == artwork::BallStyle::Black;
        if (r.X == static_cast<float>(b.x) && r.Y == static_cast<float>(b.y) &&
            (black ? r.Colour == 0 : (r.Colour != 0 && r.Colour != core::kWhite))) {
          ok = true;
        }
      }
    }
    if (ok) {
      ++found;
    } else {
      ++missing;
      std::printf("not recognised: %d,%d %s\n", b.x, b.y, std::string(artwork::BallStyleName(b.style)).c_str());
    }
  }
  const int recorded = (table.Cue.OnTable ? 1 : 0) + table.HighestIndex + 1;
  std::printf("recognised %d of %zu balls; the table holds %d\n", found, balls.size(), recorded);
  return Result(differing == 0 && missing == 0 && recorded == static_cast<int>(balls.size()),
                "copy equals the scene and every ball is recognised");
}

// Lines and circles drawn every 10 ms reach the screen at the right pixels in every frame.
int Draw(const Args& a) {
  Session s;
  if (!s.FindGameAt(a.Point("--cursor"))) return Result(false, "no game window under the cursor");
  const int32_t frames = a.Int("--frames", 300);
  const int32_t left = s.capture.GameWindowLeft(), top = s.capture.GameWindowTop();
  vantelo::aim::OverlayDrawing overlay(s.ports.drawing, s.ownDrawing);
  overlay.BeginOverlayDrawing(s.capture.GameWindow());
  auto timer = s.ports.timers.CreateTimer();
  int32_t frame = 0, framesOk = 0;
  std::vector<DWORD> ticks;
  std::vector<std::tuple<int32_t, int32_t, uint32_t>> lastFrame;
  std::string firstBad;
  timer->SetTickHandler([&] {
    ticks.push_back(timeGetTime());
    const int32_t i = frame++;
    const int32_t lineColour = static_cast<int32_t>(core::Rgb(40 + (i * 37) % 200, 255 - (i * 11) % 200, (i * 53) % 256));
    const int32_t ringColour = static_cast<int32_t>(core::Rgb((i * 29) % 256, 60 + (i * 7) % 190, 255 - (i * 13) % 200));
    const int32_t x1 = 100 + i % 60, y1 = 100, x2 = 500, y2 = 300 + i % 40;
    const int16_t cx = 650, cy = static_cast<int16_t>(150 + i % 30), r = 12;
    overlay.DrawAimLine(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2), lineColour);
    overlay.DrawAimCircle(cx, cy, r, 1, ringColour);
    overlay.FlushOverlayDrawing();
    // What the screen shows now, read by the probe itself.
    struct Check {
      int32_t x, y;
      int32_t colour;
      bool want;
    };
    const Check checks[] = {
        {x1, y1, lineColour, true},
        {(x1 + x2) / 2, (y1 + y2) / 2, lineColour, true},
        {x1, y1 - 4, lineColour, false},
        {cx - r, cy, ringColour, true},
        {cx + r, cy, ringColour, true},
        {cx, cy - r, ringColour, true},
        {cx, cy + r, ringColour, true},
        {cx, cy, ringColour, false},
    };
    bool ok = true;
    for (const Check& c : checks) {
      const uint32_t got = ScreenPixel(left + c.x, top + c.y);
      if ((got == static_cast<uint32_t>(c.colour)) != c.want) {
        ok = false;
        if (firstBad.empty()) {
          firstBad = "frame " + std::to_string(i) + " pixel " + std::to_string(c.x) + "," + std::to_string(c.y) + " is " +
                     Hex(got) + (c.want ? " not " : " and must not be ") + Hex(static_cast<uint32_t>(c.colour));
        }
      }
    }
    if (ok) ++framesOk;
    lastFrame = {{(x1 + x2) / 2, (y1 + y2) / 2, static_cast<uint32_t>(lineColour)},
                 {cx - r, cy, static_cast<uint32_t>(ringColour)}};
    if (frame >= frames) timer->SetEnabled(false);
  });
  timer->SetInterval(10);
  timer->SetEnabled(true);
  s.win.PumpUntil([&] { return frame >= frames; }, frames * 100 + 5000);
  overlay.EndOverlayDrawing();
  double mean = 0;
  DWORD longest = 0;
  for (size_t k = 1; k < ticks.size(); ++k) {
    mean += ticks[k] - ticks[k - 1];
    longest = std::max(longest, ticks[k] - ticks[k - 1]);
  }
  if (ticks.size() > 1) mean /= static_cast<double>(ticks.size() - 1);
  std::printf("frames %d, on screen %d, mean interval %.1f ms, longest %lu ms\n", frame, framesOk, mean, longest);
  // The last frame stays on the screen: the harness checks these pixels in a screenshot taken by
  // another process.
  for (const auto& [x, y, colour] : lastFrame) {
    std::printf("final-pixel %d %d %u %u %u\n", left + x, top + y, core::RedOf(colour), core::GreenOf(colour),
                core::BlueOf(colour));
  }
  if (!firstBad.empty()) std::printf("first miss: %s\n", firstBad.c_str());
  return Result(frame == frames && framesOk == frames, "every frame on screen at the right pixels");
}

// The number of GDI objects the process holds: the system's count where it keeps one; under
// Wine, whose count is not kept, the objects found in its handle table (a 16-bit handle names
// the table entry of the same index).
uint32_t GdiObjects(bool& systemCount) {
  const DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  systemCount = n != 0;
  if (systemCount) return n;
  uint32_t live = 0;
  for (uintptr_t v = 1; v <= 0xFFFF; ++v) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(v)) != 0) ++live;
  }
  return live;
}

// As many GDI objects after thousands of frames and EndOverlayDrawing as before.
int Gdi(const Args& a) {
  Session s;
  if (!s.FindGameAt(a.Point("--cursor"))) return Result(false, "no game window under the cursor");
  const int32_t frames = a.Int("--frames", 10000);
  vantelo::aim::OverlayDrawing overlay(s.ports.drawing, s.ownDrawing);
  auto frameOnce = [&](int32_t i) {
    overlay.DrawAimCircle(200, 200, 10, 1, 0xFFFFFF);
    overlay.DrawAimCircle(static_cast<int16_t>(300 + i % 50), 250, 22, 1, 0x2030C0);
    overlay.DrawAimCircle(90, 60, 5, 11, 0xFF0000);
    overlay.DrawAimLine(100.5f, 120.5f, static_cast<float>(600 - i % 100), 300.25f, 0xFFFFFF);
    overlay.DrawAimLine(200, 200, 700, 90, 0x00FFFF);
    overlay.DrawAimLine(400, 400, 50, 50, 0x40C040);
    overlay.FlushOverlayDrawing();
  };
  // Warm the system's caches of contexts before counting.
  overlay.BeginOverlayDrawing(s.capture.GameWindow());
  frameOnce(0);
  overlay.EndOverlayDrawing();
  bool systemCount = false;
  const uint32_t before = GdiObjects(systemCount);
  const DWORD t0 = GetTickCount();
  overlay.BeginOverlayDrawing(s.capture.GameWindow());
  HPEN leaked = nullptr;
  if (a.flags.count("--leak") != 0) leaked = CreatePen(PS_SOLID, 1, 0);  // the negative control
  for (int32_t i = 0; i < frames; ++i) {
    frameOnce(i);
    if (i % 100 == 0) s.win.PumpFor(0);
  }
  const uint32_t during = GdiObjects(systemCount);
  overlay.EndOverlayDrawing();
  const uint32_t after = GdiObjects(systemCount);
  std::printf("GDI objects (%s): before %u, while drawing %u, after %u; %d frames of 6 primitives in %lu ms\n",
              systemCount ? "system count" : "handle table", before, during, after, frames, GetTickCount() - t0);
  if (leaked != nullptr) {
    // The negative control: the check must see the one pen left undeleted.
    DeleteObject(leaked);
    const bool seen = after != before;
    std::printf("control: %s (count %u, %u before)\n", seen ? "a leaked pen is seen" : "the leaked pen went unseen",
                after, before);
    std::fflush(stdout);
    return seen ? 0 : 1;
  }
  return Result(after == before, "GDI objects the same before and after");
}

// The ten aim hot keys are claimed (the game no longer receives them) and released.
int HotKeys(const Args& a) {
  Session s;
  if (!s.FindGameAt(a.Point("--cursor"))) return Result(false, "no game window under the cursor");
  const std::string logPath = a.Get("--game-log");
  auto keyDownsInLog = [&] {
    std::ifstream log(logPath);
    std::multiset<int32_t> downs;
    std::string line;
    while (std::getline(log, line)) {
      if (line.rfind("key keydown ", 0) == 0) downs.insert(std::stoi(line.substr(12)));
    }
    return downs;
  };
  std::map<int32_t, int32_t> hotKeyIds;
  const platform::WindowHandle form = s.ports.windows.CreateForm(platform::FormOptions{}, [&](const platform::WindowEvent& e) {
    if (e.kind == platform::WindowEventKind::HotKey) ++hotKeyIds[e.id];
  });
  const auto keys = vantelo::aim::AimKeys(s.settings);
  HWND game = reinterpret_cast<HWND>(static_cast<uintptr_t>(s.capture.GameWindow().value));
  SetForegroundWindow(game);
  s.win.PumpFor(100);
  auto tap = [&](int32_t virtualKey) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = static_cast<WORD>(virtualKey);
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
    s.win.PumpFor(30);
  };
  auto press = [&] {
    for (const vantelo::aim::AimKey& k : keys) tap(k.virtualKey);
  };
  // The game handles its input in order: once a key that nobody claims is in its log, every key
  // pressed before it that reached the game is there too, however long a busy machine took.
  constexpr int32_t kSentinelKey = 'M';
  auto sentinelLogged = [&](size_t already) {
    tap(kSentinelKey);
    s.win.PumpUntil([&] { return keyDownsInLog().count(kSentinelKey) > already; }, 30000);
    return keyDownsInLog().count(kSentinelKey) > already;
  };
  const std::multiset<int32_t> before = keyDownsInLog();
  vantelo::aim::RegisterAimKeys(s.ports.windows, form, s.settings);
  press();
  s.win.PumpUntil([&] { return hotKeyIds.size() == keys.size(); }, 30000);
  const bool sentinelSeen = sentinelLogged(before.count(kSentinelKey));
  const std::multiset<int32_t> whileClaimed = keyDownsInLog();
  int reachedGame = 0;
  for (const vantelo::aim::AimKey& k : keys) reachedGame += static_cast<int>(whileClaimed.count(k.virtualKey) - before.count(k.virtualKey));
  std::printf("claimed: %zu of %zu hot-key ids notified, %d of the keys reached the game%s\n", hotKeyIds.size(),
              keys.size(), reachedGame, sentinelSeen ? "" : " (the unclaimed key never reached it either)");

  vantelo::aim::UnregisterAimKeys(s.ports.windows, form);
  press();
  int released = 0;
  s.win.PumpUntil([&] {
    const std::multiset<int32_t> now = keyDownsInLog();
    released = 0;
    for (const vantelo::aim::AimKey& k : keys) released += now.count(k.virtualKey) > whileClaimed.count(k.virtualKey) ? 1 : 0;
    return released == static_cast<int>(keys.size());
  }, 30000);
  std::printf("released: %d of %zu keys reached the game again\n", released, keys.size());
  s.ports.windows.DestroyWindow(form);
  return Result(hotKeyIds.size() == keys.size() && sentinelSeen && reachedGame == 0 &&
                    released == static_cast<int>(keys.size()),
                "the aim's keys claimed from the game and given back");
}

// Closes the game window under the cursor.
int Close(const Args& a) {
  Session s;
  if (!s.FindGameAt(a.Point("--cursor")) && !s.capture.GameWindow()) return Result(false, "no game window under the cursor");
  PostMessageW(reinterpret_cast<HWND>(static_cast<uintptr_t>(s.capture.GameWindow().value)), WM_CLOSE, 0, 0);
  return Result(true, "asked the game to close");
}

// Shows a standard tooltip holding --text at --at for --hold-ms: the reference against which a
// scenario compares the tooltip of the tray icon, drawn by the same system control and font.
int Tooltip(const Args& a) {
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_TAB_CLASSES};
  InitCommonControlsEx(&init);
  HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
  if (tip == nullptr) return Result(false, "no tooltip control");
  const std::string text = a.Get("--text");
  std::wstring wide(text.begin(), text.end());  // ASCII
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = owner;
  ti.lpszText = wide.data();
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  const core::IntPoint at = a.Point("--at");
  SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  RECT r{};
  GetWindowRect(tip, &r);
  std::printf("tooltip %ld,%ld %ldx%ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  std::fflush(stdout);
  const DWORD end = GetTickCount() + static_cast<DWORD>(a.Int("--hold-ms", 3000));
  MSG msg;
  while (GetTickCount() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(10);
  }
  DestroyWindow(tip);
  DestroyWindow(owner);
  return Result(true, "tooltip shown");
}


double NowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void TapKey(int32_t virtualKey) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = static_cast<WORD>(virtualKey);
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

// The floor of a capture: one bare bit-block copy of the game window's table area into a DIB
// section, the smallest work a capture can do. Milliseconds of each of `repeat` copies.
std::vector<double> BitBlockFloor(Session& s, int32_t repeat) {
  HWND game = reinterpret_cast<HWND>(static_cast<uintptr_t>(s.capture.GameWindow().value));
  const int32_t w = s.layout.LayoutWidth, h = s.layout.LayoutHeight;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(mem, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  std::vector<double> ms;
  for (int32_t i = 0; i < repeat; ++i) {
    const double t0 = NowMs();
    HDC dc = GetDC(game);
    BitBlt(mem, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    ReleaseDC(game, dc);
    GdiFlush();
    ms.push_back(NowMs() - t0);
  }
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  return ms;
}

// Trigger to the first frame on the screen: with the cursor over the game, taps --key (as the
// player would) and watches the screen until --pixel shows --colour (a pixel of the first frame
// that the plain table does not have); before each trigger Escape ends the previous aim and the
// game's own repaint clears the pixel. Beside it, in the same run, the bit-block copy floor.
int FirstFrame(const Args& a) {
  Session s;
  const core::IntPoint cursor = a.Point("--cursor");
  if (!s.FindGameAt(cursor)) return Result(false, "no game window under the cursor");
  const int32_t repeat = a.Int("--repeat", 5);
  const core::IntPoint pixel = a.Point("--pixel");
  const uint32_t colour = static_cast<uint32_t>(a.Int("--colour", 0xFFFFFF));
  const int32_t key = a.Int("--key", VK_F1);
  const double timeout = a.Int("--timeout-ms", 10000);
  const std::vector<double> floor = BitBlockFloor(s, 10);
  std::vector<double> frames;
  int32_t missed = 0;
  for (int32_t i = 0; i < repeat; ++i) {
    TapKey(VK_ESCAPE);
    const double cleared = NowMs();
    while (ScreenPixel(pixel.x, pixel.y) == colour && NowMs() - cleared < 5000) Sleep(5);
    Sleep(150);  // the Escape has been polled
    SetCursorPos(cursor.x, cursor.y);
    Sleep(20);
    const double t0 = NowMs();
    TapKey(key);
    bool seen = false;
    while (NowMs() - t0 < timeout) {
      if (ScreenPixel(pixel.x, pixel.y) == colour) {
        seen = true;
        break;
      }
    }
    if (seen) {
      frames.push_back(NowMs() - t0);
    } else {
      ++missed;
    }
  }
  TapKey(VK_ESCAPE);
  std::string list;
  for (double f : frames) list += " " + std::to_string(static_cast<int>(f + 0.5));
  std::printf("layout %d: bit-block floor %dx%d min %.1f ms median %.1f ms; trigger to first frame min %.0f ms "
              "median %.0f ms (each:%s; the trigger key is polled every 100 ms)\n",
              s.layout.LayoutWidth, s.layout.LayoutWidth, s.layout.LayoutHeight,
              *std::min_element(floor.begin(), floor.end()), Median(floor),
              frames.empty() ? 0.0 : *std::min_element(frames.begin(), frames.end()), Median(frames), list.c_str());
  return Result(missed == 0, "every trigger drew a first frame (" + std::to_string(missed) + " missed)");
}

// Moves the cursor one pixel every millisecond, to and fro along a row, for --ms milliseconds:
// every 10 ms tick of an aim then finds it somewhere new.
int Sweep(const Args& a) {
  const core::IntPoint from = a.Point("--from");
  const int32_t span = a.Int("--span", 200);
  const double end = NowMs() + a.Int("--ms", 10000);
  int64_t moves = 0;
  timeBeginPeriod(1);
  while (NowMs() < end) {
    const int32_t k = static_cast<int32_t>(moves % (2 * span));
    SetCursorPos(from.x + (k < span ? k : 2 * span - k), from.y);
    ++moves;
    Sleep(1);
  }
  timeEndPeriod(1);
  std::printf("moves %lld\n", static_cast<long long>(moves));
  return Result(true, "swept");
}

// The GDI objects of another process, read from its GDI handle table (the table the process
// environment block points to: Windows kept one per session, Wine keeps one per process). The
// entry layout is not documented, so it is learnt from this process's own table: the entry size
// and the offset of the type byte for which the live entries are exactly those GetObjectType
// knows. Empty when no layout fits or the table cannot be read.
std::optional<uint32_t> GdiObjectsOf(DWORD pid, std::string& how) {
  using QueryFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<QueryFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  struct BasicInformation {
    LONG exitStatus;
    void* peb;
    ULONG_PTR affinity, priority, pid, parent;
  };
  constexpr size_t kTableOffsetInPeb = 0xF8;  // GdiSharedHandleTable, 64-bit
  constexpr size_t kEntries = 0x10000;
  auto tableOf = [&](HANDLE process, std::vector<uint8_t>& table, size_t bytes) {
    BasicInformation info{};
    if (query == nullptr || query(process, 0, &info, sizeof(info), nullptr) != 0) return false;
    void* base = nullptr;
    SIZE_T got = 0;
    if (!ReadProcessMemory(process, static_cast<uint8_t*>(info.peb) + kTableOffsetInPeb, &base, sizeof(base), &got) ||
        base == nullptr) {
      return false;
    }
    table.assign(bytes, 0);
    // Read in pages: the end of the table may not be mapped.
    for (size_t at = 0; at < bytes; at += 4096) {
      ReadProcessMemory(process, static_cast<uint8_t*>(base) + at, table.data() + at, std::min<size_t>(4096, bytes - at),
                        &got);
    }
    return true;
  };
  std::vector<uint8_t> own;
  if (!tableOf(GetCurrentProcess(), own, kEntries * 32)) {
    how = "no handle table";
    return std::nullopt;
  }
  std::vector<bool> live(kEntries, false);
  for (uintptr_t v = 1; v < kEntries; ++v) live[v] = GetObjectType(reinterpret_cast<HGDIOBJ>(v)) != 0;
  size_t stride = 0, offset = 0;
  // The best fit, allowing the odd entry GetObjectType does not report (a few internal objects).
  size_t fewest = kEntries;
  for (size_t sz : {16u, 24u, 32u}) {
    for (size_t off = 0; off < sz; ++off) {
      size_t bad = 0;
      for (size_t v = 1; v < kEntries && bad < fewest; ++v) bad += ((own[v * sz + off] != 0) != live[v]) ? 1 : 0;
      if (bad < fewest) fewest = bad, stride = sz, offset = off;
    }
  }
  if (fewest > 4) stride = 0;
  if (stride == 0) {
    how = "no entry layout fits this process's own table";
    return std::nullopt;
  }
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (process == nullptr) {
    how = "cannot open the process";
    return std::nullopt;
  }
  std::vector<uint8_t> theirs;
  const bool read = tableOf(process, theirs, kEntries * stride);
  CloseHandle(process);
  if (!read) {
    how = "cannot read its table";
    return std::nullopt;
  }
  uint32_t count = 0;
  std::map<int, int> kinds;
  for (size_t v = 1; v < kEntries; ++v) {
    const uint8_t type = theirs[v * stride + offset];
    if (type != 0) ++count, ++kinds[type];
  }
  how += "by type:";
  for (const auto& [type, n] : kinds) how += " " + std::to_string(type) + "x" + std::to_string(n);
  how += "; ";
  how += "handle table, entries of " + std::to_string(stride) + " bytes, type at " + std::to_string(offset) + ", " +
        std::to_string(fewest) + " of this process's own entries unexplained";
  return count;
}

DWORD ProcessNamed(const std::string& name) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 e{};
  e.dwSize = sizeof(e);
  DWORD pid = 0;
  for (BOOL more = Process32First(snap, &e); more; more = Process32Next(snap, &e)) {
    if (_stricmp(e.szExeFile, name.c_str()) == 0) pid = e.th32ProcessID;
  }
  CloseHandle(snap);
  return pid;
}

// The GDI objects of the process named --process (an executable's file name), and its memory.
int GdiCount(const Args& a) {
  const DWORD pid = ProcessNamed(a.Get("--process"));
  if (pid == 0) return Result(false, "no process " + a.Get("--process"));
  std::string how;
  const std::optional<uint32_t> n = GdiObjectsOf(pid, how);
  if (n) std::printf("gdi %u\n", *n);
  return Result(n.has_value(), how);
}

// The picture of the table that the stand-in game shows for --scene (and --width, --table): what
// every capture of it must equal. Written to --out.
int Frame(const Args& a) {
  std::vector<std::string> options{"--width", a.Get("--width", "800")};
  for (const char* key : {"--scene", "--table"}) {
    if (!a.Get(key).empty()) options.insert(options.end(), {key, a.Get(key)});
  }
  const standin::ParseResult parsed = standin::ParseStandinOptions(options);
  if (!parsed.error.empty()) return Result(false, parsed.error);
  const std::string error = picture_files::WriteImageFile(a.Get("--out"), standin::TablePicture(parsed.options));
  return Result(error.empty(), error.empty() ? "the frame is written" : error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: e2e-probe copy|draw|gdi|hotkeys|close|tooltip|first-frame|sweep|gdi-count|frame [--option value]...\n");
    return 2;
  }
  Args a;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--leak") {
      a.flags.insert(arg);
    } else if (i + 1 < argc) {
      a.values[arg] = argv[++i];
    }
  }
  const std::string command = argv[1];
  if (command == "copy") return Copy(a);
  if (command == "draw") return Draw(a);
  if (command == "gdi") return Gdi(a);
  if (command == "hotkeys") return HotKeys(a);
  if (command == "close") return Close(a);
  if (command == "tooltip") return Tooltip(a);
  if (command == "first-frame") return FirstFrame(a);
  if (command == "sweep") return Sweep(a);
  if (command == "gdi-count") return GdiCount(a);
  if (command == "frame") return Frame(a);
  std::fprintf(stderr, "e2e-probe: unknown command %s\n", command.c_str());
  return 2;
}
