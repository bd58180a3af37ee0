#pragma once
// HMAC-SHA-256 from the system's own cryptography: the service behind the link key.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace linkmsg {

inline constexpr size_t kMacBytes = 32;
using Mac = std::array<uint8_t, kMacBytes>;

/// Implementations: LibcryptoHmac (OpenSSL's libcrypto, the native build) and, in the Windows
/// build, platform::win32::Win32Hmac over CNG (bcrypt.dll). No code of ours computes a hash.
class Hmac {
 public:
  virtual ~Hmac() = default;
  /// The HMAC-SHA-256 of `message` under `key`, both taken as bytes (a key longer than the hash's
  /// 64-byte block is hashed first, as HMAC does). Empty when the system's provider fails.
  virtual std::optional<Mac> Sha256(std::string_view key, std::string_view message) = 0;
};

}  // namespace linkmsg
