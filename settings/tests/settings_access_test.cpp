/*
 * Checks the small helpers between the settings readers and an INI service: AppFolder makes a
 * folder path ready for a file name, ReadIniString returns a trimmed value and WriteIniString
 * stores one. Missing files and keys read as an empty string.
 */
#include "settings/settings_access.h"

#include <gtest/gtest.h>

#include "settings/memory_ini_service.h"

namespace settings {
namespace {

TEST(SettingsAccess, AppFolderAppendsOneSeparator) {
  struct Case {
    const char* name;
    const char* in;
    const char* want;
  };
  // The added separator follows the path's own style: a backslash for drives and shares, a slash
  // for "/opt/v".
  const Case cases[] = {
      {"DriveRootUnchanged", "D:\\", "D:\\"},
      {"FolderGetsBackslash", "D:\\Tools", "D:\\Tools\\"},
      {"ShortFolderName", "D:\\T", "D:\\T\\"},
      {"NetworkShare", "\\\\host\\share", "\\\\host\\share\\"},
      {"AlreadyEndsInSeparator", "D:\\Tools\\", "D:\\Tools\\"},
      {"PosixRoot", "/", "/"},
      {"PosixFolder", "/opt/v", "/opt/v/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AppFolder(c.in), c.want);
  }
  EXPECT_EQ(AppFolder("D:\\") + "Vantelo.ini", "D:\\Vantelo.ini");
  EXPECT_EQ(AppFolder("D:\\Tools") + "Vantelo.ini", "D:\\Tools\\Vantelo.ini");
}

TEST(SettingsAccess, ReadIniStringCutsThenTrims) {
  MemoryIniService ini;
  // The cut drops "abc" and leaves four blanks at the end, which the trim then removes. Trimming
  // first would find nothing to remove, and the blanks would stay.
  const std::string cut = std::string(250, 'x') + "    ";  // the first 254 characters
  ini.PutFile("f.ini", "[S]\r\nQuoted=\" 113 \"\r\nLong=" + cut + "abc\r\nTabs=\"\t7\t\"\r\n");
  EXPECT_EQ(ReadIniString(ini, "f.ini", "S", "Quoted"), "113");
  EXPECT_EQ(ReadIniString(ini, "f.ini", "S", "Long"), std::string(250, 'x'));
  EXPECT_EQ(ReadIniString(ini, "f.ini", "S", "Tabs"), "7");
  EXPECT_EQ(ReadIniString(ini, "f.ini", "S", "Missing"), "");
  EXPECT_EQ(ReadIniString(ini, "none.ini", "S", "Quoted"), "");
}

TEST(SettingsAccess, WriteIniStringRefusesLineBreaks) {
  MemoryIniService ini;
  ini.PutFile("f.ini", "[DOVREL]\r\nRemoteIP=10.0.0.2\r\n");
  EXPECT_FALSE(WriteIniString(ini, "f.ini", "DOVREL", "RemoteIP", "1.2.3.4\r\n[SETTINGS]\r\nChkRemote=-1"));
  // The refused write must leave the old address in place.
  EXPECT_EQ(ini.FileText("f.ini"), "[DOVREL]\r\nRemoteIP=10.0.0.2\r\n");
  EXPECT_TRUE(WriteIniString(ini, "f.ini", "DOVREL", "RemoteIP", "1.2.3.4"));
  EXPECT_EQ(ReadIniString(ini, "f.ini", "DOVREL", "RemoteIP"), "1.2.3.4");
}

}  // namespace
}  // namespace settings
