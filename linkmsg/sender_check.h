#pragma once
// Who may steer a program over the link: a datagram counts only when it comes from the machine
// that the receiver has been told about. Both programs use this one check.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace linkmsg {

/// The IPv4 address of a dotted text of four decimal parts 0...255 ("localhost" is
/// 127.0.0.1); empty for anything else. No name is looked up.
std::optional<uint32_t> ParseIpv4(std::string_view host);

/// True for an address of the loopback network 127.0.0.0/8.
bool IsLoopback(uint32_t address);

/// True when a datagram from `senderHost` counts as sent by the machine at `machineHost`: the two
/// are the same address, or both are addresses of this machine (loopback, or one of `ownHosts`,
/// the addresses the socket reports for this machine; an empty or unset 0.0.0.0 one names no
/// machine). A text that is no dotted address never matches.
///
/// Dovrel takes an "[IPP]" only from the machine it names, so that nobody can aim its replies at
/// a third machine; Vantelo takes "[BSP]" and "[VTL]" only from its configured Dovrel address,
/// so that nobody else can move the player's cursor or start a capture.
bool SentByMachine(std::string_view machineHost, std::string_view senderHost,
                   std::initializer_list<std::string_view> ownHosts);

}  // namespace linkmsg
