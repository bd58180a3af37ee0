#pragma once
// The link key's HMAC from OpenSSL's libcrypto, for the native build.
#include "linkmsg/hmac.h"

namespace linkmsg {

class LibcryptoHmac final : public Hmac {
 public:
  std::optional<Mac> Sha256(std::string_view key, std::string_view message) override;
};

}  // namespace linkmsg
