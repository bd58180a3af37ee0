#include "platform/win32/win32_hmac.h"

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <climits>

namespace platform::win32 {
namespace {

bool Succeeded(NTSTATUS status) { return status >= 0; }

PUCHAR Bytes(std::string_view text) {
  // CNG takes no const pointers but only reads these; an empty text passes no pointer.
  return text.empty() ? nullptr : reinterpret_cast<PUCHAR>(const_cast<char*>(text.data()));
}

}  // namespace

Win32Hmac::Win32Hmac() {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (Succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr,
                                            BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
    algorithm_ = algorithm;
  }
}

Win32Hmac::~Win32Hmac() {
  if (algorithm_ != nullptr) BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), 0);
}

std::optional<linkmsg::Mac> Win32Hmac::Sha256(std::string_view key, std::string_view message) {
  if (algorithm_ == nullptr || key.size() > ULONG_MAX || message.size() > ULONG_MAX) return std::nullopt;
  // No buffer of ours for the hash object: CNG allocates it itself (Windows 7 and later).
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!Succeeded(BCryptCreateHash(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), &hash, nullptr, 0, Bytes(key),
                                  static_cast<ULONG>(key.size()), 0))) {
    return std::nullopt;
  }
  linkmsg::Mac mac{};
  const bool ok = Succeeded(BCryptHashData(hash, Bytes(message), static_cast<ULONG>(message.size()), 0)) &&
                  Succeeded(BCryptFinishHash(hash, mac.data(), static_cast<ULONG>(mac.size()), 0));
  BCryptDestroyHash(hash);
  if (!ok) return std::nullopt;
  return mac;
}

}  // namespace platform::win32
