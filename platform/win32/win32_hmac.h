#pragma once
// CNG's HMAC-SHA-256 behind the link key's Hmac interface (Windows build only).
#include "linkmsg/hmac.h"

namespace platform::win32 {

/// Opens the SHA-256 provider of bcrypt.dll in HMAC mode once and keeps it for its life; each
/// Sha256 makes one hash object with the key, hashes the message and destroys the object. A
/// provider that cannot be opened makes every Sha256 empty. GUI thread only.
class Win32Hmac final : public linkmsg::Hmac {
 public:
  Win32Hmac();
  ~Win32Hmac() override;
  Win32Hmac(const Win32Hmac&) = delete;
  Win32Hmac& operator=(const Win32Hmac&) = delete;

  std::optional<linkmsg::Mac> Sha256(std::string_view key, std::string_view message) override;

 private:
  void* algorithm_ = nullptr;  ///< BCRYPT_ALG_HANDLE
};

}  // namespace platform::win32
