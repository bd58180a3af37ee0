#pragma once
// The private-profile service of Windows behind the IniService interface (Windows build only).
#include "settings/ini_service.h"

namespace platform::win32 {

/// Calls GetPrivateProfileStringA and WritePrivateProfileStringA. Texts are in the ANSI code page;
/// `file` must be a full path (a bare name would be looked up in the Windows folder). A name or
/// value holding a NUL is refused (read: the default; write: false), since the system would cut it.
class Win32IniService final : public settings::IniService {
 public:
  uint32_t ReadKey(std::string_view file, std::string_view section, std::string_view key,
                   std::string_view defaultValue, std::span<char> buffer) override;
  bool WriteKey(std::string_view file, std::string_view section, std::string_view key,
                std::string_view value) override;
};

}  // namespace platform::win32
