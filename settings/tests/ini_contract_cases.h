/*
 * Describes INI scenarios as plain data: a starting file text or none, at most one write, and the
 * reads with their expected texts. The code here calls no service and touches no disk; a test
 * runner has to set up the file, do the write and then compare the reads. Since a write is judged
 * only through later reads, a case that writes also reads neighbouring keys or sections where
 * these could be disturbed.
 */
#pragma once
// The behaviour every IniService must share, as one table: the portable services and the
// system's own service run the same cases. Only values read back are compared, never whole files,
// since services may tidy the rest of a file when they write.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace settings::contract {

struct IniRead {
  const char* section;
  const char* key;
  // Where a case must tell a missing key from an empty value, this is a visible text such as "d":
  // a key stored as "K=" must give "", and only an absent one gives "d".
  const char* defaultValue;
  // A size of 1 has room for the NUL alone, so the expected text is then empty.
  uint32_t bufferSize;  ///< characters, the terminating NUL included
  // Held as std::string because some expected texts are cut from a string built at run time.
  std::string want;     ///< the text copied; the count returned is its length
};

// The pointers are not owned; the table fills them with string literals, which live as long as the
// program.
struct IniWrite {
  const char* section;
  const char* key;
  const char* value;
};

struct IniContractCase {
  const char* name;
  // No file and an empty file are different starting points, hence the optional rather than an
  // empty string.
  std::optional<std::string> fileText;  ///< the file before the case; empty = no file
  std::optional<IniWrite> write;        ///< done first, must report success
  std::vector<IniRead> reads;           ///< then each read must give exactly `want`
};

