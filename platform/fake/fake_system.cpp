/*
 * Keeps an in-memory file system, derives three clocks from the event loop's time, and logs shell
 * calls. Files and folders sit in separate containers keyed by lower-cased path, and each file
 * operation holds one mutex for its whole check and change. No clock stores a running value: each
 * is recomputed from its base on every call, so time moves only as the window model's loop and its
 * count of blocked milliseconds do.
 */
#include "platform/fake/fake_system.h"

#include <cctype>

namespace platform::fake {

namespace {
// Paths match without regard to ASCII case, as on the system's file systems.
std::string Lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char above 127 can be.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

bool FakeSystem::ShellOpen(WindowHandle owner, const std::string& target) {
  shellCalls_.push_back({owner, target});
  return shellOpenResult_;
}

bool FakeSystem::FileExists(const std::string& path) {
  // A colon anywhere or a leading double backslash makes a path absolute; otherwise "a.txt" under
  // "C:\Data" is looked up as "c:\data\a.txt". Folders are not found here.
  const bool absolute = path.find(':') != std::string::npos || path.rfind("\\\\", 0) == 0;
  std::lock_guard<std::mutex> lock(filesMutex_);
  return files_.count(Lower(absolute ? path : currentDirectory_ + "\\" + path)) != 0;
}

void FakeSystem::AddFile(const std::string& path, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  files_[Lower(path)] = FakeFile{path, std::move(bytes)};
}

void FakeSystem::AddFolder(const std::string& path) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  folders_.insert(Lower(path));
}

std::optional<std::vector<uint8_t>> FakeSystem::FileBytes(const std::string& path) const {
  std::lock_guard<std::mutex> lock(filesMutex_);
  const auto it = files_.find(Lower(path));
  if (it == files_.end()) return std::nullopt;
  return it->second.bytes;
}

void FakeSystem::FailFileWrites(bool fail) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  failFileWrites_ = fail;
}

LocalTime FakeSystem::Now() {
  LocalTime t = localTimeStart_;
  // Carries each unit into the next: 21:15:30.000 plus 30500 ms leaves 500 ms, 60 seconds become
  // 0, and the minute becomes 16.
  int64_t ms = t.millisecond + static_cast<int64_t>(model_.loop.Now());
  t.millisecond = static_cast<int32_t>(ms % 1000);
  int64_t seconds = t.second + ms / 1000;
  t.second = static_cast<int32_t>(seconds % 60);
  int64_t minutes = t.minute + seconds / 60;
  t.minute = static_cast<int32_t>(minutes % 60);
  t.hour = static_cast<int32_t>((t.hour + minutes / 60) % 24);
  return t;
}

bool FakeSystem::CreateFolder(const std::string& path) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  // While writes fail, a folder that already exists still reports success.
  if (failFileWrites_) return folders_.count(Lower(path)) != 0;
  folders_.insert(Lower(path));
  return true;
}

std::vector<std::string> FakeSystem::FilesIn(const std::string& folder) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  std::vector<std::string> names;
  const std::string prefix = Lower(folder) + "\\";
  for (const auto& [key, file] : files_) {
    // Skips files in deeper subfolders, so only direct children are listed, in order of their
    // lower-cased paths.
    if (key.rfind(prefix, 0) != 0 || key.find('\\', prefix.size()) != std::string::npos) continue;
    // Lower-casing keeps the length, so the prefix size also fits the path as first given.
    names.push_back(file.path.substr(prefix.size()));
  }
  return names;
}

bool FakeSystem::RemoveFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  files_.erase(Lower(path));
  // Removing a missing file succeeds; only a folder of that name gives false.
  return folders_.count(Lower(path)) == 0;
}

bool FakeSystem::WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  const size_t slash = path.find_last_of('\\');
  // The parent folder must have been registered, which AddFile neither requires nor does.
  if (failFileWrites_ || slash == std::string::npos || folders_.count(Lower(path.substr(0, slash))) == 0 ||
      folders_.count(Lower(path)) != 0) {
    return false;
  }
  files_[Lower(path)] = FakeFile{path, bytes};
  return true;
}

bool FakeSystem::RenameFile(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  const auto it = files_.find(Lower(from));
  if (failFileWrites_ || it == files_.end() || folders_.count(Lower(to)) != 0) return false;
  FakeFile file{to, std::move(it->second.bytes)};
  // Erasing before inserting lets a rename that changes only case keep its file, since both names
  // share one key. An existing target is replaced.
  files_.erase(it);
  files_[Lower(to)] = std::move(file);
  return true;
}

int64_t FakeSystem::UtcMicroseconds() {
  return utcBase_ + 1000 * (static_cast<int64_t>(model_.loop.Now()) + model_.blockedMs);
}

int32_t FakeSystem::Milliseconds() {
  // Unsigned sums wrap past 32 bits, where signed overflow would be undefined.
  return static_cast<int32_t>(static_cast<uint32_t>(clockBase_) + static_cast<uint32_t>(model_.loop.Now()) +
                              static_cast<uint32_t>(model_.blockedMs));
}

}  // namespace platform::fake
