/*
 * Serves key reads and writes from INI texts kept in a map, leaving parsing, editing and value
 * rules to IniDocument and its helpers. Documents are built from the stored text within a call, so
 * a text replaced through PutFile counts from the next one.
 */
#include "settings/memory_ini_service.h"

#include "settings/ini_document.h"

namespace settings {

void MemoryIniService::PutFile(std::string_view file, std::string text) {
  files_.insert_or_assign(std::string(file), std::move(text));
}

std::optional<std::string> MemoryIniService::FileText(std::string_view file) const {
  const auto it = files_.find(file);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

uint32_t MemoryIniService::ReadKey(std::string_view file, std::string_view section,
                                   std::string_view key, std::string_view defaultValue,
                                   std::span<char> buffer) {
  const auto it = files_.find(file);
  if (it == files_.end()) return CopyToBuffer(ServiceValue(std::nullopt, defaultValue), buffer);
  const IniDocument doc(it->second);
  return CopyToBuffer(ServiceValue(doc.Find(section, key), defaultValue), buffer);
}

bool MemoryIniService::WriteKey(std::string_view file, std::string_view section,
                                std::string_view key, std::string_view value) {
  const auto it = files_.find(file);
  // A missing file starts as empty text and enters the map only after Set succeeds, so a refused
  // write creates nothing.
  IniDocument doc(it == files_.end() ? std::string() : it->second);
  if (!doc.Set(section, key, value)) return false;
  PutFile(file, doc.Text());
  return true;
}

}  // namespace settings
