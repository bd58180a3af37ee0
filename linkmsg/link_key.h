#pragma once
// The link key. Without one the protocol is the plain text of link_codec.h. With one, every
// datagram ends in a trailer "[#" seq ":" mac "]": seq is the sender's sequence number, mac the
// HMAC-SHA-256 (64 lower-case hex digits) of a label naming the receiving program followed by
// the datagram up to and including the ":". The decoder ignores text after a message's last
// group, so a program without a key reads a keyed datagram as the message it carries.
//
// A receiver with a key takes a datagram only when its code verifies and its number is new:
// above the last number it took, and within kClockWindowUs of its own clock. Sequence numbers
// are the sender's clock in microseconds since 1970 (UTC), kept rising within a run:
//   - a sender that restarts starts past every number of its earlier run (it never runs ahead of
//     its clock by more than one per datagram sent within the same microsecond), so the peer's
//     memory of the last number never locks it out;
//   - within a run a replay fails on the number; a receiver that restarted has forgotten the
//     number, but the window still refuses whatever was recorded more than a minute before, so
//     an old datagram never counts again. What stays open is the replay, right after a
//     receiver's restart, of a datagram from the minute before, until the peer's next datagram
//     raises the number;
//   - the price is that the two machines' clocks must agree within the window; a receiver that
//     finds the peer's clock off by more says so (KeyCheck::OutOfTime).
// The label names the receiver because both directions share one key: a datagram sent back at
// its own sender never verifies, and cannot raise the number that sender takes from its peer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "linkmsg/hmac.h"
#include "linkmsg/link_codec.h"

namespace linkmsg {

/// How far a keyed datagram's number may lie from the receiver's clock, microseconds.
inline constexpr int64_t kClockWindowUs = 60'000'000;

/// What a receiver makes of one datagram from its peer.
enum class KeyCheck : uint8_t {
  Plain,       ///< no key here and no trailer: the protocol without a key
  Verified,    ///< a key here, a valid code and a new number within the window
  PeerKeyed,   ///< no key here, but a trailer: the peer has a key; the message reads as it stands
  NoCode,      ///< a key here, but no trailer: the peer has no key
  WrongCode,   ///< a key here, and the code does not verify: another key, or altered or forged
  Replayed,    ///< a valid code on a number not above the last one taken
  OutOfTime,   ///< a valid code on a number more than kClockWindowUs from this clock
};

/// True for the checks whose message counts: Plain, Verified and PeerKeyed.
bool Counts(KeyCheck check);

/// The trailer at the end of a datagram, if it ends in one.
struct Trailer {
  size_t start = 0;     ///< where "[#" begins: the message text is the datagram before it
  int64_t number = 0;   ///< the sequence number, 1 or more
  std::string_view mac; ///< the 64 hex digits
};
/// The datagram's trailer: "[#", 1 to 19 digits without a leading zero that fit 63 bits, ":",
/// 64 lower-case hex digits and "]" at its very end; empty for anything else.
std::optional<Trailer> FindTrailer(std::string_view datagram);

/// One program's end of the link key: the key, the numbers it sent and the last one it took.
class LinkKey {
 public:
  /// `self` is the program this end belongs to; the peer is the other. No key until SetKey.
  LinkKey(Hmac& hmac, Receiver self) : hmac_(hmac), self_(self) {}  // we don't own `hmac`

  /// The key (empty: none). Another key than before forgets the peer's last number; the same
  /// one again keeps it, so that saving the settings twice lets no recorded datagram count again.
  void SetKey(std::string key);
  bool HasKey() const { return !key_.empty(); }

  /// The datagram that carries `text` to the peer: `text` itself without a key; with one,
  /// `text` and its trailer, numbered `nowUs` (the clock, microseconds since 1970 UTC) or one
  /// above the previous number if that is not less. Empty when the system's HMAC failed.
  std::optional<std::string> Seal(std::string_view text, int64_t nowUs);

  struct Opened {
    KeyCheck check = KeyCheck::Plain;
    std::string_view text;  ///< the message to decode: the datagram without a verified trailer
    int64_t aheadUs = 0;    ///< OutOfTime: how far the number lies ahead of this clock (< 0: behind)
  };
  /// Checks a datagram that came from the peer's address; a Verified number becomes the last
  /// one taken. Without a key the text is the whole datagram, as the decoder has always read it.
  /// A valid code on a number outside the window is OutOfTime even when the number was passed
  /// already: the receiver cannot tell a peer whose clock went wrong from a recording older than
  /// the window, and only the first is the user's to mend, so that is what is told.
  Opened Open(std::string_view datagram, int64_t nowUs);

  /// Forgets the peer's last number, for a new peer.
  void ForgetPeer() { lastTaken_.reset(); }

 private:
  /// The hex code of `signedPart` (the datagram up to the trailer's ":") for `receiver`.
  std::optional<std::string> Code(Receiver receiver, std::string_view signedPart);

  Hmac& hmac_;
  Receiver self_;
  std::string key_;
  int64_t lastSent_ = 0;
  std::optional<int64_t> lastTaken_;
};

}  // namespace linkmsg
