/*
 * Sits between the callers and an IniService: reads go through a fixed buffer and come back as
 * trimmed strings, and writes are checked before the service sees them. AppFolder is independent
 * of both and only completes a folder prefix.
 */
#include "settings/settings_access.h"

#include <algorithm>
#include <array>

#include "settings/ini_document.h"

namespace settings {

std::string AppFolder(std::string_view exeFolder) {
  std::string folder(exeFolder);
  const bool posix = !folder.empty() && folder.front() == '/';
  if (posix) {
    if (folder.back() != '/') folder += '/';
    return folder;
  }
  // "D:\" has 3 characters and stays as it is; "D:\Game" becomes "D:\Game\".
  if (folder.size() > 3 && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

std::string ReadIniString(IniService& ini, std::string_view file, std::string_view section,
                          std::string_view key) {
  std::array<char, kIniBufferSize> buffer{};
  const uint32_t n = ini.ReadKey(file, section, key, "", buffer);
  // The count is capped at 254, so a larger one from a service cannot make the view run past the
  // buffer.
  std::string_view value(buffer.data(), std::min<size_t>(n, buffer.size() - 1));
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return std::string(value);
}

bool WriteIniString(IniService& ini, std::string_view file, std::string_view section,
                    std::string_view key, std::string_view value) {
  if (!IsStorableEntry(section, key, value)) return false;
  return ini.WriteKey(file, section, key, value);
}

}  // namespace settings
