#include "platform/win32/win32_internal.h"
#include <shellapi.h>  // after <windows.h>
#include <mmsystem.h>

#include <algorithm>

namespace platform::win32 {

bool Win32System::ShellOpen(WindowHandle owner, const std::string& target) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(ToHwnd(owner), L"open", Widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success as a value above 32; lower ones are error codes.
  return result > 32;
}

bool Win32System::FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string Win32System::ProcessFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the path was cut, so the buffer doubles and the call
    // is repeated: 260, 520, 1040 characters.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  // "C:\tools\app.exe" gives "C:\tools". "C:\app.exe" gives "C:", which alone would mean the
  // drive's current folder, hence the separator added below.
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';  // a drive root keeps its separator
  return Narrow(folder);
}

std::string Win32System::CurrentDirectory() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return {};
  std::wstring buffer(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, buffer.data());
  // The first call counted the terminator, the second does not, so this drops it.
  buffer.resize(got);
  return Narrow(buffer);
}

// As a signed number the count turns negative after about 24.9 days of uptime, so only differences
// between two readings mean something.
int32_t Win32System::Milliseconds() { return static_cast<int32_t>(timeGetTime()); }

LocalTime Win32System::Now() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

int64_t Win32System::UtcMicroseconds() {
  FILETIME t{};
  GetSystemTimeAsFileTime(&t);
  // 100-nanosecond steps since 1601-01-01, which lies 11 644 473 600 s before 1970-01-01.
  const uint64_t steps = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<int64_t>(steps / 10) - 11'644'473'600'000'000;
}

bool Win32System::CreateFolder(const std::string& path) {
  const std::wstring wide = Widen(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // A folder that exists already counts as success. INVALID_FILE_ATTRIBUTES has the directory bit
  // set too, so without the first test a missing path would pass as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::string> Win32System::FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(Widen(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // The "." and ".." entries are directories and drop out here as well.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(Narrow(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

bool Win32System::RemoveFile(const std::string& path) {
  const std::wstring wide = Widen(path);
  // A file that was not there in the first place counts as removed.
  return DeleteFileW(wide.c_str()) || GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool Win32System::WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::wstring wide = Widen(path);
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    // Writes at most 1 MiB per call: 2.5 MiB go out as 1, 1 and 0.5.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
    done += written;
  }
  // CloseHandle stands first so that it runs even after a failed write; the file was opened
  // without sharing and could not be deleted while open.
  ok = CloseHandle(file) && ok;
  // A half-written file would read as a broken picture later: better none at all.
  if (!ok) DeleteFileW(wide.c_str());
  return ok;
}

bool Win32System::RenameFile(const std::string& from, const std::string& to) {
  return MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace platform::win32
