// Any datagram: one message or a reason, never a crash or a read outside the datagram; a decoded
// message rebuilds into a text that decodes to the same message; the numeral readers agree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "linkmsg/link_codec.h"
#include "settings/number_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that AddressSanitizer sees any read past the end.
  const std::string copy(reinterpret_cast<const char*>(data), size);
  const std::string_view text(copy);
  for (const linkmsg::Receiver receiver : {linkmsg::Receiver::Vantelo, linkmsg::Receiver::Dovrel}) {
    const linkmsg::DecodeResult result = linkmsg::Decode(text, receiver);
    FUZZ_CHECK(result.message.has_value() == (result.reason == linkmsg::IgnoreReason::None));
    if (!result.message) continue;
    FUZZ_CHECK(text.substr(0, 5) == linkmsg::TagOf(*result.message));
    const std::string rebuilt = linkmsg::BuildMessage(*result.message);
    const linkmsg::DecodeResult again = linkmsg::Decode(rebuilt, receiver);
    FUZZ_CHECK(again.message.has_value() && *again.message == *result.message);
  }
  // A whole numeral reads the same as the leading number of the same text.
  if (const auto whole = settings::ParseNumeral(text)) {
    FUZZ_CHECK(settings::LeadingNumber(text) == *whole);
  }
  return 0;
}
