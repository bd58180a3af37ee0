/*
 * Decides from IPv4 addresses whether a datagram comes from the expected machine or peer. Each
 * check parses both texts and refuses if either is no address; two different addresses count as
 * one machine only when both belong to this one. SentByMachine gets the local addresses from its
 * caller, while PeerCheck asks ownHosts_ and keeps the answer in own_, shared by its checks.
 */
#include "linkmsg/sender_check.h"

#include <algorithm>

#include "text/ipv4_text.h"

namespace linkmsg {

std::optional<uint32_t> ParseIpv4(std::string_view host) {
  if (host == "localhost") return 0x7F000001u;
  return text::ParseDottedIpv4(host);
}

bool IsLoopback(uint32_t address) { return (address >> 24) == 127; }

bool SentByMachine(std::string_view machineHost, std::string_view senderHost,
                   std::initializer_list<std::string_view> ownHosts) {
  const auto machine = ParseIpv4(machineHost);
  const auto sender = ParseIpv4(senderHost);
  if (!machine || !sender) return false;
  if (*machine == *sender) return true;
  auto ours = [&ownHosts](uint32_t a) {
    if (IsLoopback(a)) return true;
    for (std::string_view host : ownHosts) {
      const auto own = ParseIpv4(host);
      // An unset local address (0.0.0.0) names no machine.
      if (own && *own != 0 && *own == a) return true;
    }
    return false;
  };
  return ours(*machine) && ours(*sender);
}

bool PeerCheck::Ours(uint32_t address, int32_t nowMs) {
  if (IsLoopback(address)) return true;
  // The unsigned difference stays right when the millisecond clock wraps: asked at 2147483647, a
  // clock of -2147483648 gives an age of 1.
  const bool fresh = askedAtMs_ && static_cast<uint32_t>(nowMs) - static_cast<uint32_t>(*askedAtMs_) <
                                       static_cast<uint32_t>(kOwnAddressRecheckMs);
  if (!fresh) {
    own_.clear();
    for (const std::string& host : ownHosts_()) {
      const auto own = ParseIpv4(host);
      if (own && *own != 0) own_.push_back(*own);  // an unset local address names no machine
    }
    askedAtMs_ = nowMs;
  }
  return std::find(own_.begin(), own_.end(), address) != own_.end();
}

bool PeerCheck::SentByPeer(std::string_view peerHost, int32_t peerPort, std::string_view senderHost,
                           int32_t senderPort, int32_t nowMs) {
  const auto peer = ParseIpv4(peerHost);
  const auto sender = ParseIpv4(senderHost);
  if (!peer || !sender) return false;
  // The peer's own port needs no look at this machine's addresses, which costs a question.
  const bool fromPeersPort = senderPort == peerPort;
  if (*peer == *sender || (IsLoopback(*peer) && IsLoopback(*sender))) {
    return fromPeersPort || !Ours(*peer, nowMs);
  }
  return fromPeersPort && Ours(*peer, nowMs) && Ours(*sender, nowMs);
}

bool PeerCheck::SameMachine(std::string_view namedHost, std::string_view senderHost, int32_t nowMs) {
  const auto named = ParseIpv4(namedHost);
  const auto sender = ParseIpv4(senderHost);
  if (!named || !sender) return false;
  return *named == *sender || (Ours(*named, nowMs) && Ours(*sender, nowMs));
}

}  // namespace linkmsg
