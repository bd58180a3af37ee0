/*
 * Checks how the INI editor changes one entry while the other bytes stay put, first on text in
 * memory and then through PortableIniService on real files. The table tests build a fresh
 * IniDocument for each row, call Set and compare what Text and Find give afterwards. Entries that
 * could not be read back must be turned down by IsStorableEntry and Set alike. The file tests work
 * in a temporary folder that the fixture makes before each test and removes after it.
 */
#include "settings/ini_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "settings/portable_ini_service.h"

namespace settings {
namespace {

struct SetCase {
  const char* name;
  std::string in;
  const char* section;
  const char* key;
  const char* value;
  std::string want;
};

TEST(IniDocument, SetChangesOnlyItsOwnLine) {
  // A new key goes right after the last key line of its section, ahead of the blank lines and
  // comments that lead to the next header. A section without keys takes it right below its header,
  // so A=2 lands above ";A=1". New lines copy the line end the text already uses, and an empty
  // text gets CRLF.
  const SetCase cases[] = {
      {"ReplaceKeepsOtherBytesAndLayout",
       "; my settings\r\n[SETTINGS]\r\nChkRemote = 0   \r\n\r\nHotKeyCode=113 ; F2\r\n[DOVREL]\r\nRemoteIP=1.2.3.4",
       "SETTINGS", "ChkRemote", "-1",
       "; my settings\r\n[SETTINGS]\r\nChkRemote = -1\r\n\r\nHotKeyCode=113 ; F2\r\n[DOVREL]\r\nRemoteIP=1.2.3.4"},
      {"ReplaceEmptyValue", "[S]\nK=\nJ=1\n", "S", "K", "v", "[S]\nK=v\nJ=1\n"},
      {"ReplaceKeepsNameSpelling", "[Settings]\r\nchkremote=0\r\n", "SETTINGS", "ChkRemote", "-1",
       "[Settings]\r\nchkremote=-1\r\n"},
      {"AddAfterLastKeyOfSection",
       "[SETTINGS]\r\nHotKeyCode=113\r\n\r\n; link\r\n[DOVREL]\r\nRemoteIP=1\r\n", "SETTINGS",
       "ChkRemote", "-1",
       "[SETTINGS]\r\nHotKeyCode=113\r\nChkRemote=-1\r\n\r\n; link\r\n[DOVREL]\r\nRemoteIP=1\r\n"},
      {"AddToEmptySectionWithLf", "[DOVREL]\n[X]\nA=1\n", "DOVREL", "RemoteIP", "1.2.3.4",
       "[DOVREL]\nRemoteIP=1.2.3.4\n[X]\nA=1\n"},
      {"AddAfterCommentedOutKey", "[S]\r\n;A=1\r\n", "S", "A", "2", "[S]\r\nA=2\r\n;A=1\r\n"},
      {"AddAtEndWithoutFinalLineEnd", "[S]\r\nA=1", "S", "B", "2", "[S]\r\nA=1\r\nB=2\r\n"},
      {"AddSectionAtEnd", "[S]\nA=1\n", "T", "B", "2", "[S]\nA=1\n[T]\nB=2\n"},
      {"AddSectionWithoutFinalLineEnd", "[S]\r\nA=1", "T", "B", "2", "[S]\r\nA=1\r\n[T]\r\nB=2\r\n"},
      {"EmptyTextGetsCrLf", "", "DOVREL", "RemotePort", "4000", "[DOVREL]\r\nRemotePort=4000\r\n"},
      {"OnlyFirstSectionOfNameChanges", "[S]\nA=1\n[T]\nX=0\n[S]\nB=2\n", "S", "B", "3",
       "[S]\nA=1\nB=3\n[T]\nX=0\n[S]\nB=2\n"},
      {"ByteOrderMarkKept", "\xEF\xBB\xBF[S]\r\nA=1\r\n", "S", "A", "2", "\xEF\xBB\xBF[S]\r\nA=2\r\n"},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.name);
    IniDocument doc(c.in);
    ASSERT_TRUE(doc.Set(c.section, c.key, c.value));
    EXPECT_EQ(doc.Text(), c.want);
    // Find must look in the same section that Set changed: with two [S] sections it gives the 3
    // just written to the first, not the 2 under the second.
    EXPECT_EQ(doc.Find(c.section, c.key), std::optional<std::string_view>(c.value));
  }
}

TEST(IniDocument, SetRefusesWhatWouldNotReadBack) {
  struct Case {
    const char* name;
    // Strings rather than C pointers, so that ValueWithNul can carry its three bytes; a pointer
    // would end at the NUL and the row would test a plain "a".
    std::string section, key, value;
  };
  // A line break in a value would start new lines: the first row would add a [SETTINGS] section
  // with its own ChkRemote. In KeyStartingComment a blank stands before the semicolon, so the
  // check has to look past leading blanks.
  const Case cases[] = {
      {"ValueWithLineBreak", "DOVREL", "RemoteIP", "1.2.3.4\r\n[SETTINGS]\r\nChkRemote=-1"},
      {"ValueWithLf", "S", "K", "a\nb"},
      {"ValueWithNul", "S", "K", std::string("a\0b", 3)},
      {"KeyWithEquals", "S", "A=B", "1"},
      {"KeyStartingComment", "S", " ;A", "1"},
      {"KeyStartingSection", "S", "[A", "1"},
      {"BlankKey", "S", "  ", "1"},
      {"EmptySection", "", "K", "1"},
      {"SectionWithBracket", "A]B", "K", "1"},
      {"SectionWithLineBreak", "A\nB", "K", "1"},
  };
  const std::string text = "[S]\r\nK=0\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniDocument doc(text);
    EXPECT_FALSE(IsStorableEntry(c.section, c.key, c.value));
    EXPECT_FALSE(doc.Set(c.section, c.key, c.value));
    EXPECT_EQ(doc.Text(), text);
  }
}

