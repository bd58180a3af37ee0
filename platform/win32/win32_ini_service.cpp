#include "platform/win32/win32_ini_service.h"

#include <windows.h>

#include <algorithm>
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

uint32_t Win32IniService::ReadKey(std::string_view file, std::string_view section,
                                  std::string_view key, std::string_view defaultValue,
                                  std::span<char> buffer) {
  if (buffer.empty()) return 0;
  if (HasNul(file) || HasNul(section) || HasNul(key) || HasNul(defaultValue)) {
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
  if (HasNul(file) || HasNul(section) || HasNul(key) || HasNul(value)) return false;
  const std::wstring f = Wide(file), s = Wide(section), k = Wide(key), v = Wide(value);
  return WritePrivateProfileStringW(s.c_str(), k.c_str(), v.c_str(), f.c_str()) != FALSE;
}

}  // namespace platform::win32
