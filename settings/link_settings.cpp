/*
 * Reads the link texts, putting a default in place of each empty one, and writes an address back
 * after checking it. Reading returns port texts unchecked; PortFromText does the check, for
 * writing too.
 */
#include "settings/link_settings.h"

#include "settings/ini_document.h"
#include "settings/number_conversion.h"
#include "settings/program_settings.h"
#include "settings/settings_access.h"

namespace settings {
namespace {

std::string ReadOr(IniService& ini, std::string_view file, std::string_view key,
                   std::string_view fallback) {
  std::string text = ReadIniString(ini, file, kLinkSection, key);
  return text.empty() ? std::string(fallback) : text;
}

}  // namespace

LinkSettings ReadLinkSettings(IniService& ini, std::string_view file, const LinkDefaults& defaults) {
  LinkSettings s;
  s.RemoteIP = ReadOr(ini, file, "RemoteIP", defaults.RemoteIP);
  s.RemotePort = ReadOr(ini, file, "RemotePort", defaults.RemotePort);
  s.LocalPort = ReadOr(ini, file, "LocalPort", defaults.LocalPort);
  return s;
}

std::optional<int32_t> PortFromText(std::string_view text) {
  const std::optional<int32_t> port = NumeralToInt32(text);
  // Rounding comes before the range test, so "0.5" becomes 0 and is refused, while "65535.4"
  // passes as 65535.
  if (!port || *port < 1 || *port > 65535) return std::nullopt;
  return port;
}

bool WriteRemoteAddress(IniService& ini, std::string_view file, std::string_view remoteIP,
                        std::string_view remotePort) {
  if (!PortFromText(remotePort) || !IsStorableEntry(kLinkSection, "RemoteIP", remoteIP)) return false;
  const bool ipWritten = WriteIniString(ini, file, kLinkSection, "RemoteIP", remoteIP);
  // Runs even when the first write failed, so a false result can still mean that one of the keys
  // was changed.
  const bool portWritten = WriteIniString(ini, file, kLinkSection, "RemotePort", remotePort);
  return ipWritten && portWritten;
}

}  // namespace settings
