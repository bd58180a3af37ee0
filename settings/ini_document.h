#pragma once
// One INI text, read and changed the way the private-profile service does, in memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

/// An INI text that can be looked up and changed one key at a time. A change rewrites only the
/// line of the key it sets (or inserts lines); every other byte of the text stays as it was.
///
/// Reading rules: lines end with LF or CR LF; a line whose first non-blank character is "[" and
/// which holds a later "]" starts a section (name between the "[" and the last "]", trimmed); a
/// line whose first non-blank character is ";" is a comment; any other line holding "=" is a key
/// (name before the first "=", value after it, both trimmed of blanks); all other lines are ignored.
/// Names match without regard to ASCII case; the first matching key wins. When a section name
/// occurs more than once, only its first occurrence is used, as the Windows service does. A UTF-8
/// byte order mark at the start of the text is skipped.
class IniDocument {
 public:
  explicit IniDocument(std::string text = {});

  /// The whole text, with every change made so far.
  const std::string& Text() const { return text_; }

  /// The trimmed value of the first `key` of `section`, quotes still on; empty when the section
  /// or the key is missing. The view lives until the next change.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

  /// Sets `key` of `section` to `value`: replaces the value of the key line that Find reads (the
  /// text before the old value, name and "=" included, is kept), or inserts "key=value" after the
  /// last key line of the section (after its header when it has none), or appends the section and
  /// the key at the end.
  /// New lines take the text's line end (CR LF when the text has none). Returns false, leaving the
  /// text unchanged, when IsStorableEntry is false.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

 private:
  enum class LineKind : uint8_t { Other, Section, Key };
  struct Line {
    LineKind kind = LineKind::Other;
    size_t contentEnd = 0;  ///< end of the line without its line end
    size_t next = 0;        ///< start of the following line
    size_t nameBegin = 0, nameEnd = 0;    ///< section or key name, trimmed
    size_t valueBegin = 0, valueEnd = 0;  ///< key value, trimmed
  };

  // Indices into lines_ of the first section named `section` and of its key `key`.
  struct Lookup {
    std::optional<size_t> sectionLine;
    std::optional<size_t> keyLine;
    std::optional<size_t> lastKeyLine;  ///< last key line of the section (when keyLine is empty)
  };

  void Parse();
  Lookup FindKeyLine(std::string_view section, std::string_view key) const;
  std::string_view Slice(size_t begin, size_t end) const;
  std::string_view LineEnd() const;

  std::string text_;
  std::vector<Line> lines_;  ///< the section and key lines, in the order of the text
};

/// True when the three texts can be stored as one section line and one key line that read back
/// as the same names: no CR, LF or NUL anywhere; a section name that is not blank and holds no
/// "]"; a key name that is not blank, holds no "=" and does not start with "[" or ";".
bool IsStorableEntry(std::string_view section, std::string_view key, std::string_view value);

/// What the service hands out for a lookup: the found value with one pair of surrounding quotes
/// (" or ') removed, or `defaultValue` without trailing spaces when nothing was found.
std::string_view ServiceValue(std::optional<std::string_view> found, std::string_view defaultValue);

/// Copies at most buffer.size() - 1 bytes of `value`, never ending inside a UTF-8 character, and
/// a NUL into `buffer`; returns how many bytes were copied. An empty buffer stays untouched and 0
/// is returned.
uint32_t CopyToBuffer(std::string_view value, std::span<char> buffer);

}  // namespace settings
