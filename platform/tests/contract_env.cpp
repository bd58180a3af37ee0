/*
 * Chooses the platform that a contract suite runs against. The names listed here come back as the
 * argument of the factory, which builds a new environment per call, so both functions must know
 * the same names. The fake environment passes time only by running its own loop.
 */
#include "platform/tests/contract_env.h"

#include "platform/fake/fake_desktop.h"

namespace platform::contract {

#ifdef VANTELO_WIN32_CONTRACT
std::unique_ptr<ContractEnv> MakeWin32ContractEnv();
#endif

namespace {

class FakeEnv : public ContractEnv {
 public:
  Ports ports() override { return desktop.ports(); }
  bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs) override {
    // What is already due runs first, so a timeout of 0 still delivers it; then each round moves
    // the clock 1 ms until done holds.
    loop.RunPending();
    for (int32_t t = 0; t < timeoutMs && !done(); ++t) loop.RunFor(1);
    return done();
  }
  void DriveKey(int32_t virtualKey, bool down) override {
    if (down) {
      desktop.PressKey(virtualKey);
    } else {
      desktop.ReleaseKey(virtualKey);
    }
  }
  int32_t PortBase(int32_t testSlot) override { return 40000 + 10 * testSlot; }
  std::string MakeFile(const std::string& name) override {
    const std::string path = "C:\\contract\\" + name;
    desktop.AddFile(path);
    return path;
  }
  // The fake's clock stands still while a handler waits, so its stall never ends.
  WindowHandle StalledWindow(const Rect& outer, int32_t) override {
    const WindowHandle w = desktop.AddWindow(fake::WindowSetup{"Stalled", outer});
    desktop.SetAnswerDelay(w, -1);
    return w;
  }

  // Declared first because the network and the desktop are built on it and must be destroyed
  // before it.
  fake::EventLoop loop;
  fake::FakeNetwork network{loop};
  fake::FakeDesktop desktop{loop, network};
};

}  // namespace

std::vector<std::string> ContractEnvNames() {
#ifdef VANTELO_WIN32_CONTRACT
  return {"Fake", "Win32"};
#else
  return {"Fake"};
#endif
}

std::unique_ptr<ContractEnv> MakeContractEnv(const std::string& name) {
#ifdef VANTELO_WIN32_CONTRACT
  if (name == "Win32") return MakeWin32ContractEnv();
#endif
  if (name == "Fake") return std::make_unique<FakeEnv>();
  return nullptr;
}

}  // namespace platform::contract
