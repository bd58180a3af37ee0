// Any datagram: one message or a reason, never a crash or a read outside the datagram; a decoded
// message rebuilds into a text that decodes to the same message; the numeral readers agree; a
// trailer found lies at the end in its exact form, and a receiver with a key takes only what its
// code verifies.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "linkmsg/libcrypto_hmac.h"
#include "linkmsg/link_codec.h"
#include "linkmsg/link_key.h"
#include "settings/number_conversion.h"

namespace {

// The number of the seed "keyed_end", an "[END]" sealed for Dovrel under "correct horse battery".
constexpr int64_t kSeedNumber = 1781471730000000;

}  // namespace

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
  if (const auto trailer = linkmsg::FindTrailer(text)) {
    FUZZ_CHECK(trailer->number > 0 && trailer->mac.size() == 2 * linkmsg::kMacBytes);
    FUZZ_CHECK(text.substr(trailer->start, 2) == "[#" && text.back() == ']');
    FUZZ_CHECK(trailer->mac.data() + trailer->mac.size() + 1 == text.data() + text.size());
  }
  // A fresh receiver each time: whatever verifies is the seed's own text, or a code found by
  // chance, which HMAC-SHA-256 makes no fuzzer find.
  static linkmsg::LibcryptoHmac hmac;
  linkmsg::LinkKey dovrel(hmac, linkmsg::Receiver::Dovrel);
  dovrel.SetKey("correct horse battery");
  const linkmsg::LinkKey::Opened opened = dovrel.Open(text, kSeedNumber);
  FUZZ_CHECK(linkmsg::Counts(opened.check) == (opened.check == linkmsg::KeyCheck::Verified));
  if (opened.check == linkmsg::KeyCheck::Verified) {
    FUZZ_CHECK(opened.text.data() == text.data() && opened.text.size() < text.size());
  }
  // A whole numeral reads the same as the leading number of the same text.
  if (const auto whole = settings::ParseNumeral(text)) {
    FUZZ_CHECK(settings::LeadingNumber(text) == *whole);
  }
  return 0;
}