// Some rules are easy to miss in the rows. A section name runs to the last "]" of its line, so
// "[A]B] note" names "A]B", while "[T" opens no section and the key below it stays in "A]B". Only
// a matching pair of quotes is stripped: a lone quote or a mixed pair is kept, and blanks inside
// the pair survive. With two sections of one name, both reads and writes use the first, so B
// written to "S" reads back as 3 although the second "S" still holds 2.
inline const std::vector<IniContractCase>& IniContractCases() {
  // Thirty runs of ten digits make 300 characters, more than the 254 that a 255-character buffer
  // can hold. The same value is read with sizes 255, 301, 300 and 1, expecting 254, 300, 299 and 0
  // characters, which pins the cut on both sides of an exact fit.
  const std::string digits300 = [] {
    std::string s;
    for (int i = 0; i < 30; ++i) s += "0123456789";
    return s;
  }();
  // Built once, on the first call; the rows copy what they need from digits300, which is local to
  // the call. In the non-ASCII case the accented letter takes two bytes, so "Jos" plus that letter
  // is 5 bytes and fits a buffer of 6. A buffer of 5 has room for only 4, which would split the
  // letter, so the expected text falls back to "Jos". The default text is cut by the same rule.
  static const std::vector<IniContractCase> cases = {
      {"MissingFileGivesDefault",
       std::nullopt,
       std::nullopt,
       {{"SETTINGS", "HotKeyCode", "dflt", 255, "dflt"}, {"SETTINGS", "HotKeyCode", "", 255, ""}}},
      {"MissingSectionOrKeyGivesDefault",
       "[SETTINGS]\r\nHotKeyCode=113\r\n",
       std::nullopt,
       {{"DEBUG", "HotKeyCode", "d", 255, "d"},
        {"SETTINGS", "Other", "d", 255, "d"},
        {"SETTINGS", "HotKeyCode", "d", 255, "113"}}},
      {"NamesIgnoreCase",
       "[settings]\r\nhotkeycode=7\r\n",
       std::nullopt,
       {{"SETTINGS", "HotKeyCode", "", 255, "7"}, {"Settings", "HOTKEYCODE", "", 255, "7"}}},
      {"BlanksAroundNamesAndValuesTrimmed",
       "[SETTINGS]\r\n  HotKeyCode  =   113   \r\n\tFullPower\t=\t4000\t\r\nName = a  b \r\n",
       std::nullopt,
       {{"SETTINGS", "HotKeyCode", "", 255, "113"},
        {"SETTINGS", "FullPower", "", 255, "4000"},
        {"SETTINGS", "Name", "", 255, "a  b"}}},
      {"FirstDuplicateWins",
       "[S]\r\nK=1\r\nK=2\r\n",
       std::nullopt,
       {{"S", "K", "", 255, "1"}}},
      {"SemicolonStartsCommentOnlyAtLineStart",
       "[S]\r\n;K=1\r\n  ;J=1\r\nK=abc ;x\r\n",
       std::nullopt,
       {{"S", "K", "", 255, "abc ;x"}, {"S", "J", "d", 255, "d"}}},
      {"LineWithoutEqualsIsNotAKey",
       "[S]\r\nK\r\nJ=2\r\n",
       std::nullopt,
       {{"S", "K", "d", 255, "d"}, {"S", "J", "d", 255, "2"}}},
      {"SurroundingQuotesStripped",
       "[S]\r\nA=\"a b\"\r\nB='x'\r\nC=\"abc\r\nD=\"a'\r\nE=\"\"\r\nF= \" c \" \r\nG=\"\r\n",
       std::nullopt,
       {{"S", "A", "", 255, "a b"},
        {"S", "G", "", 255, "\""},
        {"S", "B", "", 255, "x"},
        {"S", "C", "", 255, "\"abc"},
        {"S", "D", "", 255, "\"a'"},
        {"S", "E", "d", 255, ""},
        {"S", "F", "", 255, " c "}}},
      {"EmptyValueIsNotTheDefault",
       "[S]\r\nK=\r\nJ=   \r\n",
       std::nullopt,
       {{"S", "K", "d", 255, ""}, {"S", "J", "d", 255, ""}}},
      {"DefaultLosesTrailingSpaces",
       std::nullopt,
       std::nullopt,
       {{"S", "K", "abc  ", 255, "abc"}}},
      {"ValueCutToBufferSize",
       "[S]\r\nK=" + digits300 + "\r\n",
       std::nullopt,
       {{"S", "K", "", 255, digits300.substr(0, 254)},
        {"S", "K", "", 301, digits300},
        {"S", "K", "", 300, digits300.substr(0, 299)},
        {"S", "K", "", 1, ""}}},
      {"KeysBelongToTheirSection",
       "K=0\r\n[A]\r\nK=1\r\n[B]\r\nK=2\r\n",
       std::nullopt,
       {{"B", "K", "", 255, "2"}, {"A", "K", "", 255, "1"}, {"C", "K", "d", 255, "d"}}},
      {"SectionNamesRead",
       "\xEF\xBB\xBF[ SETTINGS ]\r\nA=1\r\n[A]B] note\r\nK=b=c\r\n[T\r\nJ=2\r\n",
       std::nullopt,
       {{"SETTINGS", "A", "", 255, "1"},
        {"A]B", "K", "", 255, "b=c"},
        {"A", "K", "d", 255, "d"},
        {"A]B", "J", "", 255, "2"},
        {"T", "J", "d", 255, "d"}}},
      {"OnlyFirstSectionOfNameCounts",
       "[S]\r\nA=1\r\n[T]\r\nB=0\r\n[S]\r\nB=2\r\n",
       std::nullopt,
       {{"S", "A", "", 255, "1"}, {"S", "B", "d", 255, "d"}}},
      {"LfLineEndsRead",
       "[S]\nK=1\nJ=2\n",
       std::nullopt,
       {{"S", "K", "", 255, "1"}, {"S", "J", "", 255, "2"}}},
      {"WriteReplacesValue",
       "[SETTINGS]\r\nChkRemote=0\r\nHotKeyCode=113\r\n[DOVREL]\r\nRemoteIP=10.0.0.2\r\n",
       IniWrite{"SETTINGS", "ChkRemote", "-1"},
       {{"SETTINGS", "ChkRemote", "", 255, "-1"},
        {"SETTINGS", "HotKeyCode", "", 255, "113"},
        {"DOVREL", "RemoteIP", "", 255, "10.0.0.2"}}},
      {"WriteMatchesKeyWithoutCase",
       "[SETTINGS]\r\nChkRemote=0\r\n",
       IniWrite{"settings", "chkremote", "-1"},
       {{"SETTINGS", "ChkRemote", "", 255, "-1"}}},
      {"WriteAddsKeyToItsSection",
       "[SETTINGS]\r\nHotKeyCode=113\r\n[DEBUG]\r\nFullPower=1\r\n",
       IniWrite{"SETTINGS", "ChkRemote", "-1"},
       {{"SETTINGS", "ChkRemote", "", 255, "-1"},
        {"DEBUG", "ChkRemote", "d", 255, "d"},
        {"SETTINGS", "HotKeyCode", "", 255, "113"},
        {"DEBUG", "FullPower", "", 255, "1"}}},
      {"WriteAddsSection",
       "[SETTINGS]\r\nHotKeyCode=113\r\n",
       IniWrite{"DOVREL", "RemoteIP", "127.0.0.1"},
       {{"DOVREL", "RemoteIP", "", 255, "127.0.0.1"},
        {"SETTINGS", "HotKeyCode", "", 255, "113"},
        {"SETTINGS", "RemoteIP", "d", 255, "d"}}},
      {"WriteGoesToFirstSectionOfName",
       "[S]\r\nA=1\r\n[T]\r\nB=0\r\n[S]\r\nB=2\r\n",
       IniWrite{"S", "B", "3"},
       {{"S", "B", "", 255, "3"}, {"T", "B", "", 255, "0"}}},
      {"NonAsciiValueComesBackWholeOrCutBeforeItsCharacter",
       std::nullopt,
       IniWrite{"DOVREL", "RemoteIP", "Jos\xC3\xA9-PC"},
       {{"DOVREL", "RemoteIP", "", 255, "Jos\xC3\xA9-PC"},
        {"DOVREL", "RemoteIP", "", 6, "Jos\xC3\xA9"},
        {"DOVREL", "RemoteIP", "", 5, "Jos"},
        {"DOVREL", "Other", "d\xC3\xA9" "f", 3, "d"}}},
      {"WriteCreatesFile",
       std::nullopt,
       IniWrite{"DOVREL", "RemotePort", "4000"},
       {{"DOVREL", "RemotePort", "", 255, "4000"}}},
  };
  // The reference stays valid until the program ends, so callers may keep it or pointers to its
  // cases.
  return cases;
}

}  // namespace settings::contract
