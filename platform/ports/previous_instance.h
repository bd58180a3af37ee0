#pragma once
// QuitIfPrevInstance: the start-up step that keeps each program to one instance. It sits beside
// the ports because they are the one layer that the start-up forms of both programs share.
#include <string>

#include "platform/ports/window_service.h"

namespace platform {

/// True when another instance that asked with `name` runs: the event loop is then asked to end
/// with code 0, silently and before anything is shown. False (nothing done) otherwise; the first
/// instance holds the name from here until it ends.
inline bool QuitIfPrevInstance(WindowService& windows, const std::string& name) {
  if (!windows.PreviousInstanceRunning(name)) return false;
  windows.Quit(0);
  return true;
}

}  // namespace platform
