/*
 * Turns the link's messages into datagram text and datagram text back into messages. Decode checks
 * the length, then whether the tag is one the receiver takes, and hands the rest to the reader for
 * that tag, which returns either a whole message or the first reason it met. The Build functions
 * write the same bracketed groups, and BuildMessage picks among them by the message's type.
 * Nothing is kept between calls. A ball list's count is the highest ball index, not the number of
 * balls, in both directions.
 */
#include "linkmsg/link_codec.h"

#include <charconv>
#include <stdexcept>

#include "settings/number_conversion.h"

namespace linkmsg {
namespace {

// Decode compares exactly this many leading characters with the tag constants, "[END]" for
// example, so a tag of another length could never match.
constexpr size_t kTagLength = 5;
constexpr size_t kNotFound = std::string_view::npos;

void AppendPair(std::string& out, int32_t a, int32_t b) {
  out.append("[").append(std::to_string(a)).append(",").append(std::to_string(b)).append("]");
}

// Field readers: the value, or the reason the message is malformed.
template <typename T>
struct Field {
  // `value` means something only while `reason` is None; a failed read leaves 0 there, which is
  // also a valid number.
  T value{};
  IgnoreReason reason = IgnoreReason::None;
};

// Two steps keep two failures apart: text that is no numeral gives NotANumber, while a numeral
// without an int16_t value, such as 40000, gives OutOfRange.
Field<int16_t> Read16(std::string_view text) {
  if (!settings::ParseNumeral(text)) return {0, IgnoreReason::NotANumber};
  const std::optional<int16_t> v = settings::NumeralToInt16(text);
  if (!v) return {0, IgnoreReason::OutOfRange};
  return {*v, IgnoreReason::None};
}

Field<int32_t> Read32(std::string_view text) {
  if (!settings::ParseNumeral(text)) return {0, IgnoreReason::NotANumber};
  const std::optional<int32_t> v = settings::NumeralToInt32(text);
  if (!v) return {0, IgnoreReason::OutOfRange};
  return {*v, IgnoreReason::None};
}

DecodeResult Ignored(IgnoreReason reason) { return DecodeResult{std::nullopt, reason}; }

// "[a<sep>b]" searched from the start of `rest`: the texts of a and b.
struct TwoFields {
  // Both are views into the searched text and hold only as long as it does.
  std::string_view first, second;
  IgnoreReason reason = IgnoreReason::None;
};

TwoFields FindPair(std::string_view rest, char separator) {
  // Each search starts at the previous hit, which keeps the three marks in order. For "[12,-7]"
  // the marks are at 0, 3 and 6, so the fields are the 2 characters from 1, "12", and the 2 from
  // 4, "-7".
  const size_t a = rest.find('[');
  if (a == kNotFound) return {{}, {}, IgnoreReason::MissingGroup};
  const size_t b = rest.find(separator, a);
  if (b == kNotFound) return {{}, {}, IgnoreReason::MissingField};
  const size_t c = rest.find(']', b);
  if (c == kNotFound) return {{}, {}, IgnoreReason::MissingGroup};
  return {rest.substr(a + 1, b - a - 1), rest.substr(b + 1, c - b - 1)};
}

// The next group "[...]" at or after `from`: its inner text, and `from` moved past its "]".
std::optional<std::string_view> NextGroup(std::string_view rest, size_t& from) {
  const size_t open = rest.find('[', from);
  if (open == kNotFound) return std::nullopt;
  const size_t close = rest.find(']', open);
  if (close == kNotFound) return std::nullopt;
  // `from` moves only when a complete group was found, so repeated calls walk the groups in order
  // and skip whatever stands between them.
  from = close + 1;
  return rest.substr(open + 1, close - open - 1);
}

DecodeResult DecodeXY(std::string_view rest, bool aimPoint) {
  const TwoFields f = FindPair(rest, ',');
  if (f.reason != IgnoreReason::None) return Ignored(f.reason);
  const Field<int16_t> x = Read16(f.first);
  if (x.reason != IgnoreReason::None) return Ignored(x.reason);
  const Field<int16_t> y = Read16(f.second);
  if (y.reason != IgnoreReason::None) return Ignored(y.reason);
  if (aimPoint) return DecodeResult{AimPointMessage{x.value, y.value}};
  return DecodeResult{PositionMessage{x.value, y.value}};
}

DecodeResult DecodeAddress(std::string_view rest) {
  const TwoFields f = FindPair(rest, ':');
  if (f.reason != IgnoreReason::None) return Ignored(f.reason);
  // Read as 32 bits because ports go beyond int16_t: 40000 is a valid port that Read16 would
  // refuse.
  const Field<int32_t> port = Read32(f.second);
  if (port.reason != IgnoreReason::None) return Ignored(port.reason);
  if (port.value < 1 || port.value > 65535) return Ignored(IgnoreReason::BadPort);
  // The host is copied into a string of its own, since `f.first` only points into the datagram.
  return DecodeResult{AddressMessage{std::string(f.first), port.value}};
}

DecodeResult DecodeBallList(std::string_view rest, bool large) {
  BallListMessage list;
  list.large = large;
  size_t from = 0;

  const std::optional<std::string_view> countGroup = NextGroup(rest, from);
  if (!countGroup) return Ignored(IgnoreReason::MissingGroup);
  const Field<int16_t> n = Read16(*countGroup);
  if (n.reason != IgnoreReason::None) return Ignored(n.reason);
  // This must come before the reserve and the loop below. -1 stands for no object balls and makes
  // the reserve 0; anything lower would turn into a huge size_t there.
  if (n.value < -1 || n.value > 20) return Ignored(IgnoreReason::BadBallCount);
  list.n = n.value;

  const std::optional<std::string_view> cueGroup = NextGroup(rest, from);
  if (!cueGroup) return Ignored(IgnoreReason::MissingGroup);
  const size_t comma = cueGroup->find(',');
  if (comma == kNotFound) return Ignored(IgnoreReason::MissingField);
  const Field<int16_t> cx = Read16(cueGroup->substr(0, comma));
  if (cx.reason != IgnoreReason::None) return Ignored(cx.reason);
  const Field<int16_t> cy = Read16(cueGroup->substr(comma + 1));
  if (cy.reason != IgnoreReason::None) return Ignored(cy.reason);
  list.cueX = cx.value;
  list.cueY = cy.value;

  // An announced 1 means balls 0 and 1, so "[1][400,200][10,20,255][30,40,255]" is complete, and
  // without its last group it ends in MissingBallGroup.
  list.balls.reserve(static_cast<size_t>(list.n + 1));
  for (int k = 0; k <= list.n; ++k) {
    const std::optional<std::string_view> group = NextGroup(rest, from);
    if (!group) return Ignored(IgnoreReason::MissingBallGroup);
    const size_t first = group->find(',');
    // The guard avoids searching from npos + 1, which wraps to 0; the single test of `second` then
    // covers a missing first or second comma. In "10,20,255" the commas are at 2 and 5, which
    // gives "10", "20" and "255".
    const size_t second = first == kNotFound ? kNotFound : group->find(',', first + 1);
    if (second == kNotFound) return Ignored(IgnoreReason::MissingField);
    const Field<int16_t> x = Read16(group->substr(0, first));
    if (x.reason != IgnoreReason::None) return Ignored(x.reason);
    const Field<int16_t> y = Read16(group->substr(first + 1, second - first - 1));
    if (y.reason != IgnoreReason::None) return Ignored(y.reason);
    const Field<int32_t> colour = Read32(group->substr(second + 1));
    if (colour.reason != IgnoreReason::None) return Ignored(colour.reason);
    list.balls.push_back(BallGroup{x.value, y.value, colour.value});
  }
  return DecodeResult{std::move(list)};
}

// The two receivers' sets do not overlap, so a message sent to the wrong side is refused by its
// tag before its fields are read.
bool Accepts(Receiver receiver, std::string_view tag) {
  if (receiver == Receiver::Vantelo) return tag == kAimPointTag || tag == kCaptureRequestTag;
  return tag == kAddressTag || tag == kBallListLargeTag || tag == kBallListTag ||
         tag == kPositionTag || tag == kEndTag;
}

}  // namespace

std::string_view TagOf(const LinkMessage& message) {
  // There is no catch-all overload, so a new message type does not compile until it is given a tag
  // here.
  struct Visitor {
    std::string_view operator()(const AddressMessage&) const { return kAddressTag; }
    std::string_view operator()(const BallListMessage& m) const {
      return m.large ? kBallListLargeTag : kBallListTag;
    }
    std::string_view operator()(const PositionMessage&) const { return kPositionTag; }
    std::string_view operator()(const EndMessage&) const { return kEndTag; }
    std::string_view operator()(const AimPointMessage&) const { return kAimPointTag; }
    std::string_view operator()(const CaptureRequestMessage&) const { return kCaptureRequestTag; }
  };
  return std::visit(Visitor{}, message);
}

std::string FormatCoordinate(float v) {
  // Negative zero also compares equal to 0 and would otherwise be written as "-0".
  if (v == 0.0f) return "0";
  // Fixed notation with no precision given is the shortest text that reads back as `v`; 64
  // characters hold every float (the longest, the smallest subnormal, needs 48).
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
  // to_chars writes no terminating null; `r.ptr` marks the end of the text.
  return std::string(buffer, r.ptr);
}

std::string BuildAddress(std::string_view host, int32_t port) {
  std::string out(kAddressTag);
  out.append("[").append(host).append(":").append(std::to_string(port)).append("]");
  return out;
}

std::string BuildBallList(const core::BallTable& table, bool large) {
  // Checked before anything is written, as the loop below indexes Balls up to HighestIndex. With
  // -1 the text ends after the cue group.
  if (table.HighestIndex < -1 || table.HighestIndex >= core::kObjectBallSlots) {
    throw std::out_of_range("HighestIndex outside -1...20");
  }
  std::string out(large ? kBallListLargeTag : kBallListTag);
  out.append("[").append(std::to_string(table.HighestIndex)).append("]");
  out.append("[").append(FormatCoordinate(table.Cue.X)).append(",");
  out.append(FormatCoordinate(table.Cue.Y)).append("]");
  for (int i = 0; i <= table.HighestIndex; ++i) {
    const core::BallRecord& b = table.Balls[static_cast<size_t>(i)];
    out.append("[").append(FormatCoordinate(b.X)).append(",").append(FormatCoordinate(b.Y));
    out.append(",").append(std::to_string(b.Colour)).append("]");
  }
  return out;
}

// The list must hold n + 1 balls, as a decoded one does; with fewer, `at` throws. Slots above n
// are not touched, so readers of the table must stop at HighestIndex. The message carries no
// colour for the cue ball, hence the fixed kWhite.
void TakeBallList(const BallListMessage& list, core::BallTable& table) {
  table.HighestIndex = list.n;
  core::PlaceBall(table.Cue, core::kCueNumber, list.cueX, list.cueY, core::kWhite);
  for (int16_t k = 0; k <= list.n; ++k) {
    const BallGroup& g = list.balls.at(static_cast<size_t>(k));
    core::PlaceBall(table.Balls.at(static_cast<size_t>(k)), k, g.x, g.y, g.colour);
  }
}

// The receiver reads both numbers through Read16, so they must fit int16_t: 40000 is written here
// but refused there as OutOfRange.
std::string BuildPosition(int32_t x, int32_t y) {
  std::string out(kPositionTag);
  AppendPair(out, x, y);
  return out;
}

std::string BuildEnd() { return std::string(kEndTag); }

std::string BuildAimPoint(int32_t x, int32_t y) {
  std::string out(kAimPointTag);
  AppendPair(out, x, y);
  return out;
}

std::string BuildCaptureRequest() { return std::string(kCaptureRequestTag); }

std::string BuildMessage(const LinkMessage& message) {
  struct Visitor {
    std::string operator()(const AddressMessage& m) const { return BuildAddress(m.host, m.port); }
    std::string operator()(const BallListMessage& m) const {
      // Going through a table leaves one writer for ball lists. A float holds every int16_t
      // exactly, so the coordinates lose no digits on the way.
      core::BallTable table;
      TakeBallList(m, table);
      return BuildBallList(table, m.large);
    }
    std::string operator()(const PositionMessage& m) const { return BuildPosition(m.x, m.y); }
    std::string operator()(const EndMessage&) const { return BuildEnd(); }
    std::string operator()(const AimPointMessage& m) const { return BuildAimPoint(m.x, m.y); }
    std::string operator()(const CaptureRequestMessage&) const { return BuildCaptureRequest(); }
  };
  return std::visit(Visitor{}, message);
}

const char* Describe(IgnoreReason reason) {
  switch (reason) {
    case IgnoreReason::None: return "decoded";
    case IgnoreReason::TooShort: return "shorter than five characters";
    case IgnoreReason::TagNotAccepted: return "tag not accepted";
    case IgnoreReason::MissingGroup: return "missing group";
    case IgnoreReason::MissingField: return "group lacks a field";
    case IgnoreReason::NotANumber: return "field is not a number";
    case IgnoreReason::OutOfRange: return "number out of range";
    case IgnoreReason::BadBallCount: return "ball count outside -1...20";
    case IgnoreReason::MissingBallGroup: return "fewer ball groups than announced";
    case IgnoreReason::BadPort: return "port outside 1...65535";
  }
  // Reached only by a value outside the enumerators. Every text here is a literal, so the caller
  // frees nothing.
  return "unknown";
}

DecodeResult Decode(std::string_view datagram, Receiver receiver) {
  if (datagram.size() < kTagLength) return Ignored(IgnoreReason::TooShort);
  const std::string_view tag = datagram.substr(0, kTagLength);
  if (!Accepts(receiver, tag)) return Ignored(IgnoreReason::TagNotAccepted);
  const std::string_view rest = datagram.substr(kTagLength);
  if (tag == kPositionTag) return DecodeXY(rest, false);
  if (tag == kAimPointTag) return DecodeXY(rest, true);
  if (tag == kAddressTag) return DecodeAddress(rest);
  if (tag == kBallListLargeTag) return DecodeBallList(rest, true);
  if (tag == kBallListTag) return DecodeBallList(rest, false);
  // Neither this message nor the next has fields, so text after the tag is not looked at.
  if (tag == kEndTag) return DecodeResult{EndMessage{}};
  // Accepts has already refused unknown tags, which leaves only the capture request. A tag added
  // there needs its own line above, or it would be decoded as this message.
  return DecodeResult{CaptureRequestMessage{}};
}

}  // namespace linkmsg
