// Any INI text and any entry: lookups never crash; a storable entry, once set, reads back, and
// every other key keeps its value; the service's buffer copy never passes the buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "settings/ini_document.h"

namespace {

// Strips blanks at both ends but leaves line feeds alone. The result is a view into the caller's
// text, which must outlive it.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Tells whether two names mean the same entry part: outer blanks and ASCII case are ignored, so "
// Key" equals "kEY". Other bytes must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // The order of these calls fixes how input bytes map to fields, so changing it gives saved
  // inputs another meaning. The text takes what remains and must come last.
  const std::string section = in.ConsumeRandomLengthString(32);
  const std::string key = in.ConsumeRandomLengthString(32);
  const std::string value = in.ConsumeRandomLengthString(64);
  const std::string otherSection = in.ConsumeRandomLengthString(32);
  const std::string otherKey = in.ConsumeRandomLengthString(32);
  const size_t bufferSize = in.ConsumeIntegralInRange<size_t>(0, 300);
  const std::string text = in.ConsumeRemainingBytesAsString();

  settings::IniDocument doc(text);
  // Copied into a string before Set changes the document, so the later comparison does not depend
  // on a view into the old text.
  const std::optional<std::string> otherBefore = [&]() -> std::optional<std::string> {
    const auto v = doc.Find(otherSection, otherKey);
    return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
  }();

  // One guard byte lies past the size handed over; it must still be '#' afterwards. It also keeps
  // the vector non-empty when the size is 0.
  std::vector<char> buffer(bufferSize + 1, '#');
  const uint32_t n = settings::CopyToBuffer(
      settings::ServiceValue(doc.Find(section, key), "default"), std::span<char>(buffer.data(), bufferSize));
  FUZZ_CHECK(buffer[bufferSize] == '#');
  // The count leaves out the terminator, so a buffer of 300 holds at most 299 characters. With
  // size 0 there is no room even for the terminator.
  FUZZ_CHECK(bufferSize == 0 ? n == 0 : n < bufferSize && buffer[n] == '\0');

  const bool storable = settings::IsStorableEntry(section, key, value);
  FUZZ_CHECK(doc.Set(section, key, value) == storable);
  if (!storable) {
    // A refused entry must leave the text unchanged byte for byte.
    FUZZ_CHECK(doc.Text() == text);
    return 0;
  }
  // Values read back without outer blanks: " a " is found as "a".
  FUZZ_CHECK(doc.Find(section, key) == std::optional<std::string_view>(Trim(value)));
  // A fresh parse of the new text reads the same.
  FUZZ_CHECK(settings::IniDocument(doc.Text()).Find(section, key) ==
             std::optional<std::string_view>(Trim(value)));
  // If both names match, the other entry is the one just set and may rightly differ.
  if (!(SameName(section, otherSection) && SameName(key, otherKey))) {
    const auto otherAfter = doc.Find(otherSection, otherKey);
    // Presence is compared first, so the next line reads otherBefore only when it holds a value.
    FUZZ_CHECK(otherAfter.has_value() == otherBefore.has_value());
    FUZZ_CHECK(!otherAfter || *otherAfter == *otherBefore);
  }
  return 0;
}
