#pragma once
// UTF-8 texts of the program, their UTF-16 form, and file-system paths built from them.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace text {

/// The UTF-16 form of a UTF-8 text. Each ill-formed part (a stray continuation byte, a sequence
/// cut short, an overlong form, an encoded surrogate, a value above U+10FFFF) becomes one U+FFFD
/// per maximal subpart, as the system's own conversion does.
std::u16string Utf16FromUtf8(std::string_view utf8);

/// The UTF-8 form of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);

/// The length of the longest start of `utf8` of at most `maxBytes` bytes that does not end inside
/// a character: a cut there never splits a well-formed sequence.
size_t Utf8PrefixLength(std::string_view utf8, size_t maxBytes);

/// The path named by a UTF-8 text. Always use this rather than a path built from a std::string:
/// on Windows that would read the text in the ANSI code page, so a folder named in characters
/// outside it (a Chinese name on a Western system, "José" on a Chinese one) would be missed.
/// On POSIX systems a path is its bytes and the text is taken unchanged.
std::filesystem::path PathFromUtf8(std::string_view utf8);

/// The UTF-8 text of a path (the reverse of PathFromUtf8); never throws.
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace text
