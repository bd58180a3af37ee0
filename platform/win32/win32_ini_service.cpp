#include "platform/win32/win32_ini_service.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "text/utf8_text.h"
#include "settings/ini_document.h"

namespace platform::win32 {
namespace {

bool HasNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

std::wstring Wide(std::string_view utf8) {
  const std::u16string wide = text::Utf16FromUtf8(utf8);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace

// The system's service holds the whole file in memory, line by line, with an overhead of its own
// (125 MB and 1.7 s for 20 MB of empty lines under Wine): a file beyond any settings file never
// reaches it.
bool Win32IniService::TooLarge(std::string_view file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (HasNul(file) || !GetFileAttributesExW(Wide(file).c_str(), GetFileExInfoStandard, &data)) return false;
  const uint64_t size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && size > settings::kMaxIniFileBytes;
}

uint32_t Win32IniService::ReadKey(std::string_view file, std::string_view section,
                                  std::string_view key, std::string_view defaultValue,
                                  std::span<char> buffer) {
  if (buffer.empty()) return 0;
  if (HasNul(file) || HasNul(section) || HasNul(key) || HasNul(defaultValue) || TooLarge(file)) {
    return settings::CopyToBuffer(settings::ServiceValue(std::nullopt, defaultValue), buffer);
  }
  const std::wstring f = Wide(file), s = Wide(section), k = Wide(key), d = Wide(defaultValue);
  // Every UTF-16 unit becomes at least one UTF-8 byte, so a value the system cuts to the caller's
  // size in units still holds all that fits the caller's buffer in bytes; the final cut is ours.
  const DWORD size = static_cast<DWORD>(
      std::min<size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
  std::wstring value(size, L'\0');
  DWORD n = GetPrivateProfileStringW(s.c_str(), k.c_str(), d.c_str(), value.data(), size, f.c_str());
  // A cut between the halves of a surrogate pair leaves half a character: drop it.
  if (n > 0 && n + 1 == size && value[n - 1] >= 0xD800 && value[n - 1] <= 0xDBFF) --n;
  value.resize(n);
  return settings::CopyToBuffer(text::Utf8FromUtf16(std::u16string(value.begin(), value.end())), buffer);
}

bool Win32IniService::WriteKey(std::string_view file, std::string_view section,
                               std::string_view key, std::string_view value) {
  if (HasNul(file) || HasNul(section) || HasNul(key) || HasNul(value) || TooLarge(file)) return false;
  const std::wstring f = Wide(file), s = Wide(section), k = Wide(key), v = Wide(value);
  return WritePrivateProfileStringW(s.c_str(), k.c_str(), v.c_str(), f.c_str()) != FALSE;
}

}  // namespace platform::win32
