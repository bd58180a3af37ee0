#pragma once
// The private-profile service over INI texts held in memory, one per file name.
#include <map>
#include <optional>
#include <string>

#include "settings/ini_document.h"
#include "settings/ini_service.h"

namespace settings {

/// Behaves like PortableIniService on a set of in-memory files keyed by their exact path. Each
/// file is parsed once, when it is put or written, so any number of reads costs no more than one.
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
  bool TooLarge(std::string_view file) override;

 private:
  /// The file at `file` when there is one within kMaxIniFileBytes.
  const IniDocument* Readable(std::string_view file) const;

  std::map<std::string, IniDocument, std::less<>> files_;
};

}  // namespace settings
