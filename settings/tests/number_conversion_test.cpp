/*
 * Pins down how settings text becomes numbers, in two families. The lenient one takes the number a
 * text starts with and gives 0 when there is none; the strict one wants the whole text to be a
 * numeral and otherwise gives no value. On top of these sit the conversions to 16 and 32 bits and
 * to double and single precision, which report a number out of range as absent instead of wrapping
 * it. Each table row is one text with the exact result it must give.
 */
#include "settings/number_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace settings {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberConversion, LeadingNumberReadsWhatTheTextStartsWith) {
  struct Case {
    const char* name;
    std::string_view in;
    double want;
  };
  // Blanks, tabs and line feeds are skipped even between digits, so "& H 7 1" is hex 71, or 7 * 16
  // + 1 = 113, while a carriage return ends the number. An exponent counts only with digits behind
  // it: "7e+x" is 7. Numbers too large become an infinity and those too small become 0, so the
  // callers that need a finite value must check for it themselves.
  const Case cases[] = {
      {"Whole", "113", 113},
      {"TrailingText", "112abc", 112},
      {"NoNumber", "abc", 0},
      {"Empty", "", 0},
      {"Hex", "&H71", 113},
      {"HexLowerCase", "&hff", 255},
      {"HexStopsAtNonDigit", "&H1G", 1},
      {"HexNeverNegative", "&HFFFF", 65535},
      {"Octal", "&O17", 15},
      {"OctalStopsAtEight", "&o178", 15},
      {"AmpersandAlone", "&", 0},
      {"AmpersandWithoutKind", "&17", 0},
      {"HexWithoutDigits", "&Hz", 0},
      {"BlanksTabsLineFeedsAnywhere", " 1\t1 \n3 ", 113},
      {"BlankInsideHexPrefix", "& H 7 1", 113},
      {"CarriageReturnStops", "1\r2", 1},
      {"Negative", "-7", -7},
      {"Plus", "+7", 7},
      {"SignAfterBlank", " - 2.5", -2.5},
      {"Decimals", "0.7825", 0.7825},
      {"LeadingPoint", ".5", 0.5},
      {"TrailingPoint", "5.", 5},
      {"SecondPointStops", "1.2.3", 1.2},
      {"Exponent", "1.5E3", 1500},
      {"NegativeExponent", "25e-1", 2.5},
      {"ExponentD", "2d2", 200},
      {"ExponentWithoutDigitsIgnored", "7e", 7},
      {"ExponentSignWithoutDigitsIgnored", "7e+x", 7},
      {"SignAlone", "-", 0},
      {"PointAlone", ".", 0},
      {"CommaStops", "1,000", 1},
      {"Overflow", "1e400", kInf},
      {"NegativeOverflow", "-1e400", -kInf},
      {"LongMantissaOverflow", std::string_view("1000000000000000000000000000000000000000000000000000000"
                                                "000000000000000000000000000000000000000000000000000000"
                                                "000000000000000000000000000000000000000000000000000000"
                                                "000000000000000000000000000000000000000000000000000000"
                                                "000000000000000000000000000000000000000000000000000000"
                                                "000000000000000000000000000000000000000000000000000000"),
       kInf},
      {"Underflow", "1e-400", 0},
      {"SmallWithManyZeros", "0.000000000000000000000000000000000000000000000000000000000000000"
                             "0000000000000000000000000000000000000000000000000000000000000000"
                             "0000000000000000000000000000000000000000000000000000000000000000"
                             "0000000000000000000000000000000000000000000000000000000000000000"
                             "0000000000000000000000000000000000000000000000000000000000000000"
                             "00000000000000000000000000000000000000000000000000000000000001",
       0},
      {"HugeExponentDigits", "1e99999999999999999999999", kInf},
      {"HugeHex", "&HFFFFFFFFFFFFFFFFFF", kInf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An exact comparison works here: an infinity equals itself, and no row wants a NaN.
    EXPECT_EQ(LeadingNumber(c.in), c.want);
  }
}

