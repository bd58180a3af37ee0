#include "linkmsg/sender_check.h"

#include "text/ipv4_text.h"

namespace linkmsg {

std::optional<uint32_t> ParseIpv4(std::string_view host) {
  if (host == "localhost") return 0x7F000001u;
  return text::ParseDottedIpv4(host);
}

// The top byte holds the first part of the address: 0x7F000001 >> 24 is 127.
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

}  // namespace linkmsg
