// e2e-link-window: Vantelo's link settings window and its socket with the real Windows adapters.
// It reads and writes Vantelo.ini next to itself, so the script runs a copy in a folder of its
// own with the file prepared there. Every check prints one line; the last line is
// "RESULT PASS" or "RESULT FAIL ..." (exit code 0 or 1; 2 for a bad command line).
// Usage: e2e-link-window --remote-port P --local-port L --save-port S --shot FILE.bmp
// Only 127.0.0.1 is ever sent to.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/image.h"
#include "linkmsg/link_key.h"
#include "main/link/vantelo_link.h"
#include "main/state/program_state.h"
#include "picture_files/image_file.h"
#include "platform/win32/win32_hmac.h"
#include "platform/win32/win32_ini_service.h"
#include "platform/win32/win32_platform.h"

namespace {

// Check adds to this, and main turns it into the last line and the exit code: zero means PASS and
// 0, anything else FAIL and 1.
int failures = 0;

// A failed check is counted and the run goes on, so one run reports every failure it meets. Each
// line is flushed at once, so it is already out if a later step hangs or crashes.
void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

// The value is first brought to pointer width, because an integer of another size should not be
// cast straight to a handle.
HWND Hwnd(platform::WindowHandle h) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(h.value)); }

// Holds at most 255 characters, and a longer text is cut. The call gives 0 both for an empty text
// and for a failure, so the two look the same here: an empty string.
std::wstring WindowText(HWND w) {
  wchar_t buffer[256] = {};
  const int n = GetWindowTextW(w, buffer, 256);
  return std::wstring(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

// Converts in two passes: the first call only measures, the second writes. The length is passed
// explicitly, so no terminator is counted. Two Chinese characters such as those of the port label
// give n = 6, three bytes each. Empty text returns early because the system call rejects a length
// of 0.
std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring ClassOf(HWND w) {
  wchar_t buffer[64] = {};
  GetClassNameW(w, buffer, 64);
  return buffer;
}

std::vector<HWND> Children(HWND form) {
  // EnumChildWindows visits the children in their z-order, which is the tab order of a dialog.
  std::vector<HWND> out;
  // A lambda that captures nothing can serve as the system's callback, so the vector travels
  // through the LPARAM. Returning TRUE keeps the enumeration going; FALSE would end it at the
  // first child.
  EnumChildWindows(
      form,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

// Press and release go in one SendInput call, so no other input can come between them. The key
// goes to whatever window has the keyboard focus, so the form must be in the foreground first.
void Key(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

// Takes screen coordinates, not client ones. The click goes to the topmost window at that point
// and has no effect on our own form until messages are pumped.
void ClickAt(int32_t x, int32_t y) {
  SetCursorPos(x, y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

// Reads the file through the system's own profile call, apart from the ini service under test. A
// missing file, section or key gives an empty string, so the callers can poll it while a save is
// still under way.
std::string IniValue(const std::wstring& file, const wchar_t* key) {
  wchar_t buffer[256] = {};
  GetPrivateProfileStringW(L"DOVREL", key, L"", buffer, 256, file.c_str());
  return Utf8(buffer);
}

// The screen as the user sees it, read by the probe itself.
core::Image Screen() {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  core::Image out(w, h, 0);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  // A negative height makes the rows run from the top down, the order in which the image is filled
  // below. With a positive one the picture would be upside down.
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  // GDI may batch its work, so the copy must be completed before the bits are read directly from
  // memory.
  GdiFlush();
  const auto* px = static_cast<const uint32_t*>(bits);
  // Rows of 32-bit pixels need no padding, so a single index can run through the whole picture.
  for (int i = 0; i < w * h; ++i) {
    const uint32_t c = px[i];  // 0x00RRGGBB
    // Red and blue change places for the image's colour order: 0x112233 becomes 0x332211.
    out.pixels[static_cast<size_t>(i)] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
  // first.
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return out;
}

struct Captures final : vantelo::state::CaptureRequests {
  void CaptureFromLink() override { ++calls; }
  int calls = 0;
};

// The aim's side of "[BSP]": the points the link hands on (the aim form decides the cursor).
struct Aim final : vantelo::state::RemoteAim {
  void AimPointFromLink(core::IntPoint point) override { points.push_back(point); }
  std::vector<core::IntPoint> points;
};

}  // namespace

// The stages share one link, one Dovrel socket and one growing list of aim points, so their order
// matters: the port saved early is the one Dovrel binds later, and the checks expect one, then
// two, then three points.
int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  auto port = [&](const char* key) {
    // An option that is absent or does not start with a number leaves v at 0, which the test below
    // treats as a bad command line.
    int32_t v = 0;
    const std::string& s = args[key];
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
  };
  const int32_t remotePort = port("--remote-port"), localPort = port("--local-port"), savePort = port("--save-port");
  if (remotePort == 0 || localPort == 0 || savePort == 0 || args["--shot"].empty()) {
    std::printf("RESULT FAIL bad command line\n");
    return 2;
  }
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring iniFile = exe;
  // The + 1 keeps the backslash: C:\run\a.exe gives C:\run\Vantelo.ini.
  iniFile = iniFile.substr(0, iniFile.find_last_of(L'\\') + 1) + L"Vantelo.ini";

  platform::win32::Win32Platform win;
  platform::Ports ports = win.ports();
  platform::win32::Win32IniService ini;
  platform::win32::Win32Hmac hmac;
  vantelo::state::ProgramState state(ports);
  vantelo::link::VanteloLink link(ports, ini, hmac, state);
  Captures captures;
  Aim aim;
  link.ConnectCapture(captures);
  link.ConnectAim(aim);

  link.Load();
  link.Show();
  win.PumpFor(300);
  const vantelo::link::FrmLinkSettings& form = link.SettingsWindow();
  // This handle belongs to the present window only, while form is asked again after the window has
  // been closed and reopened.
  const HWND formHwnd = Hwnd(form.Window());
  Check(IsWindowVisible(formHwnd) != FALSE, "the window is shown");
  Check(WindowText(formHwnd) == L"连接设置", "window caption: " + Utf8(WindowText(formHwnd)));

  // The seven controls as the system holds them: class, text and size, left to right.
  struct Want {
    const wchar_t* cls;
    std::wstring text;
    int w, h;
  };
  // The port text comes from the command line, so the prepared file must hold the same number, and
  // it must hold no key, since that box is expected empty.
  const std::vector<Want> want = {{L"Static", L"DovrelIP", 81, 25},
                                  {L"Edit", L"127.0.0.1", 81, 18},
                                  {L"Static", L"端口", 41, 25},
                                  {L"Edit", std::to_wstring(remotePort), 41, 18},
                                  {L"Static", L"密钥", 41, 25},
                                  {L"Edit", L"", 81, 18},
                                  {L"Button", L"保存", 49, 25}};
  const std::vector<HWND> children = Children(formHwnd);
  Check(children.size() == want.size(), "seven controls");
  // Far enough left for the first control to pass, even on a monitor with negative coordinates.
  LONG previousRight = -100000;
  for (size_t i = 0; i < want.size() && i < children.size(); ++i) {
    RECT r;
    GetWindowRect(children[i], &r);
    const std::wstring text = WindowText(children[i]);
    // Class names are compared without regard to case, as the system treats them. Controls may
    // touch but not overlap: one at x 100 with width 81 ends at 181, so the next must start at 181
    // or beyond.
    Check(_wcsicmp(ClassOf(children[i]).c_str(), want[i].cls) == 0 && text == want[i].text &&
              r.right - r.left == want[i].w && r.bottom - r.top == want[i].h && r.left >= previousRight,
          "control " + std::to_string(i) + ": " + Utf8(ClassOf(children[i])) + " \"" + Utf8(text) + "\" " +
              std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + " at x " +
              std::to_string(r.left));
    previousRight = r.right;
  }
  const HWND ipBox = Hwnd(form.TxtDovrelIP()), portBox = Hwnd(form.TxtDovrelPort()), keyBox = Hwnd(form.TxtLinkKey()),
             saveButton = Hwnd(form.CmdSaveIP());
  Check((GetWindowLongW(keyBox, GWL_STYLE) & ES_PASSWORD) != 0 && SendMessageW(keyBox, EM_GETPASSWORDCHAR, 0, 0) != 0,
        "the key's box is a password box: it shows no character of the key");
  Check(link.WSVantelo().Bound() && link.WSVantelo().LocalPort() == localPort,
        "bound to LocalPort " + std::to_string(link.WSVantelo().LocalPort()));

  // Tab moves through the two boxes and the button, and round again.
  SetForegroundWindow(formHwnd);
  SetFocus(ipBox);
  win.PumpFor(100);
  Check(GetFocus() == ipBox, "focus starts in the address box");
  // Four steps from the address box: the last one returns to it, which proves the round trip. The
  // labels and their text are not stops.
  const HWND order[] = {portBox, keyBox, saveButton, ipBox};
  const char* names[] = {"port box", "key box", "Save button", "address box"};
  for (int i = 0; i < 4; ++i) {
    Key(VK_TAB);
    // The wait may run out, so the condition is tested again below; a timeout then shows as a
    // failed check.
    win.PumpUntil([&] { return GetFocus() == order[i]; }, 1000);
    Check(GetFocus() == order[i], std::string("Tab moves to the ") + names[i]);
  }

  // A new port typed and saved with a real click on the button.
  SetWindowTextW(portBox, std::to_wstring(savePort).c_str());
  RECT b;
  GetWindowRect(saveButton, &b);
  ClickAt((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  const std::string saved = std::to_string(savePort);
  win.PumpUntil([&] { return IniValue(iniFile, L"RemotePort") == saved; }, 3000);
  Check(IniValue(iniFile, L"RemotePort") == saved, "Vantelo.ini RemotePort=" + IniValue(iniFile, L"RemotePort"));
  Check(IniValue(iniFile, L"RemoteIP") == "127.0.0.1", "Vantelo.ini RemoteIP=" + IniValue(iniFile, L"RemoteIP"));
  Check(link.WSVantelo().RemotePort() == savePort, "the socket sends to the saved port");

  // Dovrel's side: a socket on the saved port of this machine.
  auto dovrel = ports.udp.CreateUdpSocket();
  std::vector<std::string> got;
  dovrel->SetArrivalHandler([&](const platform::Datagram& d) { got.push_back(d.text); });
  // The handler is already set when the socket is bound, so no early datagram is lost.
  dovrel->SetLocalPort(savePort);
  Check(dovrel->Bind(), "Dovrel's socket bound");
  state.RemoteMode = true;
  state.layout = core::Layout800(15.0);
  state.table.Cue.OnTable = true;
  state.table.Cue.X = 300;
  state.table.Cue.Y = 280;
  // -1 means no ball besides the cue ball, which is why the list expected below is [VLN][-1]
  // followed by the cue ball's position alone.
  state.table.HighestIndex = -1;
  link.SendBallList();
  win.PumpUntil([&] { return got.size() >= 2; }, 3000);
  const std::string ipp = "[IPP][127.0.0.1:" + std::to_string(localPort) + "]";
  Check(got.size() >= 2 && got[0] == ipp && got[1] == "[VLN][-1][300,280]",
        "Dovrel got " + (got.empty() ? std::string("nothing") : got[0] + (got.size() > 1 ? " " + got[1] : "")));

  // Replies leave from the saved port and go to the link's own local port, the reverse of the path
  // just tested.
  dovrel->SetRemoteHost("127.0.0.1");
  dovrel->SetRemotePort(localPort);
  dovrel->SendText("[BSP][300,200]");
  dovrel->SendText("[VTL]");
  win.PumpUntil([&] { return captures.calls > 0 && !aim.points.empty(); }, 3000);
  Check(aim.points.size() == 1 && aim.points[0].x == 300 && aim.points[0].y == 200, "[BSP][300,200] reached the aim");
  Check(captures.calls == 1, "[VTL] asked for one capture");

  // A link key typed and saved: stored, and from now on every datagram is sealed with it and only
  // sealed ones count; the system's own HMAC (CNG) seals and checks.
  const std::string key = "correct horse battery";
  // Widening byte by byte is right only because this key is plain ASCII.
  SetWindowTextW(keyBox, std::wstring(key.begin(), key.end()).c_str());
  ClickAt((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  win.PumpUntil([&] { return IniValue(iniFile, L"LinkKey") == key; }, 3000);
  Check(IniValue(iniFile, L"LinkKey") == key && link.Keyed(), "Vantelo.ini LinkKey holds the typed key, and it applies");
  // Gives the window time to repaint before the screen is read.
  win.PumpFor(200);
  const std::string shot = picture_files::WriteImageFile(args["--shot"], Screen());  // the key shows as dots
  Check(shot.empty(), "screenshot written " + shot);
  // Dovrel's end gets its own HMAC and key object, so the seal is verified from the typed key
  // alone and not from anything the link holds.
  platform::win32::Win32Hmac dovrelHmac;
  linkmsg::LinkKey dovrelKey(dovrelHmac, linkmsg::Receiver::Dovrel);
  dovrelKey.SetKey(key);
  // The unsealed datagrams from before must go, or the wait would end at once and the old texts
  // would be judged.
  got.clear();
  link.SendBallList();
  win.PumpUntil([&] { return got.size() >= 2; }, 3000);
  std::vector<std::string> opened;
  for (const std::string& d : got) {
    const linkmsg::LinkKey::Opened o = dovrelKey.Open(d, ports.system.UtcMicroseconds());
    // A datagram that fails verification is kept in brackets, so it spoils the comparison below
    // and can be seen in the printed line.
    opened.push_back(o.check == linkmsg::KeyCheck::Verified ? std::string(o.text) : "(" + d + ")");
  }
  Check(opened.size() >= 2 && opened[0] == ipp && opened[1] == "[VLN][-1][300,280]",
        "sealed with the key: Dovrel verifies " + (opened.empty() ? std::string("nothing") : opened[0]));
  // The plain message goes first, so it has had its chance by the time the sealed one arrives. The
  // extra 200 ms of pumping after the wait would let a late one show up as a third point.
  dovrel->SendText("[BSP][301,201]");  // no key
  dovrel->SendText(*dovrelKey.Seal("[BSP][302,202]", ports.system.UtcMicroseconds()));
  win.PumpUntil([&] { return aim.points.size() >= 2; }, 3000);
  win.PumpFor(200);
  Check(aim.points.size() == 2 && aim.points[1].x == 302, "only the sealed [BSP] reached the aim (" +
                                                          std::to_string(aim.points.size() - 1) + " taken)");

  // Closed by the user and shown again: the file is read again, the socket keeps its binding.
  PostMessageW(formHwnd, WM_CLOSE, 0, 0);
  win.PumpUntil([&] { return !form.Loaded(); }, 3000);
  Check(!form.Loaded() && !IsWindow(formHwnd), "the window closed");
  link.Show();
  win.PumpFor(200);
  // The box is asked for anew because the old handles died with the closed window. The text must
  // be the saved port, not the one the file started with.
  Check(WindowText(Hwnd(form.TxtDovrelPort())) == std::to_wstring(savePort), "shown again with the saved port");
  Check(link.WSVantelo().Bound() && link.WSVantelo().LocalPort() == localPort, "the binding stays");
  // Sealed with the same key, so its arrival shows that the key as well as the binding outlived
  // the window.
  dovrel->SendText(*dovrelKey.Seal("[BSP][310,210]", ports.system.UtcMicroseconds()));
  win.PumpUntil([&] { return aim.points.size() >= 3; }, 3000);
  Check(aim.points.size() == 3 && aim.points[2].x == 310 && aim.points[2].y == 210, "the socket still receives");

  link.Unload();
  if (failures == 0) {
    std::printf("RESULT PASS\n");
    return 0;
  }
  std::printf("RESULT FAIL %d checks\n", failures);
  return 1;
}
