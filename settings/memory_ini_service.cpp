/*
 * Keeps INI files as parsed documents in a map and serves reads and writes from it. Lookups
 * compare the path text exactly, so two spellings of one path are two files. A write replaces the
 * stored document with a changed copy, which later reads then see.
 */
#include "settings/memory_ini_service.h"

namespace settings {

void MemoryIniService::PutFile(std::string_view file, std::string text) {
  files_.insert_or_assign(std::string(file), IniDocument(std::move(text)));
}

std::optional<std::string> MemoryIniService::FileText(std::string_view file) const {
  const auto it = files_.find(file);
  if (it == files_.end()) return std::nullopt;
  return it->second.Text();
}

bool MemoryIniService::TooLarge(std::string_view file) {
  const auto it = files_.find(file);
  return it != files_.end() && it->second.Text().size() > kMaxIniFileBytes;
}

const IniDocument* MemoryIniService::Readable(std::string_view file) const {
  const auto it = files_.find(file);
  if (it == files_.end() || it->second.Text().size() > kMaxIniFileBytes) return nullptr;
  return &it->second;
}

uint32_t MemoryIniService::ReadKey(std::string_view file, std::string_view section,
                                   std::string_view key, std::string_view defaultValue,
                                   std::span<char> buffer) {
  const IniDocument* doc = Readable(file);
  return CopyToBuffer(ServiceValue(doc ? doc->Find(section, key) : std::nullopt, defaultValue), buffer);
}

bool MemoryIniService::WriteKey(std::string_view file, std::string_view section,
                                std::string_view key, std::string_view value) {
  // Readable gives null for a missing file and for an oversized one alike. Without this test an
  // oversized file would be taken as missing and replaced by one holding a single key.
  if (TooLarge(file)) return false;
  const IniDocument* doc = Readable(file);
  // Set works on a copy, so a refused entry leaves the stored document as it was.
  IniDocument changed = doc ? *doc : IniDocument();
  if (!changed.Set(section, key, value)) return false;
  files_.insert_or_assign(std::string(file), std::move(changed));
  return true;
}

}  // namespace settings
