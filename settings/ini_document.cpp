#include "settings/ini_document.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "text/utf8_text.h"

namespace settings {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Only A to Z change, so the bytes of multi-byte UTF-8 characters must match exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// [begin, end) of `text` without the blanks at both ends.
void TrimRange(const std::string& text, size_t& begin, size_t& end) {
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
}

}  // namespace

IniDocument::IniDocument(std::string text) : text_(std::move(text)) { Parse(); }

void IniDocument::Parse() {
  lines_.clear();
  size_t pos = text_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < text_.size()) {
    Line line;
    const size_t lf = text_.find('\n', pos);
    const size_t end = lf == std::string::npos ? text_.size() : lf;
    line.next = lf == std::string::npos ? text_.size() : lf + 1;
    line.contentEnd = (end > pos && text_[end - 1] == '\r') ? end - 1 : end;
    size_t first = pos;
    while (first < line.contentEnd && IsBlank(text_[first])) ++first;
    const std::string_view content = Slice(first, line.contentEnd);
    const size_t close = content.rfind(']');
    if (!content.empty() && content.front() == '[' && close != std::string_view::npos && close > 0) {
      line.kind = LineKind::Section;
      line.nameBegin = first + 1;
      line.nameEnd = first + close;
      TrimRange(text_, line.nameBegin, line.nameEnd);
    } else if (!content.empty() && content.front() != ';') {
      const size_t eq = content.find('=');
      if (eq != std::string_view::npos) {
        line.kind = LineKind::Key;
        line.nameBegin = first;
        line.nameEnd = first + eq;
        TrimRange(text_, line.nameBegin, line.nameEnd);
        line.valueBegin = first + eq + 1;
        line.valueEnd = line.contentEnd;
        TrimRange(text_, line.valueBegin, line.valueEnd);
      }
    }
    // Only sections and keys are looked up or changed: other lines (blank ones, comments) stay
    // in the text alone, so that a file of empty lines costs no more than its bytes.
    if (line.kind != LineKind::Other) lines_.push_back(line);
    pos = line.next;
  }
}

std::string_view IniDocument::Slice(size_t begin, size_t end) const {
  return std::string_view(text_).substr(begin, end - begin);
}

std::string_view IniDocument::LineEnd() const {
  if (text_.find("\r\n") != std::string::npos) return "\r\n";
  if (text_.find('\n') != std::string::npos) return "\n";
  return "\r\n";
}

std::optional<std::string_view> IniDocument::Find(std::string_view section,
                                                  std::string_view key) const {
  const std::optional<size_t> at = FindKeyLine(Trim(section), Trim(key)).keyLine;
  if (!at) return std::nullopt;
  return Slice(lines_[*at].valueBegin, lines_[*at].valueEnd);
}

IniDocument::Lookup IniDocument::FindKeyLine(std::string_view section, std::string_view key) const {
  Lookup found;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == LineKind::Section) {
      if (found.sectionLine) break;  // only the first section of the name counts
      if (EqualNoCase(Slice(line.nameBegin, line.nameEnd), section)) found.sectionLine = i;
    } else if (found.sectionLine && line.kind == LineKind::Key) {
      if (EqualNoCase(Slice(line.nameBegin, line.nameEnd), key)) {
        found.keyLine = i;
        return found;
      }
      // Remembered so that Set can insert behind the existing keys, above blank or comment lines
      // that close the section.
      found.lastKeyLine = i;
    }
  }
  return found;
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (!IsStorableEntry(section, key, value)) return false;
  const std::string_view wantSection = Trim(section);
  const std::string_view wantKey = Trim(key);
  const std::string eol(LineEnd());

  const Lookup found = FindKeyLine(wantSection, wantKey);
  if (found.keyLine) {
    const Line& line = lines_[*found.keyLine];
    // The range runs to contentEnd, not valueEnd, so blanks after the old value go too: "k = old
    // " set to "new" becomes "k = new". The line end lies beyond the range and survives.
    text_.replace(line.valueBegin, line.contentEnd - line.valueBegin, value);
    Parse();
    return true;
  }

  std::string entry;
  entry.append(key).append("=").append(value).append(eol);
  if (found.sectionLine) {
    size_t at = lines_[found.lastKeyLine.value_or(*found.sectionLine)].next;
    // An unterminated last line gets its line end first; otherwise "a=1" and a new entry "b=2"
    // would join as "a=1b=2".
    if (at == text_.size() && (text_.empty() || text_.back() != '\n')) {
      text_ += eol;
      at = text_.size();
    }
    text_.insert(at, entry);
  } else {
    if (!text_.empty() && text_.back() != '\n') text_ += eol;
    text_.append("[").append(section).append("]").append(eol).append(entry);
  }
  Parse();
  return true;
}

bool IsStorableEntry(std::string_view section, std::string_view key, std::string_view value) {
  const auto hasLineBreak = [](std::string_view s) {
    // The length 3 keeps the NUL in the search set; a view built from the literal alone would stop
    // before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
  };
  if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
  const std::string_view s = Trim(section);
  const std::string_view k = Trim(key);
  if (s.empty() || s.find(']') != std::string_view::npos) return false;
  if (k.empty() || k.find('=') != std::string_view::npos) return false;
  // A key "[a" with value "b]" would be written as "[a=b]" and read back as a section; one
  // starting with ";" would read back as a comment.
  return k.front() != '[' && k.front() != ';';
}

// A key that is present but empty yields empty text, not the default. Quotes come off a found
// value only, and a lone quote stays because a pair needs two characters.
std::string_view ServiceValue(std::optional<std::string_view> found, std::string_view defaultValue) {
  if (!found) {
    while (!defaultValue.empty() && defaultValue.back() == ' ') defaultValue.remove_suffix(1);
    return defaultValue;
  }
  std::string_view v = *found;
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return v;
}

uint32_t CopyToBuffer(std::string_view value, std::span<char> buffer) {
  if (buffer.empty()) return 0;
  // One byte is kept for the NUL, and the cap lets the count fit the 32-bit return type.
  const size_t room = std::min<size_t>(buffer.size() - 1, std::numeric_limits<uint32_t>::max());
  const size_t n = text::Utf8PrefixLength(value, room);
  if (n > 0) std::memcpy(buffer.data(), value.data(), n);
  buffer[n] = '\0';
  return static_cast<uint32_t>(n);
}

}  // namespace settings
