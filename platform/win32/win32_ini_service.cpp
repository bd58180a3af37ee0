#include "platform/win32/win32_ini_service.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>

#include "settings/ini_document.h"

namespace platform::win32 {
namespace {

bool HasNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

}  // namespace

uint32_t Win32IniService::ReadKey(std::string_view file, std::string_view section,
                                  std::string_view key, std::string_view defaultValue,
                                  std::span<char> buffer) {
  if (buffer.empty()) return 0;
  if (HasNul(file) || HasNul(section) || HasNul(key) || HasNul(defaultValue)) {
    return settings::CopyToBuffer(settings::ServiceValue(std::nullopt, defaultValue), buffer);
  }
  const std::string f(file), s(section), k(key), d(defaultValue);
  const DWORD size = static_cast<DWORD>(
      std::min<size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
  return GetPrivateProfileStringA(s.c_str(), k.c_str(), d.c_str(), buffer.data(), size, f.c_str());
}

bool Win32IniService::WriteKey(std::string_view file, std::string_view section,
                               std::string_view key, std::string_view value) {
  if (HasNul(file) || HasNul(section) || HasNul(key) || HasNul(value)) return false;
  const std::string f(file), s(section), k(key), v(value);
  return WritePrivateProfileStringA(s.c_str(), k.c_str(), v.c_str(), f.c_str()) != FALSE;
}

}  // namespace platform::win32
