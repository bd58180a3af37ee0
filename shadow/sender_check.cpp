/*
 * Compares hosts as 32-bit IPv4 numbers to decide whether a sender may name a reply address; if
 * either of these two texts does not parse, the answer is no.
 */
#include "shadow/sender_check.h"

#include <charconv>

namespace shadow {

std::optional<uint32_t> ParseIpv4(std::string_view host) {
  if (host == "localhost") return 0x7F000001u;
  uint32_t address = 0;
  int parts = 0;
  size_t i = 0;
  // The pass at i equal to the size gives an empty text or a trailing dot an empty part, which is
  // refused.
  while (i <= host.size()) {
    size_t end = host.find('.', i);
    if (end == std::string_view::npos) end = host.size();
    if (end == i || end - i > 3) return std::nullopt;
    unsigned value = 0;
    const auto [p, ec] = std::from_chars(host.data() + i, host.data() + end, value);
    if (ec != std::errc() || p != host.data() + end || value > 255) return std::nullopt;
    address = (address << 8) | value;
    ++parts;
    i = end + 1;
  }
  // A fifth part has shifted the first one out of the 32 bits, so only the count refuses it.
  if (parts != 4) return std::nullopt;
  return address;
}

bool IsLoopback(uint32_t address) { return (address >> 24) == 127; }

bool AcceptsAddressFrom(std::string_view namedHost, std::string_view senderHost,
                        std::string_view ownHost) {
  const auto named = ParseIpv4(namedHost);
  const auto sender = ParseIpv4(senderHost);
  if (!named || !sender) return false;
  if (*named == *sender) return true;
  const auto own = ParseIpv4(ownHost);
  // An unset local address (0.0.0.0) names no machine.
  auto ours = [&own](uint32_t a) { return IsLoopback(a) || (own && *own != 0 && *own == a); };
  return ours(*named) && ours(*sender);
}

}  // namespace shadow
