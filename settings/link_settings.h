#pragma once
// The link settings of section "DOVREL": read with each program's defaults, the port texts turned
// into port numbers, and the address and key written back by the link settings window.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/ini_service.h"

namespace settings {

/// The four link settings. They stay text; PortFromText turns a port text into a number.
struct LinkSettings {
  std::string RemoteIP;    ///< address the program sends to
  std::string RemotePort;  ///< UDP port the program sends to, as text
  std::string LocalPort;   ///< UDP port the program binds and receives on, as text
  /// The key both programs seal and check every datagram with; empty: none, the protocol without
  /// a key. A secret: never shown, logged or sent.
  std::string LinkKey;
};

/// The texts an empty or missing address or port takes, one set per program.
struct LinkDefaults {
  std::string_view RemoteIP;
  std::string_view RemotePort;
  std::string_view LocalPort;
};
inline constexpr LinkDefaults kVanteloLinkDefaults{"192.168.1.1", "3001", "3000"};
inline constexpr LinkDefaults kDovrelLinkDefaults{"127.0.0.1", "3000", "3001"};

/// One key of section "DOVREL": its name, the field it fills, and the field of LinkDefaults that
/// an empty value takes (none: it stays empty).
struct LinkField {
  std::string_view key;
  std::string LinkSettings::*member;
  std::string_view LinkDefaults::*fallback;
  bool secret;  ///< its value is never shown
};

/// The keys of section "DOVREL" in the order both programs read them.
inline constexpr std::array<LinkField, 4> kLinkFields{{
    {"RemoteIP", &LinkSettings::RemoteIP, &LinkDefaults::RemoteIP, false},
    {"RemotePort", &LinkSettings::RemotePort, &LinkDefaults::RemotePort, false},
    {"LocalPort", &LinkSettings::LocalPort, &LinkDefaults::LocalPort, false},
    {"LinkKey", &LinkSettings::LinkKey, nullptr, true},
}};

/// Every key of kLinkFields from section "DOVREL" of `file`; each empty address or port takes its
/// default from `defaults`.
LinkSettings ReadLinkSettings(IniService& ini, std::string_view file, const LinkDefaults& defaults);

/// The port number in a port text, read like a numeric field of a link message (the whole text a
/// numeral, rounded half to even into 32 bits); empty when it is not one or lies outside
/// 1...65535, which no socket can use.
std::optional<int32_t> PortFromText(std::string_view text);

/// Writes `remoteIP` as RemoteIP and `remotePort` as RemotePort into section "DOVREL", as typed.
/// Refuses (false, nothing written) a port text that PortFromText does not accept, so that the
/// stored port stays readable at the next start, and an address that cannot be stored as one
/// line. True when both writes succeeded.
bool WriteRemoteAddress(IniService& ini, std::string_view file, std::string_view remoteIP,
                        std::string_view remotePort);

/// Longest link key, in characters: what one read of a settings key gives back.
inline constexpr size_t kLinkKeyMaxChars = 254;

/// True for a link key that reads back from the file as typed, on any Windows whatever its code
/// page: empty (no key), or 1...kLinkKeyMaxChars printable ASCII characters (blanks inside
/// allowed) that neither start nor end with a blank and are not wrapped in a pair of quotes,
/// which a read would take off.
bool IsStorableLinkKey(std::string_view key);

/// Writes `key` as LinkKey into section "DOVREL"; refuses (false, nothing written) a key that
/// IsStorableLinkKey does not accept. True when the write succeeded.
bool WriteLinkKey(IniService& ini, std::string_view file, std::string_view key);

}  // namespace settings
