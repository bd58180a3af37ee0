#pragma once
// The seven link messages between the main program and Dovrel, as decoded values.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace linkmsg {

inline constexpr std::string_view kAddressTag = "[IPP]";         ///< main program -> Dovrel
inline constexpr std::string_view kBallListLargeTag = "[VLM]";   ///< main program -> Dovrel, 1024 layout
inline constexpr std::string_view kBallListTag = "[VLN]";        ///< main program -> Dovrel, 800 layout
inline constexpr std::string_view kPositionTag = "[POS]";        ///< main program -> Dovrel
inline constexpr std::string_view kEndTag = "[END]";             ///< main program -> Dovrel
inline constexpr std::string_view kAimPointTag = "[BSP]";        ///< Dovrel -> main program
inline constexpr std::string_view kCaptureRequestTag = "[VTL]";  ///< Dovrel -> main program

/// "[IPP]": where the main program can be reached.
struct AddressMessage {
  std::string host;  ///< the sender's address text, as received
  int32_t port = 0;  ///< the sender's UDP port, 1...65535
  friend bool operator==(const AddressMessage&, const AddressMessage&) = default;
};

/// One object ball of a ball list.
struct BallGroup {
  int16_t x = 0;       ///< centre, window pixels
  int16_t y = 0;       ///< centre, window pixels
  int32_t colour = 0;  ///< 0x00BBGGRR
  friend bool operator==(const BallGroup&, const BallGroup&) = default;
};

/// "[VLM]" / "[VLN]": the recognised balls.
struct BallListMessage {
  bool large = false;            ///< "[VLM]": captured with the 1024 layout
  int16_t n = -1;                ///< highest object ball index, -1...20
  int16_t cueX = 0, cueY = 0;    ///< cue ball centre, window pixels
  std::vector<BallGroup> balls;  ///< object balls 0...n (n + 1 entries)
  friend bool operator==(const BallListMessage&, const BallListMessage&) = default;
};

/// "[POS]": the main program's cursor over the game window.
struct PositionMessage {
  int16_t x = 0, y = 0;  ///< window pixels
  friend bool operator==(const PositionMessage&, const PositionMessage&) = default;
};

/// "[END]": the aim has ended.
struct EndMessage {
  friend bool operator==(const EndMessage&, const EndMessage&) = default;
};

/// "[BSP]": where the main program is to put the game's cursor.
struct AimPointMessage {
  int16_t x = 0, y = 0;  ///< window pixels
  friend bool operator==(const AimPointMessage&, const AimPointMessage&) = default;
};

/// "[VTL]": capture the table again.
struct CaptureRequestMessage {
  friend bool operator==(const CaptureRequestMessage&, const CaptureRequestMessage&) = default;
};

using LinkMessage = std::variant<AddressMessage, BallListMessage, PositionMessage, EndMessage,
                                 AimPointMessage, CaptureRequestMessage>;

/// The tag that starts the text of `message`.
std::string_view TagOf(const LinkMessage& message);

}  // namespace linkmsg
