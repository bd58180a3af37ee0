#pragma once
// The private-profile service on any platform: INI files read and written with IniDocument.
#include <optional>
#include <string>

#include "settings/ini_service.h"

namespace settings {

/// Reads and writes INI files on disk. A read of a file that is missing, cannot be read or is
/// TooLarge gives the default. A write creates a missing file, changes only the line of its key
/// (or adds lines) and keeps every other byte; it fails, touching nothing, when the file exists
/// but cannot be read or is TooLarge, or when IsStorableEntry refuses the entry. Each read reads
/// the file again; a command that reads many keys takes the file once with ReadIniText.
class PortableIniService final : public IniService {
 public:
  uint32_t ReadKey(std::string_view file, std::string_view section, std::string_view key,
                   std::string_view defaultValue, std::span<char> buffer) override;
  bool WriteKey(std::string_view file, std::string_view section, std::string_view key,
                std::string_view value) override;
  bool TooLarge(std::string_view file) override;
};

/// The bytes of the INI file `file` as PortableIniService reads them; empty when the file is
/// missing, cannot be read or holds more than kMaxIniFileBytes.
std::optional<std::string> ReadIniText(std::string_view file);

}  // namespace settings
