/*
 * Runs the conversions, the prefix cut and the path helpers on texts spelled mostly as hex
 * escapes, so the exact bytes under test are visible. The first three tests check pure functions
 * against expected values, and their loops name the current row or text with SCOPED_TRACE so that
 * a failure shows which input broke. The last test goes through the real file system, in a folder
 * of its own under the temporary directory.
 */
#include "text/utf8_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace text {
namespace {

// The same cases as the system's conversion (MultiByteToWideChar with CP_UTF8) would give.
TEST(Utf8Text, ConvertsToUtf16WithOneReplacementPerIllFormedPart) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string want;
  };
  // Some literals are split, as in "a\x80" "b", because a hex escape swallows every hex digit
  // after it, and b is one. The number of U+FFFD follows the maximal subparts: E6 B5 is a valid
  // start and gives one, while E0 cannot be followed by 80, so E0 80 AF gives three.
  const Case cases[] = {
      {"empty", "", u""},
      {"ASCII with a blank", "Dovrel.ini x", u"Dovrel.ini x"},
      {"two-byte letter", "Jos\xC3\xA9", u"Jos\u00E9"},
      {"Chinese", "\xE6\xB5\x8B\xE8\xAF\x95", u"\u6D4B\u8BD5"},
      {"outside the basic plane", "\xF0\x9F\x98\x80!", u"\xD83D\xDE00!"},
      {"largest character", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"stray continuation byte", "a\x80" "b", u"a\uFFFDb"},
      {"sequence cut short inside", "\xE6\xB5" "a", u"\uFFFDa"},
      {"sequence cut short at the end", "a\xF0\x9F\x98", u"a\uFFFD"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead bytes", "\xF5\xFF", u"\uFFFD\uFFFD"},
      {"ANSI text is not UTF-8", "Jos\xE9", u"Jos\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16FromUtf8(c.utf8), c.want);
  }
}

TEST(Utf8Text, WellFormedTextsSurviveTheRoundTripAndLoneSurrogatesAreReplaced) {
  for (const std::string text : {"", "C:\\Games\\Dovrel", "\xE6\xB5\x8B\xE8\xAF\x95 Jos\xC3\xA9",
                                 "\xF0\x9F\x98\x80\xC3\xA9" "a"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Utf8FromUtf16(Utf16FromUtf8(text)), text);
  }
  EXPECT_EQ(Utf8FromUtf16(u"a\xD83D"), "a\xEF\xBF\xBD");
  EXPECT_EQ(Utf8FromUtf16(std::u16string{0xDE00, u'b'}), "\xEF\xBF\xBD" "b");
  // The first D83D is followed by another high surrogate, so it is replaced alone and must not use
  // up the second, which still pairs with DE00 to give U+1F600.
  EXPECT_EQ(Utf8FromUtf16(std::u16string{0xD83D, 0xD83D, 0xDE00}), "\xEF\xBF\xBD\xF0\x9F\x98\x80");
}

TEST(Utf8Text, PrefixNeverEndsInsideACharacter) {
  const std::string jose = "Jos\xC3\xA9!";         // é takes bytes 3 and 4
  const std::string chinese = "\xE6\xB5\x8B\xE8\xAF\x95";  // two characters of three bytes
  struct Case {
    const char* name;
    std::string text;
    size_t maxBytes;
    size_t want;
  };
  // With a limit of 4, "Jos" takes 3 bytes and the letter would end at 5, so the cut falls back to
  // 3. In the last row each E9 lacks its continuation bytes, so the limit itself is the answer.
  const Case cases[] = {
      {"room for all", jose, 10, 6},
      {"exactly all", jose, 6, 6},
      {"after the letter", jose, 5, 5},
      {"inside the letter", jose, 4, 3},
      {"before the letter", jose, 3, 3},
      {"nothing", jose, 0, 0},
      {"inside the first Chinese character", chinese, 2, 0},
      {"inside the second Chinese character", chinese, 5, 3},
      {"ill-formed bytes cut anywhere", "a\xE9\xE9\xE9", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8PrefixLength(c.text, c.maxBytes), c.want);
  }
}

// A folder named in characters no single ANSI code page holds, with a blank: created, found by
// listing its parent, and a file in it written and read again, all through UTF-8 texts.
TEST(Utf8Text, PathsOfNonAsciiFoldersReachTheFileSystem) {
  const std::string name = "\xE6\xB5\x8B\xE8\xAF\x95 Jos\xC3\xA9 \xCE\xB1";  // "测试 José α"
  // The random number keeps separate runs from sharing a folder, which matters because the listing
  // below expects a single entry.
  const std::filesystem::path parent =
      std::filesystem::temp_directory_path() / ("vantelo_utf8_" + std::to_string(std::random_device{}()));
  const std::string folder = Utf8FromPath(parent) + "/" + name;
  std::filesystem::create_directories(PathFromUtf8(folder));
  {
    // The enclosing block closes the stream, so the text is written out before the file is opened
    // for reading.
    std::ofstream out(PathFromUtf8(folder + "/Dovrel.ini"), std::ios::binary);
    out << "[DOVREL]\r\n";
  }
  std::string listed;
  for (const auto& entry : std::filesystem::directory_iterator(parent)) listed = Utf8FromPath(entry.path().filename());
  EXPECT_EQ(listed, name);
  std::ifstream in(PathFromUtf8(folder + "/Dovrel.ini"), std::ios::binary);
  std::string line;
  std::getline(in, line);
  // Binary mode keeps the carriage return, and getline removes just the line feed.
  EXPECT_EQ(line, "[DOVREL]\r");
  std::error_code ec;
  std::filesystem::remove_all(parent, ec);
}

}  // namespace
}  // namespace text