TEST(IniDocument, FindKeepsQuotesForTheService) {
  const IniDocument doc("[S]\nA=\"x\"\nB=b=c\r\r\n");
  EXPECT_EQ(doc.Find("S", "A"), "\"x\"");
  // Find gives the value with its quotes, and ServiceValue takes them off. For an absent key it
  // returns the default without its trailing blanks.
  EXPECT_EQ(ServiceValue(doc.Find("S", "A"), "d"), "x");
  EXPECT_EQ(doc.Find("S", "B"), "b=c");  // a stray CR before the line end counts as a blank
  EXPECT_EQ(ServiceValue(doc.Find("S", "C"), "d  "), "d");
}

class PortableIniServiceFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vantelo_portable_ini_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(PortableIniServiceFiles, WriteKeepsTheRestOfTheFileOnDisk) {
  const std::string path = (dir_ / "Vantelo.ini").string();
  const std::string before = "; tuned by hand\r\n[SETTINGS]\r\nChkRemote=0\r\n\r\n[DEBUG]\r\nDiameter = 22 \r\n";
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // service opens the file. Binary mode keeps CRLF from being translated.
  std::ofstream(path, std::ios::binary) << before;
  PortableIniService ini;
  ASSERT_TRUE(ini.WriteKey(path, "SETTINGS", "ChkRemote", "-1"));
  std::ifstream in(path, std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, "; tuned by hand\r\n[SETTINGS]\r\nChkRemote=-1\r\n\r\n[DEBUG]\r\nDiameter = 22 \r\n");
}

TEST_F(PortableIniServiceFiles, PathThatIsNoFileIsNeitherReadNorReplaced) {
  const std::filesystem::path folder = dir_ / "Vantelo.ini";
  std::filesystem::create_directories(folder);
  PortableIniService ini;
  char buffer[16];
  // The count leaves out the terminating NUL: the default "d" gives 1.
  EXPECT_EQ(ini.ReadKey(folder.string(), "S", "K", "d", buffer), 1u);
  EXPECT_STREQ(buffer, "d");
  EXPECT_FALSE(ini.WriteKey(folder.string(), "S", "K", "1"));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // A missing parent folder makes the write fail; it is not created on the way.
  EXPECT_FALSE(ini.WriteKey((dir_ / "missing" / "Vantelo.ini").string(), "S", "K", "1"));
}

}  // namespace
}  // namespace settings
