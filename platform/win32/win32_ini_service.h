#pragma once
// The private-profile service of Windows behind the IniService interface (Windows build only).
#include "settings/ini_service.h"

namespace platform::win32 {

/// Calls GetPrivateProfileStringW and WritePrivateProfileStringW with the UTF-8 texts of the
/// interface turned into UTF-16, so that a folder named in any characters is found. The system
/// keeps the file in the ANSI code page (or in the Unicode form its byte order mark names) and
/// hands values back in UTF-16, which come back as UTF-8. `file` must be a full path (a bare name
/// would be looked up in the Windows folder). A name or value holding a NUL is refused (read: the
/// default; write: false), since the system would cut it, and so is a TooLarge file.
class Win32IniService final : public settings::IniService {
 public:
  uint32_t ReadKey(std::string_view file, std::string_view section, std::string_view key,
                   std::string_view defaultValue, std::span<char> buffer) override;
  bool WriteKey(std::string_view file, std::string_view section, std::string_view key,
                std::string_view value) override;
  bool TooLarge(std::string_view file) override;
};

}  // namespace platform::win32
