#pragma once
// The real platform on Windows: every port backed by the system's services, and the message
// loop that delivers their events.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ports/ports.h"

namespace platform::win32 {

/// One per process, made and used on the GUI thread. Owns the adapters of every port and a
/// hidden window that receives timer and socket messages.
class Win32Platform {
 public:
  Win32Platform();
  ~Win32Platform();
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  Ports ports();

  /// Runs the message loop until WindowService::Quit; returns its exit code.
  int32_t Run();
  /// Delivers messages for `ms` milliseconds (tests and tools).
  void PumpFor(int32_t ms);
  /// Delivers messages until `done` is true or `timeoutMs` passed; returns `done()`.
  bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::win32
