#pragma once
// Text to number conversions of the settings files and of the link fields.
//
// Two readers exist. `LeadingNumber` is forgiving: it takes whatever number the text starts with
// and reads anything else as 0 ("112abc" is 112, "abc" is 0). `ParseNumeral` is strict: the whole
// text, blanks around it aside, must be one numeral, otherwise there is no value. The typed
// conversions on top of them round halves to even and never wrap: a value outside the range of its
// kind (or too large to be finite) gives no value, and each caller says what no value means.
#include <cstdint>
#include <optional>
#include <string_view>

namespace settings {

/// The leading number of `text`. Blanks, tabs and line feeds anywhere in the text are ignored.
/// Takes an optional sign, digits, an optional "." with digits and an optional exponent ("E" or
/// "D", either case, optional sign, digits), or a prefix "&H" / "&O" (either case) followed by
/// hexadecimal / octal digits (never negative, never wrapped: "&HFFFF" is 65535). Reading stops at
/// the first character that cannot continue the number; text without a leading number gives 0.
/// A magnitude too large for a double gives +/-infinity, which every typed conversion rejects.
double LeadingNumber(std::string_view text);

/// The value of `text` when all of it, after trimming blanks and tabs at both ends, is one numeral
/// of the grammar of LeadingNumber (no blanks inside); empty otherwise ("", "-", "1e", "12abc",
/// "1 2"). May be +/-infinity for an enormous numeral.
std::optional<double> ParseNumeral(std::string_view text);

/// LeadingNumber rounded half to even into 16 bits; empty when out of -32768...32767.
std::optional<int16_t> Whole16FromText(std::string_view text);
/// LeadingNumber rounded half to even into 32 bits; empty when out of the signed 32-bit range.
std::optional<int32_t> Whole32FromText(std::string_view text);
/// LeadingNumber as a double; empty when not finite.
std::optional<double> RealFromText(std::string_view text);
/// LeadingNumber stored in single precision; empty when it does not fit a finite float.
std::optional<float> SingleFromText(std::string_view text);

/// ParseNumeral rounded half to even into 16 bits; empty for a non-numeral or out of range.
std::optional<int16_t> NumeralToInt16(std::string_view text);
/// ParseNumeral rounded half to even into 32 bits; empty for a non-numeral or out of range.
std::optional<int32_t> NumeralToInt32(std::string_view text);

}  // namespace settings
