// The real adapters under contract test; keys are driven with synthetic input.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/contract_env.h"
#include "platform/win32/win32_platform.h"

namespace platform::contract {

namespace {

// Runs the contract tests against one real Win32Platform. Besides forwarding ports and pumping, it
// owns what the tests leave behind: a temporary folder and the threads of stalled windows, all
// cleared in the destructor while the platform member still exists.
class Win32Env : public ContractEnv {
 public:
  Ports ports() override { return platform.ports(); }
  bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs) override {
    return platform.PumpUntil(done, timeoutMs);
  }
  void DriveKey(int32_t virtualKey, bool down) override {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = static_cast<WORD>(virtualKey);
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof(in));
    platform.PumpFor(20);  // the system applies synthetic input asynchronously
  }
  // Each test of each suite owns ten ports, apart from the fake's range.
  int32_t PortBase(int32_t testSlot) override { return 41000 + 10 * testSlot; }
  std::string MakeFile(const std::string& name) override {
    // The folder is made on first use and shared by later calls. Process id and tick count keep
    // runs that overlap from using the same one.
    if (folder_.empty()) {
      folder_ = std::filesystem::temp_directory_path() /
                ("vantelo_contract_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount()));
      std::filesystem::create_directories(folder_);
    }
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path).put('\n');
    return path.string();
  }
  WindowHandle StalledWindow(const Rect& outer, int32_t stallMs) override {
    std::atomic<HWND> made{nullptr};
    std::atomic<bool> ready{false};
    // The window gets a thread of its own because messages are handled by the thread that created
    // the window, so sleeping there stalls it and nothing else. made and ready are captured by
    // reference, which holds only because the caller waits for ready and the thread touches
    // neither afterwards.
    stalled_.emplace_back([&made, &ready, outer, stallMs] {
      HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"stalled", WS_POPUP | WS_VISIBLE, outer.left,
                                  outer.top, outer.Width(), outer.Height(), nullptr, nullptr, nullptr, nullptr);
      // Must be stored before ready is set, since the caller reads made as soon as it sees the
      // flag.
      made = hwnd;
      ready = true;
      Sleep(static_cast<DWORD>(stallMs));
      // Then a thread like any other until the environment closes the window.
      MSG msg;
      // No quit message is needed: once WM_APP has destroyed the window, IsWindow turns false and
      // the thread ends.
      while (hwnd != nullptr && IsWindow(hwnd) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_APP) DestroyWindow(hwnd);
        DispatchMessageW(&msg);
      }
    });
    while (!ready) Sleep(1);
    stalledWindows_.push_back(made);
    return WindowHandle{reinterpret_cast<uintptr_t>(made.load())};
  }
  ~Win32Env() override {
    // Only the creating thread may destroy a window, so the request is posted. A thread still
    // asleep reads it on waking, so the join can last for the rest of the stall.
    for (HWND hwnd : stalledWindows_) PostMessageW(hwnd, WM_APP, 0, 0);
    for (std::thread& t : stalled_) t.join();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  win32::Win32Platform platform;

 private:
  std::filesystem::path folder_;
  std::vector<std::thread> stalled_;
  std::vector<HWND> stalledWindows_;
};

}  // namespace

std::unique_ptr<ContractEnv> MakeWin32ContractEnv() { return std::make_unique<Win32Env>(); }

}  // namespace platform::contract
