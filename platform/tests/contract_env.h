#pragma once
// One platform under contract test: the fake desktop or the real Windows adapters, behind the
// same ports, with what a test needs to drive them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ports/ports.h"

namespace platform::contract {

class ContractEnv {
 public:
  virtual ~ContractEnv() = default;
  virtual Ports ports() = 0;
  /// Delivers events until `done` holds or `timeoutMs` passed (the fake's clock or real time).
  virtual bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs) = 0;
  /// Presses or releases a key as the user would.
  virtual void DriveKey(int32_t virtualKey, bool down) = 0;
  /// The first of a range of UDP ports on 127.0.0.1 reserved for one test.
  virtual int32_t PortBase(int32_t testSlot) = 0;
  /// Creates an empty file named `name` in a folder of the test's own; returns its full path.
  virtual std::string MakeFile(const std::string& name) = 0;
  /// A visible window of another thread that handles no message for `stallMs` after it appears,
  /// as a program that hangs for a while; it goes with the environment.
  virtual WindowHandle StalledWindow(const Rect& outer, int32_t stallMs) = 0;
};

/// "Fake" always; "Win32" in the Windows build.
std::vector<std::string> ContractEnvNames();
std::unique_ptr<ContractEnv> MakeContractEnv(const std::string& name);

}  // namespace platform::contract
