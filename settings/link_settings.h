#pragma once
// The link address and ports of section "DOVREL": read with each program's defaults, the port
// texts turned into port numbers, and the address written back by the link settings window.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/ini_service.h"

namespace settings {

/// The three link settings. They stay text; PortFromText turns a port text into a number.
struct LinkSettings {
  std::string RemoteIP;    ///< address the program sends to
  std::string RemotePort;  ///< UDP port the program sends to, as text
  std::string LocalPort;   ///< UDP port the program binds and receives on, as text
};

/// The texts an empty or missing value takes, one set per program.
struct LinkDefaults {
  std::string_view RemoteIP;
  std::string_view RemotePort;
  std::string_view LocalPort;
};
inline constexpr LinkDefaults kVanteloLinkDefaults{"192.168.1.1", "3001", "3000"};
inline constexpr LinkDefaults kDovrelLinkDefaults{"127.0.0.1", "3000", "3001"};

/// RemoteIP, RemotePort and LocalPort from section "DOVREL" of `file`; each empty value takes its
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

}  // namespace settings
