#pragma once
// The fake desktop's system port: a file system in memory, the clocks, the process's folders and
// a record of what was opened in the shell.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/window_model.h"
#include "platform/ports/system.h"

namespace platform::fake {

struct ShellCall {
  WindowHandle owner;
  std::string target;
};

/// The file operations may be called from any thread (see System); everything else belongs to
/// the GUI thread.
class FakeSystem : public System {
 public:
  explicit FakeSystem(WindowModel& model) : model_(model) {}

  const std::vector<ShellCall>& ShellCalls() const { return shellCalls_; }
  void SetShellOpenResult(bool ok) { shellOpenResult_ = ok; }
  void AddFile(const std::string& path, std::vector<uint8_t> bytes = {});
  /// A folder that exists, as one made by CreateFolder. As on a real disk, no file can be written,
  /// renamed or removed under its name.
  void AddFolder(const std::string& path);
  /// The bytes of a file; empty when there is no such file.
  std::optional<std::vector<uint8_t>> FileBytes(const std::string& path) const;
  /// Folder creations and file writes fail while set, as on a full or read-only disk.
  void FailFileWrites(bool fail);
  /// The local clock: `start` plus the loop's time (carried up to the hours; the date stays).
  void SetLocalTime(const LocalTime& start) { localTimeStart_ = start; }
  void SetProcessFolder(std::string folder) { processFolder_ = std::move(folder); }
  void SetCurrentDirectory(std::string folder) { currentDirectory_ = std::move(folder); }
  /// The millisecond clock reads this plus the loop's time plus the time spent waiting.
  void SetClockBase(int32_t base) { clockBase_ = base; }
  /// The system clock reads this plus the loop's time: a clock set to another time.
  void SetUtcBase(int64_t microseconds) { utcBase_ = microseconds; }

  bool ShellOpen(WindowHandle owner, const std::string& target) override;
  bool FileExists(const std::string& path) override;
  std::string ProcessFolder() override { return processFolder_; }
  std::string CurrentDirectory() override { return currentDirectory_; }
  int32_t Milliseconds() override;
  LocalTime Now() override;
  int64_t UtcMicroseconds() override;
  bool CreateFolder(const std::string& path) override;
  std::vector<std::string> FilesIn(const std::string& folder) override;
  bool RemoveFile(const std::string& path) override;
  bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) override;
  bool RenameFile(const std::string& from, const std::string& to) override;

 private:
  struct FakeFile {
    std::string path;  ///< as first given
    std::vector<uint8_t> bytes;
  };

  WindowModel& model_;
  std::vector<ShellCall> shellCalls_;
  bool shellOpenResult_ = true;
  mutable std::mutex filesMutex_;  ///< guards the file system and its failure switch
  std::map<std::string, FakeFile> files_;  ///< by lower-case path
  std::set<std::string> folders_;          ///< lower-case paths
  bool failFileWrites_ = false;
  LocalTime localTimeStart_{2026, 12, 14, 21, 15, 30, 0};
  std::string processFolder_ = "C:\\Program Files\\Vantelo";
  std::string currentDirectory_ = "C:\\Program Files\\Vantelo";
  int32_t clockBase_ = 100000;
  int64_t utcBase_ = 1781471730000000;  ///< 2026-06-14 21:15:30 UTC
};

}  // namespace platform::fake