TEST(NumberConversion, ParseNumeralNeedsTheWholeText) {
  struct Case {
    const char* name;
    std::string_view in;
    std::optional<double> want;
  };
  // Blanks may stand around the numeral but not inside it: "1 2" is refused, where LeadingNumber
  // would read 12. A half-written exponent or a prefix without digits spoils the whole text
  // instead of being dropped.
  const Case cases[] = {
      {"Whole", "-1", -1},
      {"BlanksAround", " \t2 ", 2},
      {"Fraction", "0.6", 0.6},
      {"Exponent", "1e2", 100},
      {"Hex", "&H10", 16},
      {"Plus", "+3", 3},
      {"Empty", "", std::nullopt},
      {"BlanksOnly", "  ", std::nullopt},
      {"Word", "yes", std::nullopt},
      {"TrailingText", "1x", std::nullopt},
      {"BlankInside", "1 2", std::nullopt},
      {"SignAlone", "-", std::nullopt},
      {"PointAlone", ".", std::nullopt},
      {"ExponentWithoutDigits", "1e", std::nullopt},
      {"HexWithoutDigits", "&H", std::nullopt},
      {"LineFeedInside", "1\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty optional differs from one holding 0, so a word that came out as 0 would fail here.
    EXPECT_EQ(ParseNumeral(c.in), c.want);
  }
}

TEST(NumberConversion, WholeKindsRoundHalfToEvenAndNeverWrap) {
  struct Case {
    const char* name;
    std::string_view in;
    std::optional<int16_t> want16;
    std::optional<int32_t> want32;
  };
  // The range applies to the rounded number: 32767.4 becomes 32767 and fits in 16 bits, 32767.5
  // becomes 32768 and does not. At the other end -32768.5 goes to the even -32768 and still fits.
  // "&HFFFF" stays 65535 and is refused for 16 bits, not turned into -1.
  const Case cases[] = {
      {"HalfDown", "2500.5", 2500, 2500},
      {"HalfUp", "2501.5", 2502, 2502},
      {"NegativeHalf", "-2.5", -2, -2},
      {"AboveHalf", "2.500001", 3, 3},
      {"Top16", "32767.4", 32767, 32767},
      {"Past16", "32767.5", std::nullopt, 32768},
      {"Bottom16", "-32768.5", -32768, -32768},
      {"Below16", "-32768.6", std::nullopt, -32769},
      {"HexPast16", "&HFFFF", std::nullopt, 65535},
      {"Top32", "2147483647", std::nullopt, 2147483647},
      {"Past32", "2147483647.5", std::nullopt, std::nullopt},
      {"Bottom32", "-2147483648", std::nullopt, std::numeric_limits<int32_t>::min()},
      {"Infinite", "1e400", std::nullopt, std::nullopt},
      {"NoNumber", "abc", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Whole16FromText(c.in), c.want16);
    EXPECT_EQ(Whole32FromText(c.in), c.want32);
  }
}

TEST(NumberConversion, NumeralKindsRejectTextAndRange) {
  struct Case {
    const char* name;
    std::string_view in;
    std::optional<int16_t> want16;
    std::optional<int32_t> want32;
  };
  // These round like the lenient kinds, 10.5 to 10 and 11.5 to 12, but "112abc" has no value here,
  // where Whole16FromText would give 112.
  const Case cases[] = {
      {"Whole", "-1", -1, -1},
      {"HalfToEven", "10.5", 10, 10},
      {"HalfToEvenUp", "11.5", 12, 12},
      {"Colour", "16777215", std::nullopt, 16777215},
      {"Word", "on", std::nullopt, std::nullopt},
      {"TrailingText", "112abc", std::nullopt, std::nullopt},
      {"Past32", "4294967296", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NumeralToInt16(c.in), c.want16);
    EXPECT_EQ(NumeralToInt32(c.in), c.want32);
  }
}

TEST(NumberConversion, RealAndSingleRejectWhatIsNotFinite) {
  EXPECT_EQ(RealFromText("0.7825"), 0.7825);
  // The largest double is about 1.8e308, so this fits and 1e309 in the next check does not.
  EXPECT_EQ(RealFromText("1e308"), 1e308);
  EXPECT_EQ(RealFromText("1e309"), std::nullopt);
  EXPECT_EQ(SingleFromText("0.1"), 0.1f);  // stored in single precision, not as the double 0.1
  EXPECT_EQ(SingleFromText("3.4e38"), 3.4e38f);
  // An ordinary double, but past the largest float of about 3.4028e38, so the range must be
  // checked for single precision as well.
  EXPECT_EQ(SingleFromText("3.5e38"), std::nullopt);
  EXPECT_EQ(SingleFromText("-1e39"), std::nullopt);
  // Too small is no failure: the smallest positive float is about 1.4e-45, so the value becomes 0.
  EXPECT_EQ(SingleFromText("1e-50"), 0.0f);
}

}  // namespace
}  // namespace settings
