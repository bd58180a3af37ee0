#include "linkmsg/libcrypto_hmac.h"

#include <climits>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace linkmsg {

std::optional<Mac> LibcryptoHmac::Sha256(std::string_view key, std::string_view message) {
  // An empty view may carry no pointer at all; libcrypto wants one even for no bytes.
  static const unsigned char kNothing = 0;
  const auto* keyBytes = key.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(key.data());
  const auto* bytes = message.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(message.data());
  if (key.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  Mac mac{};
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()), bytes, message.size(), mac.data(), &length) ==
          nullptr ||
      length != mac.size()) {
    return std::nullopt;
  }
  return mac;
}

}  // namespace linkmsg
