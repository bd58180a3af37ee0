/*
 * Appends the keyed trailer to link datagrams and checks it on arrival. Sealing hashes a label
 * plus the text up to the trailer's ":" and appends the hex code; opening finds the trailer from
 * the end, recomputes the code over the same bytes and only then looks at the number. Each end
 * keeps the key, the last number sent and the last number taken. The number taken moves only after
 * code, window and order have passed, so a refused datagram changes nothing.
 */
#include "linkmsg/link_key.h"

#include <charconv>

namespace linkmsg {
namespace {

constexpr std::string_view kTrailerOpen = "[#";
constexpr size_t kHexDigits = 2 * kMacBytes;
constexpr size_t kMaxNumberDigits = 19;  // 63 bits

// The label that the code of a datagram for `receiver` starts with.
std::string_view LabelFor(Receiver receiver) {
  return receiver == Receiver::Vantelo ? "link to Vantelo\n" : "link to Dovrel\n";
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Equal texts of one length, compared without an early exit: the time taken tells a forger
// nothing about how many leading digits of a code were right.
bool SameCode(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    difference = static_cast<unsigned char>(difference | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
  }
  return difference == 0;
}

}  // namespace

bool Counts(KeyCheck check) {
  return check == KeyCheck::Plain || check == KeyCheck::Verified || check == KeyCheck::PeerKeyed;
}

std::optional<Trailer> FindTrailer(std::string_view datagram) {
  // Scanned from the end: "]", the code, ":", the number, "[#".
  if (datagram.size() < kTrailerOpen.size() + 1 + 1 + kHexDigits + 1 || datagram.back() != ']') return std::nullopt;
  // The size check above keeps these subtractions from going below zero. The shortest trailer,
  // "[#7:", 64 digits and "]", has 69 characters: macStart is 4, the ":" is at 3, the number at 2
  // and the trailer starts at 0.
  const size_t macStart = datagram.size() - 1 - kHexDigits;
  const std::string_view mac = datagram.substr(macStart, kHexDigits);
  for (char c : mac) {
    if (!IsLowerHex(c)) return std::nullopt;
  }
  if (datagram[macStart - 1] != ':') return std::nullopt;
  const size_t numberEnd = macStart - 1;
  size_t numberStart = numberEnd;
  // Counts up to 20 digits, one more than allowed: enough to tell that a number is too long
  // without walking the whole run.
  while (numberStart > 0 && numberEnd - numberStart < kMaxNumberDigits + 1 && datagram[numberStart - 1] >= '0' &&
         datagram[numberStart - 1] <= '9') {
    --numberStart;
  }
  const size_t digits = numberEnd - numberStart;
  // Refusing a leading zero also refuses 0 itself, so a number found here is at least 1.
  if (digits == 0 || digits > kMaxNumberDigits || datagram[numberStart] == '0') return std::nullopt;
  if (numberStart < kTrailerOpen.size() ||
      datagram.substr(numberStart - kTrailerOpen.size(), kTrailerOpen.size()) != kTrailerOpen) {
    return std::nullopt;
  }
  int64_t number = 0;
  const char* first = datagram.data() + numberStart;
  const std::from_chars_result r = std::from_chars(first, first + digits, number);
  if (r.ec != std::errc() || r.ptr != first + digits) return std::nullopt;  // beyond 63 bits
  // The code is a view into the caller's datagram and lives no longer than that does.
  return Trailer{numberStart - kTrailerOpen.size(), number, mac};
}

void LinkKey::SetKey(std::string key) {
  if (key == key_) return;
  key_ = std::move(key);
  lastTaken_.reset();
}

std::optional<std::string> LinkKey::Code(Receiver receiver, std::string_view signedPart) {
  const std::string_view label = LabelFor(receiver);
  std::string message;
  message.reserve(label.size() + signedPart.size());
  message.append(label).append(signedPart);
  const std::optional<Mac> mac = hmac_.Sha256(key_, message);
  if (!mac) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(kHexDigits);
  for (uint8_t b : *mac) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 0xF]);
  }
  return hex;
}

std::optional<std::string> LinkKey::Seal(std::string_view text, int64_t nowUs) {
  if (!HasKey()) return std::string(text);
  // With 1000 sent last, a clock of 1000 or 400 gives 1001 and a clock of 1500 gives 1500.
  const int64_t number = nowUs > lastSent_ ? nowUs : lastSent_ + 1;
  std::string datagram(text);
  datagram.append(kTrailerOpen).append(std::to_string(number)).append(":");
  const Receiver peer = self_ == Receiver::Vantelo ? Receiver::Dovrel : Receiver::Vantelo;
  const std::optional<std::string> code = Code(peer, datagram);
  if (!code) return std::nullopt;
  // Moved only once the code exists, so a failed HMAC uses up no number.
  lastSent_ = number;
  datagram.append(*code).append("]");
  return datagram;
}

LinkKey::Opened LinkKey::Open(std::string_view datagram, int64_t nowUs) {
  const std::optional<Trailer> trailer = FindTrailer(datagram);
  if (!HasKey()) return Opened{trailer ? KeyCheck::PeerKeyed : KeyCheck::Plain, datagram};
  if (!trailer) return Opened{KeyCheck::NoCode, {}};
  // Cuts off the code and the "]" but keeps the ":", the same bytes that Seal passes to Code.
  const std::string_view signedPart = datagram.substr(0, datagram.size() - 1 - kHexDigits);
  const std::optional<std::string> code = Code(self_, signedPart);
  if (!code || !SameCode(*code, trailer->mac)) return Opened{KeyCheck::WrongCode, {}};
  // A number of 1...2^63-1 less a clock of 0 or more cannot overflow.
  const int64_t ahead = trailer->number - (nowUs > 0 ? nowUs : 0);
  // Both ends of the window are inside it: 60000000 ahead passes, 60000001 does not.
  if (ahead > kClockWindowUs || ahead < -kClockWindowUs) return Opened{KeyCheck::OutOfTime, {}, ahead};
  // An equal number is refused too, so a datagram delivered twice is taken once.
  if (lastTaken_ && trailer->number <= *lastTaken_) return Opened{KeyCheck::Replayed, {}};
  lastTaken_ = trailer->number;
  return Opened{KeyCheck::Verified, datagram.substr(0, trailer->start)};
}

}  // namespace linkmsg
