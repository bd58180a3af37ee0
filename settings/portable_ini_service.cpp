/*
 * Serves INI keys straight from disk and keeps nothing between calls, so a change made by another
 * program shows at the next read. Reads and writes both load the whole file through LoadFile,
 * which enforces the size limit, and parse it into an IniDocument. A write then puts the complete
 * text back.
 */
#include "settings/portable_ini_service.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "text/utf8_text.h"
#include "settings/ini_document.h"

namespace settings {
namespace {

std::filesystem::path PathOf(std::string_view file) { return text::PathFromUtf8(file); }

// The file's bytes; empty when it is missing, cannot be read or is too large. The reading stops
// just past the limit, however large the file is.
std::optional<std::string> LoadFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char chunk[16 * 1024];
  // The last, short block makes read fail although bytes arrived, so gcount decides. A file of
  // 20000 bytes gives 16384, then 3616 with a failed read, then 0, which ends the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxIniFileBytes) return std::nullopt;
  }
  // Reaching the end of the file sets only eof and fail; bad means a real read error, and the
  // partial text is dropped.
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> ReadIniText(std::string_view file) { return LoadFile(PathOf(file)); }

bool PortableIniService::TooLarge(std::string_view file) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(PathOf(file), ec);
  return !ec && size > kMaxIniFileBytes;
}

uint32_t PortableIniService::ReadKey(std::string_view file, std::string_view section,
                                     std::string_view key, std::string_view defaultValue,
                                     std::span<char> buffer) {
  const std::optional<std::string> text = LoadFile(PathOf(file));
  if (!text) return CopyToBuffer(ServiceValue(std::nullopt, defaultValue), buffer);
  const IniDocument doc(*text);
  return CopyToBuffer(ServiceValue(doc.Find(section, key), defaultValue), buffer);
}

bool PortableIniService::WriteKey(std::string_view file, std::string_view section,
                                  std::string_view key, std::string_view value) {
  const std::filesystem::path path = PathOf(file);
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  // A missing file is no error here; ec is set when its existence could not be determined, and
  // then nothing is created.
  if (ec) return false;
  std::optional<std::string> text = exists ? LoadFile(path) : std::string();
  // An existing file that cannot be read must not be replaced by a file holding one key.
  if (!text) return false;
  IniDocument doc(std::move(*text));
  if (!doc.Set(section, key, value)) return false;
  // Opening empties the file, so the old text must be loaded and the entry accepted by Set before
  // this point.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(doc.Text().data(), static_cast<std::streamsize>(doc.Text().size()));
  // Closing flushes the buffered bytes, so a full disk may show only now; the result is therefore
  // taken afterwards.
  out.close();
  return !out.fail();
}

}  // namespace settings
