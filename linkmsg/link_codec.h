#pragma once
// Builds the text of every link message and takes a received datagram apart.
//
// Reading a numeric field: the text between its separators must be one numeral as a whole, blanks
// and tabs around it allowed (" 7", "10.5", "-3", "1e2", "&H1F", "+4"); text that is not one
// ("", "7a", "1 2") makes the message malformed. The value is rounded half to even (10.5 -> 10,
// 11.5 -> 12) and must fit its width, 16 bits for coordinates and the ball count, 32 bits for
// colours and ports, without wrapping ("&HFFFF" is 65535, too large for a coordinate). These are
// the rules of the settings switches (settings/number_conversion.h, NumeralToInt16/32).
//
// Why not the forgiving leading-number reading of the settings keys: it finds some number in any
// text ("abc" is 0, "12abc" is 12, "1 2" is 12), so no field would ever hold no number, and a
// damaged datagram would still move a cursor or rebuild a table. A field such as the "2,3" that
// "[POS][1,2,3]" leaves between its first "," and "]" is therefore not a number, and the message
// is dropped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/table_model.h"
#include "linkmsg/link_message.h"

namespace linkmsg {

/// "[IPP][host:port]".
std::string BuildAddress(std::string_view host, int32_t port);
/// "[VLM]" (large) or "[VLN]", then [n][cx,cy] and n + 1 groups [x,y,colour] for the object balls
/// 0...n, n being table.HighestIndex. Throws std::out_of_range when HighestIndex is outside
/// -1...20, which no table can hold.
std::string BuildBallList(const core::BallTable& table, bool large);
/// The other way: the cue ball (white) and the object balls 0...n of `list` placed into `table`
/// (core::PlaceBall), HighestIndex n; the entries after n keep their values. `list` is as Decode
/// gives it: n within -1...20 and n + 1 balls.
void TakeBallList(const BallListMessage& list, core::BallTable& table);
/// "[POS][x,y]".
std::string BuildPosition(int32_t x, int32_t y);
/// "[END]".
std::string BuildEnd();
/// "[BSP][x,y]".
std::string BuildAimPoint(int32_t x, int32_t y);
/// "[VTL]".
std::string BuildCaptureRequest();
/// The text of any decoded message; decoding it gives the same message back.
std::string BuildMessage(const LinkMessage& message);

/// A ball list coordinate: the shortest decimal text that reads back as the same single-precision
/// value, never with an exponent, "." as the point, whole values without one ("400", "10.5",
/// "0.0001"); zero of either sign is "0".
std::string FormatCoordinate(float v);

/// The program a datagram arrives at; each accepts only the tags sent towards it.
enum class Receiver : uint8_t {
  Vantelo,  ///< accepts "[BSP]" and "[VTL]"
  Dovrel,   ///< accepts "[IPP]", "[VLM]", "[VLN]", "[POS]" and "[END]"
};

/// Why a datagram was ignored.
enum class IgnoreReason : uint8_t {
  None,              ///< not ignored
  TooShort,          ///< fewer than five characters
  TagNotAccepted,    ///< the first five characters are no tag this receiver accepts
  MissingGroup,      ///< a "[" or "]" of a needed group is missing
  MissingField,      ///< a group lacks one of its "," or ":" separators
  NotANumber,        ///< a numeric field holds no numeral
  OutOfRange,        ///< a number does not fit its 16 or 32 bits
  BadBallCount,      ///< the ball count n lies outside -1...20
  MissingBallGroup,  ///< fewer than n + 1 ball groups follow
  BadPort,           ///< the port of "[IPP]" lies outside 1...65535
};

/// One line of text for a reason, such as "fewer ball groups than announced".
const char* Describe(IgnoreReason reason);

/// One decoded message, or none with the reason.
struct DecodeResult {
  std::optional<LinkMessage> message;
  IgnoreReason reason = IgnoreReason::None;  ///< None exactly when `message` holds a value
};

/// Takes one datagram apart for `receiver`. The tag is the first five characters, compared
/// exactly; the fields are found by searching forward from where the previous search stopped;
/// text after the last needed group is ignored. Any length and content is safe: the result is one
/// message or a reason, and nothing outside `datagram` is read.
DecodeResult Decode(std::string_view datagram, Receiver receiver);

}  // namespace linkmsg
