#pragma once
// System port: shell open, files and folders of the process, and the millisecond clock.
#include <cstdint>
#include <string>

#include "platform/ports/handles.h"

namespace platform {

/// Paths are UTF-8 with the system's separators.
class System {
 public:
  virtual ~System() = default;
  /// Opens a local file or a web address in its default application, shown normally.
  /// True when the shell reports success.
  virtual bool ShellOpen(WindowHandle owner, const std::string& target) = 0;
  /// True when the file exists; a bare name is looked up in the current directory.
  virtual bool FileExists(const std::string& path) = 0;
  /// The folder of the running executable, without a trailing separator except for a drive
  /// root ("C:\").
  virtual std::string ProcessFolder() = 0;
  virtual std::string CurrentDirectory() = 0;
  /// A millisecond clock with 1 ms steps; it wraps around with 32 bits.
  virtual int32_t Milliseconds() = 0;
};

}  // namespace platform
