#include "settings/number_conversion.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/rounding.h"

namespace settings {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// The longest numeral at the start of `s`: its value and how many characters it used (0 when `s`
// does not start with a numeral).
struct Scan {
  double value = 0;
  size_t used = 0;
};

Scan ScanRadix(std::string_view s) {
  // s starts with '&'.
  if (s.size() < 3) return {};
  const char kind = s[1];
  int radix = 0;
  if (kind == 'H' || kind == 'h') radix = 16;
  if (kind == 'O' || kind == 'o') radix = 8;
  if (radix == 0) return {};
  // Counted exactly in 64 bits; anything larger only has to read as too large for every kind.
  uint64_t magnitude = 0;
  bool huge = false;
  size_t i = 2;
  for (; i < s.size(); ++i) {
    const int d = DigitValue(s[i]);
    if (d >= radix) break;
    if (magnitude > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(d)) /
                        static_cast<uint64_t>(radix)) {
      huge = true;
    } else {
      magnitude = magnitude * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
    }
  }
  if (i == 2) return {};
  return {huge ? std::numeric_limits<double>::infinity() : static_cast<double>(magnitude), i};
}

Scan ScanDecimal(std::string_view s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::string mantissa;  // digits only, the point removed
  int64_t pointShift = 0;  // digits after the point
  for (; i < s.size() && IsDigit(s[i]); ++i) mantissa += s[i];
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && IsDigit(s[i]); ++i, ++pointShift) mantissa += s[i];
  }
  if (mantissa.empty()) return {};
  // An exponent counts only when at least one digit follows its letter (and sign).
  int64_t exponent = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t j = i + 1;
    bool expNegative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) expNegative = s[j++] == '-';
    if (j < s.size() && IsDigit(s[j])) {
      for (; j < s.size() && IsDigit(s[j]); ++j) {
        // Saturate far beyond any double's range; the value is then 0 or infinite anyway.
        if (exponent < 100000000) exponent = exponent * 10 + (s[j] - '0');
      }
      if (expNegative) exponent = -exponent;
      i = j;
    }
  }
  // Drop leading zeros so that the order of magnitude is known for an out-of-range result.
  const size_t firstNonZero = mantissa.find_first_not_of('0');
  if (firstNonZero == std::string::npos) return {negative ? -0.0 : 0.0, i};
  mantissa.erase(0, firstNonZero);
  const int64_t decimalExponent = exponent - pointShift;
  const std::string text = mantissa + "e" + std::to_string(decimalExponent);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // mantissa has no leading zero, so the value lies in [10^order, 10^(order+1)).
    const int64_t order = static_cast<int64_t>(mantissa.size()) - 1 + decimalExponent;
    value = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return {negative ? -value : value, i};
}

Scan ScanNumber(std::string_view s) {
  if (!s.empty() && s.front() == '&') return ScanRadix(s);
  return ScanDecimal(s);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

double LeadingNumber(std::string_view text) {
  std::string packed;
  packed.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') packed += c;
  }
  return ScanNumber(packed).value;
}

std::optional<double> ParseNumeral(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  const Scan scan = ScanNumber(text);
  if (scan.used == 0 || scan.used != text.size()) return std::nullopt;
  return scan.value;
}

std::optional<int16_t> Whole16FromText(std::string_view text) {
  return core::RoundToInt16(LeadingNumber(text));
}

std::optional<int32_t> Whole32FromText(std::string_view text) {
  return core::RoundToInt32(LeadingNumber(text));
}

std::optional<double> RealFromText(std::string_view text) {
  const double v = LeadingNumber(text);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<float> SingleFromText(std::string_view text) {
  const double v = LeadingNumber(text);
  if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(v);
}

std::optional<int16_t> NumeralToInt16(std::string_view text) {
  const std::optional<double> v = ParseNumeral(text);
  if (!v) return std::nullopt;
  return core::RoundToInt16(*v);
}

std::optional<int32_t> NumeralToInt32(std::string_view text) {
  const std::optional<double> v = ParseNumeral(text);
  if (!v) return std::nullopt;
  return core::RoundToInt32(*v);
}

}  // namespace settings
