#pragma once
// Dotted IPv4 texts, read the one way both the sockets and the link's sender check need.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace text {

/// The address of a dotted text of four decimal parts 0...255, each of one to three digits
/// ("1.2.3.4"); empty for anything else. No name is looked up.
inline std::optional<uint32_t> ParseDottedIpv4(std::string_view text) {
  uint32_t address = 0;
  int parts = 0;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = text.find('.', i);
    if (end == std::string_view::npos) end = text.size();
    if (end == i || end - i > 3) return std::nullopt;
    unsigned value = 0;
    const auto [p, ec] = std::from_chars(text.data() + i, text.data() + end, value);
    if (ec != std::errc() || p != text.data() + end || value > 255) return std::nullopt;
    address = (address << 8) | value;
    ++parts;
    i = end + 1;
  }
  if (parts != 4) return std::nullopt;
  return address;
}

}  // namespace text
