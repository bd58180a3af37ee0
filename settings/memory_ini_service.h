#pragma once
// The private-profile service over INI texts held in memory, one per file name.
#include <map>
#include <optional>
#include <string>

#include "settings/ini_service.h"

namespace settings {

/// Behaves like PortableIniService on a set of in-memory files keyed by their exact path.
class MemoryIniService final : public IniService {
 public:
  /// Puts a file with `text` at `file`, replacing any earlier one.
  void PutFile(std::string_view file, std::string text);
  /// The text at `file`; empty when there is no such file.
  std::optional<std::string> FileText(std::string_view file) const;

  uint32_t ReadKey(std::string_view file, std::string_view section, std::string_view key,
                   std::string_view defaultValue, std::span<char> buffer) override;
  bool WriteKey(std::string_view file, std::string_view section, std::string_view key,
                std::string_view value) override;

 private:
  std::map<std::string, std::string, std::less<>> files_;
};

}  // namespace settings
