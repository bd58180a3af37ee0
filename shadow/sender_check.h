#pragma once
// Which "[IPP]" datagrams may re-target Dovrel's replies.
#include <cstdint>
#include <optional>
#include <string_view>

namespace shadow {

/// The IPv4 address of a dotted text of four decimal parts 0...255 ("localhost" is
/// 127.0.0.1); empty for anything else. No name is looked up.
std::optional<uint32_t> ParseIpv4(std::string_view host);

/// True for an address of the loopback network 127.0.0.0/8.
bool IsLoopback(uint32_t address);

/// True when an "[IPP]" naming `namedHost`, received from `senderHost`, may become the address
/// of Dovrel's replies: the named address is the sender's own, or both are addresses of this
/// machine (loopback, or `ownHost`, the address the socket reports for this machine). Anything
/// else would let any machine on the network aim Dovrel's replies at a third one.
bool AcceptsAddressFrom(std::string_view namedHost, std::string_view senderHost,
                        std::string_view ownHost);

}  // namespace shadow
