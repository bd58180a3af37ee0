#pragma once
// Who may steer a program over the link: a datagram counts only when it comes from the peer the
// receiver has been told about. Both programs use this one check.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
bool SentByMachine(std::string_view machineHost, std::string_view senderHost,
                   std::initializer_list<std::string_view> ownHosts);

/// How long the answer to "which addresses are this machine's" stands. Asking the system costs
/// milliseconds (about 4 ms under Wine), too much for every datagram of a flood; asked again
/// after this, an address that the machine gained or lost since counts as it now is.
inline constexpr int32_t kOwnAddressRecheckMs = 1000;

/// The check of a receiver whose peer is the machine at one address that sends from one port:
/// Vantelo's peer is its configured Dovrel address and the port it sends to; Dovrel's is its
/// configured Vantelo address and the port it knows as Vantelo's. GUI thread only.
class PeerCheck {
 public:
  /// `ownHosts` gives the addresses the socket reports for this machine (dotted texts); it is
  /// asked only when an answer needs them, and at most once per kOwnAddressRecheckMs.
  explicit PeerCheck(std::function<std::vector<std::string>()> ownHosts) : ownHosts_(std::move(ownHosts)) {}

  /// True when a datagram from `senderHost`:`senderPort` counts as the peer's (`peerHost`, a dotted
  /// address, sending from `peerPort`). From the peer's own address: when that is another
  /// machine's, whatever the port, since a router may change it; when it is this machine's, only
  /// from the peer's port, since every program of this machine can send from its addresses. From
  /// another address: only when both are this machine's, and from the peer's port. `nowMs` is the
  /// millisecond clock. A text that is no dotted address never counts.
  bool SentByPeer(std::string_view peerHost, int32_t peerPort, std::string_view senderHost, int32_t senderPort,
                  int32_t nowMs);

  /// SentByMachine with this machine's addresses from `ownHosts`: true when `namedHost` (as an
  /// "[IPP]" names it) is the machine `senderHost` sent from.
  bool SameMachine(std::string_view namedHost, std::string_view senderHost, int32_t nowMs);

 private:
  /// Loopback, or one of this machine's addresses.
  bool Ours(uint32_t address, int32_t nowMs);

  std::function<std::vector<std::string>()> ownHosts_;
  std::vector<uint32_t> own_;          ///< this machine's addresses as last asked
  std::optional<int32_t> askedAtMs_;   ///< when they were asked
};

}  // namespace linkmsg
