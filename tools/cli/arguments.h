#pragma once
// Strict parsing of vantelo-cli's number arguments and exact number text for its JSON output.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "artwork/scene.h"
#include "core/table_model.h"
#include "tools/cli/command.h"

namespace cli {

namespace detail {

// A decimal number: optional sign, digits with an optional point, optional exponent. No hex,
// no inf or nan, no spaces.
inline bool IsDecimal(const std::string& s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

// from_chars rounds correctly to the target type; it takes no leading '+'.
template <typename T>
std::optional<T> ParseReal(const std::string& s) {
  if (!IsDecimal(s)) return std::nullopt;
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  T value{};
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace detail

/// A single-precision number, rounded once from its decimal text.
inline float ParseSingle(const std::string& text, const std::string& what) {
  const auto v = detail::ParseReal<float>(text);
  if (!v) throw UsageError(what + ": '" + text + "' is not a finite single-precision number");
  return *v;
}

/// A double-precision number.
inline double ParseDouble(const std::string& text, const std::string& what) {
  const auto v = detail::ParseReal<double>(text);
  if (!v) throw UsageError(what + ": '" + text + "' is not a finite number");
  return *v;
}

/// A whole decimal number in [min, max].
inline int64_t ParseWhole(const std::string& text, const std::string& what, int64_t min, int64_t max) {
  const char* first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min ||
      value > max) {
    throw UsageError(what + ": '" + text + "' is not a whole number from " + std::to_string(min) +
                     " to " + std::to_string(max));
  }
  return value;
}

/// How every command's help names a colour.
inline constexpr const char* kColourForms =
    "a ball name (red, yellow, green, brown, blue, pink, black, white), 0xBBGGRR with red in the "
    "low byte (0x0000FF is red) or the same number in decimal";

/// A colour 0x00BBGGRR: a ball name (its colour on the table), decimal, or 0x-prefixed
/// hexadecimal.
inline int32_t ParseColour(const std::string& text, const std::string& what) {
  if (const std::optional<artwork::BallStyle> style = artwork::BallStyleFromName(text)) {
    return static_cast<int32_t>(artwork::NominalColour(*style));
  }
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* first = text.data() + (hex ? 2 : 0);
  int64_t value = -1;
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value, hex ? 16 : 10);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0 ||
      value > 0xFFFFFF) {
    throw UsageError(what + ": '" + text + "' is not a colour: give " + kColourForms);
  }
  return static_cast<int32_t>(value);
}

/// Splits "a,b[,c]" into exactly `count` fields.
inline std::vector<std::string> SplitFields(const std::string& text, size_t count,
                                            const std::string& what, const std::string& shape) {
  std::vector<std::string> fields(1);
  for (char ch : text) {
    if (ch == ',') {
      fields.emplace_back();
    } else {
      fields.back() += ch;
    }
  }
  if (fields.size() != count) throw UsageError(what + ": expected " + shape + ", got '" + text + "'");
  return fields;
}

/// The layout named by "800" or "1024".
inline core::TableLayout ParseLayout(const std::string& text, double diameter) {
  if (text == "800") return core::Layout800(diameter);
  if (text == "1024") return core::Layout1024(diameter);
  throw UsageError("--layout: '" + text + "' is not a layout (800 or 1024)");
}

/// Throws unless (x, y) lies in the captured picture of `layout`.
inline void RequireInPicture(const core::TableLayout& layout, float x, float y,
                             const std::string& what) {
  if (!(x >= 0 && x < layout.LayoutWidth && y >= 0 && y < layout.LayoutHeight)) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: (%.9g, %.9g) lies outside the %dx%d picture",
                  what.c_str(), x, y, layout.LayoutWidth, layout.LayoutHeight);
    throw UsageError(text);
  }
}

/// JSON text of a single-precision value that reads back to the same single; null when not
/// finite (JSON has no infinities).
inline std::string JsonSingle(float v) {
  if (!std::isfinite(v)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

/// JSON text of a double that reads back to the same double; null when not finite.
inline std::string JsonDouble(double v) {
  if (!std::isfinite(v)) return "null";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

/// The shortest decimal text that reads back as `v` ("4000", "0.7825"), for help texts and
/// default arguments.
template <typename T>
std::string ShortestText(T v) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, v);
  return std::string(text, written.ptr);
}

}  // namespace cli
