#pragma once
// System port: shell open, files and folders of the process, and the clocks.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ports/handles.h"

namespace platform {

/// A moment of the local clock.
struct LocalTime {
  int32_t year = 0;         ///< e.g. 2026
  int32_t month = 0;        ///< 1-12
  int32_t day = 0;          ///< 1-31
  int32_t hour = 0;         ///< 0-23
  int32_t minute = 0;       ///< 0-59
  int32_t second = 0;       ///< 0-59
  int32_t millisecond = 0;  ///< 0-999
};

/// Paths are UTF-8 with the system's separators. The file operations below FileExists keep no
/// state of their own, so a worker thread may call them while the GUI thread runs.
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
  /// The local date and time of day.
  virtual LocalTime Now() = 0;
  /// Microseconds since 1970-01-01 00:00 UTC by the system clock. The user or the network may set
  /// that clock, so it can jump either way.
  virtual int64_t UtcMicroseconds() = 0;

  /// Creates the folder (its parent exists); true when the folder exists afterwards.
  virtual bool CreateFolder(const std::string& path) = 0;
  /// The names (without the folder) of the files in `folder`, in no particular order; sub-folders
  /// are left out. Empty when the folder cannot be read.
  virtual std::vector<std::string> FilesIn(const std::string& folder) = 0;
  /// Deletes a file; true when it is gone.
  virtual bool RemoveFile(const std::string& path) = 0;
  /// Writes `bytes` as the whole file, replacing one of that name; true when all were written.
  virtual bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) = 0;
  /// Gives the file `from` the name `to` (same folder), replacing a file of that name; true when
  /// done. Nothing changes when it fails.
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
};

}  // namespace platform
