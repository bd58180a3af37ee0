// One contract, every Hmac: the test vectors of RFC 4231 (HMAC-SHA-256) against the system's
// cryptography, libcrypto natively and CNG in the Windows build (run under Wine).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#ifdef _WIN32
#include "platform/win32/win32_hmac.h"
#else
#include "linkmsg/libcrypto_hmac.h"
#endif

namespace linkmsg {
namespace {

// One Hmac to test. `make` builds a new object for each test, so nothing carries over from one
// test to the next.
struct Implementation {
  const char* name;
  std::function<std::unique_ptr<Hmac>()> make;
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the object.
void PrintTo(const Implementation& i, std::ostream* os) { *os << i.name; }

class HmacContract : public testing::TestWithParam<Implementation> {};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Writes only the first `bytes` bytes, so that a shortened code can be compared; `bytes` must not
// exceed the size of a Mac.
std::string Hex(const Mac& mac, size_t bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes; ++i) out.append({kHex[mac[i] >> 4], kHex[mac[i] & 0xF]});
  return out;
}

TEST_P(HmacContract, GivesTheCodesOfRfc4231) {
  std::string key4;
  // Gives the 25 bytes 0x01 to 0x19.
  for (char c = 0x01; c <= 0x19; ++c) key4.push_back(c);
  struct Case {
    const char* name;
    std::string key;
    std::string data;
    const char* want;  ///< hex; case 5 checks the 128 bits the RFC gives
  };
  // Cases 6 and 7 have keys of 131 bytes, more than the 64-byte block of SHA-256, so HMAC hashes
  // them first.
  const Case cases[] = {
      {"1", Repeat('\x0b', 20), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"2 a key shorter than the output", "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"3", Repeat('\xaa', 20), Repeat('\xdd', 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"4", key4, Repeat('\xcd', 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"5 truncated", Repeat('\x0c', 20), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
      {"6 a key longer than the block", Repeat('\xaa', 131), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"7 key and data longer than the block", Repeat('\xaa', 131),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
       "be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  const std::unique_ptr<Hmac> hmac = GetParam().make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Mac> mac = hmac->Sha256(c.key, c.data);
    ASSERT_TRUE(mac.has_value());
    // Two digits make a byte: the 32 digits of case 5 compare 16 bytes, the 64 digits of the
    // others all 32.
    EXPECT_EQ(Hex(*mac, std::string_view(c.want).size() / 2), c.want);
  }
}

// The same object serves one call after another, and a code depends on every byte of both.
TEST_P(HmacContract, OneObjectForManyCodes) {
  const std::unique_ptr<Hmac> hmac = GetParam().make();
  const std::optional<Mac> first = hmac->Sha256("Jefe", "what do ya want for nothing?");
  for (int i = 0; i < 100; ++i) ASSERT_EQ(hmac->Sha256("Jefe", "what do ya want for nothing?"), first);
  EXPECT_NE(hmac->Sha256("Jefe", "what do ya want for nothing!"), first);
  EXPECT_NE(hmac->Sha256("Jeff", "what do ya want for nothing?"), first);
  // The explicit length 28 keeps what follows the NUL; from the pointer alone the string would end
  // after 15 characters. The NUL stands where the first text has a blank, so the two differ in one
  // byte.
  EXPECT_NE(hmac->Sha256("Jefe", std::string("what do ya want\0for nothing?", 28)), first) << "a NUL is a byte";
}

const Implementation kImplementations[] = {
#ifdef _WIN32
    {"Cng", [] { return std::make_unique<platform::win32::Win32Hmac>(); }},
#else
    {"Libcrypto", [] { return std::make_unique<LibcryptoHmac>(); }},
#endif
};

// GoogleTest allows only letters, digits and underscores in these names and wants each one
// different, so a new entry's `name` must keep to that.
INSTANTIATE_TEST_SUITE_P(Systems, HmacContract, testing::ValuesIn(kImplementations),
                         [](const testing::TestParamInfo<Implementation>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace linkmsg
