/*
 * Moves the link settings between an INI file and LinkSettings. Reading is driven by the table
 * kLinkFields, and port texts stay unchecked there until PortFromText is called. Both writers
 * check their values first and reach WriteIniString only when all of them pass.
 */
#include "settings/link_settings.h"

#include "settings/ini_document.h"
#include "settings/number_conversion.h"
#include "settings/program_settings.h"
#include "settings/settings_access.h"

namespace settings {

LinkSettings ReadLinkSettings(IniService& ini, std::string_view file, const LinkDefaults& defaults) {
  LinkSettings s;
  for (const LinkField& f : kLinkFields) {
    std::string text = ReadIniString(ini, file, kLinkSection, f.key);
    if (text.empty() && f.fallback != nullptr) text = std::string(defaults.*f.fallback);
    s.*f.member = std::move(text);
  }
  return s;
}

std::optional<int32_t> PortFromText(std::string_view text) {
  const std::optional<int32_t> port = NumeralToInt32(text);
  // The range is tested after rounding: "0.5" rounds to 0 and is refused, "1.5" gives port 2.
  if (!port || *port < 1 || *port > 65535) return std::nullopt;
  return port;
}

bool WriteRemoteAddress(IniService& ini, std::string_view file, std::string_view remoteIP,
                        std::string_view remotePort) {
  if (!PortFromText(remotePort) || !IsStorableEntry(kLinkSection, "RemoteIP", remoteIP)) return false;
  const bool ipWritten = WriteIniString(ini, file, kLinkSection, "RemoteIP", remoteIP);
  // Tried even when the address write failed, so a false result can still leave one of the two
  // stored.
  const bool portWritten = WriteIniString(ini, file, kLinkSection, "RemotePort", remotePort);
  return ipWritten && portWritten;
}

bool IsStorableLinkKey(std::string_view key) {
  if (key.empty()) return true;
  if (key.size() > kLinkKeyMaxChars || key.front() == ' ' || key.back() == ' ') return false;
  for (char c : key) {
    // Bytes from 0x80 up fail either way: they are negative where char is signed and above 0x7E
    // where it is not.
    if (c < 0x20 || c > 0x7E) return false;
  }
  const bool quoted = key.size() >= 2 && key.front() == key.back() && (key.front() == '"' || key.front() == '\'');
  return !quoted;
}

bool WriteLinkKey(IniService& ini, std::string_view file, std::string_view key) {
  if (!IsStorableLinkKey(key)) return false;
  return WriteIniString(ini, file, kLinkSection, "LinkKey", key);
}

}  // namespace settings
