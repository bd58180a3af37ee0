#pragma once
// The system's own HMAC for the tests of every folder: libcrypto natively, CNG in the Windows
// build (whose test targets link platform_win32 for it).
#ifdef _WIN32
#include "platform/win32/win32_hmac.h"
#else
#include "linkmsg/libcrypto_hmac.h"
#endif

namespace linkmsg::testing {

inline Hmac& SystemHmac() {
#ifdef _WIN32
  static platform::win32::Win32Hmac hmac;
#else
  static LibcryptoHmac hmac;
#endif
  return hmac;
}

}  // namespace linkmsg::testing
