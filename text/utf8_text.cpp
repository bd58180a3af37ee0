/*
 * Converts text between UTF-8 and UTF-16 one character at a time and finds where a UTF-8 text may
 * be cut. All reading of UTF-8 goes through one decoder, which takes at least one byte per call
 * and yields U+FFFD for ill-formed input, so the loops advance on any bytes. The path helpers need
 * the conversions on Windows, where native paths are wide strings; elsewhere they pass the bytes
 * through.
 */
#include "text/utf8_text.h"

namespace text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  // The subtraction leaves 20 bits, ten for each surrogate. For U+1F600 it leaves 0xF600, whose
  // upper bits 0x3D give D83D and lower bits 0x200 give DE00.
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

// Does not check for surrogates, so the caller must replace them first. As an example, U+00E9
// splits into 3 and 0x29 and becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// One decoded character and the bytes it took; `complete` is false for an ill-formed part, which
// then spans its maximal subpart (at least one byte).
struct Decoded {
  // The defaults describe a byte that cannot start a character: one byte taken, one replacement.
  char32_t value = kReplacement;
  size_t length = 1;
  bool complete = false;
};

// The well-formed table of the Unicode standard: the lead byte fixes the length and the range of
// the first continuation byte, which shuts out overlong forms, surrogates and values past U+10FFFF.
Decoded DecodeAt(std::string_view s, size_t i) {
  // Plain char may be signed, and a byte such as E6 would then compare as negative in the range
  // checks. The index i must lie inside s.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1, true};
  size_t more = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, value = lead & 0x0F;
    // A second byte under A0 would encode a value below 0x800, which has a shorter form. The other
    // three limits work alike: ED A0 would start at the surrogate D800, F0 8F would stay below
    // 0x10000, and F4 90 would reach 0x110000.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  size_t k = i + 1;
  for (size_t n = 0; n < more; ++n, ++k) {
    // The byte that does not fit is left out of the length, so it is decoded afresh: E6 B5 61
    // returns 2 and the "a" survives.
    if (k >= s.size() || byte(k) < low || byte(k) > high) return {kReplacement, k - i, false};
    value = (value << 6) | (byte(k) & 0x3F);
    low = 0x80, high = 0xBF;
  }
  return {value, k - i, true};
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const Decoded d = DecodeAt(utf8, i);
    AppendUtf16(out, d.value);
    i += d.length;
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    char32_t c = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // Reverses the split in AppendUtf16; the extra step of i then skips the low surrogate
      // already used.
      c = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{utf16[i + 1]} - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

size_t Utf8PrefixLength(std::string_view utf8, size_t maxBytes) {
  if (maxBytes >= utf8.size()) return utf8.size();
  size_t end = 0;
  for (size_t i = 0; i < maxBytes;) {
    // Decodes against the whole text, not just the first maxBytes, so a character crossing the
    // limit is recognised as complete and kept out.
    const Decoded d = DecodeAt(utf8, i);
    // An ill-formed part is no character to keep whole: it may be cut anywhere.
    if (!d.complete) {
      // Moving one byte is enough, because any continuation bytes left from the broken sequence
      // are ill-formed on their own too.
      end = i + 1;
      i += 1;
      continue;
    }
    if (i + d.length > maxBytes) break;
    i += d.length;
    end = i;
  }
  return end;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
  const std::u16string wide = Utf16FromUtf8(utf8);
  // wchar_t has 16 bits on Windows, so each unit is copied unchanged.
  return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
#else
  return std::filesystem::path(std::string(utf8));
#endif
}

std::string Utf8FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::wstring& wide = path.native();
  // A Windows name may hold an unpaired surrogate; it becomes U+FFFD here, so such a path does not
  // survive the round trip.
  return Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
#else
  return path.native();
#endif
}

}  // namespace text
