#include "settings/program_settings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "settings/link_settings.h"
#include "settings/memory_ini_service.h"
#include "settings/settings_access.h"

namespace settings {
namespace {

// Just the name under which MemoryIniService holds a text; nothing has to exist at this path on
// the disk.
constexpr const char* kFile = "C:\\Vantelo\\Vantelo.ini";

// A settings value in which every field differs from its default, to see what a read replaces.
VanteloSettings Scrambled() {
  VanteloSettings s;
  s.ChkRemote = 5;
  s.ShowMenuReLoad = 5;
  s.HotKeyCode = s.HotHoleCodeQ = s.HotHoleCodeW = s.HotHoleCodeE = 1;
  s.HotHoleCodeA = s.HotHoleCodeS = s.HotHoleCodeD = s.PotMapKeyCode = 1;
  s.PotStepKeyCode = s.BallOnKeyCode = 1;
  s.Diameter = s.DiameterMax = 1;
  s.FullPower = 1;
  s.FullPowerTime = 1;
  s.ReboundRate = s.AnglePower = 1;
  s.SaveCaptures = 1;
  s.LearnTable = 5;
  return s;
}

TEST(ProgramSettings, VanteloReadsEveryKey) {
  MemoryIniService ini;
  ini.PutFile(kFile,
              "[SETTINGS]\r\nChkRemote=-1\r\nShowMenuReLoad=1\r\nHotKeyCode=113\r\nHotHoleCodeQ=49\r\n"
              "HotHoleCodeW=50\r\nHotHoleCodeE=51\r\nHotHoleCodeA=52\r\nHotHoleCodeS=53\r\nHotHoleCodeD=54\r\n"
              "PotMapKeyCode=20\r\nPotStepKeyCode=55\r\nBallOnKeyCode=56\r\n[DEBUG]\r\nDiameter=21.5\r\nDiameterMax=27.25\r\nFullPower=3999.9\r\nFullPowerTime=2000\r\n"
              "ReboundRate=0.8\r\nAnglePower=1.5\r\nSaveCaptures=1\r\nLearnTable=0\r\n");
  VanteloSettings s;
  LoadKeySettings(ini, kFile, s);
  LoadTuningSettings(ini, kFile, s);
  EXPECT_EQ(s.ChkRemote, -1);
  EXPECT_EQ(s.ShowMenuReLoad, 1);
  EXPECT_EQ(s.HotKeyCode, 113);
  EXPECT_EQ(s.HotHoleCodeQ, 49);
  EXPECT_EQ(s.HotHoleCodeW, 50);
  EXPECT_EQ(s.HotHoleCodeE, 51);
  EXPECT_EQ(s.HotHoleCodeA, 52);
  EXPECT_EQ(s.HotHoleCodeS, 53);
  EXPECT_EQ(s.HotHoleCodeD, 54);
  EXPECT_EQ(s.PotMapKeyCode, 20);
  EXPECT_EQ(s.PotStepKeyCode, 55);
  EXPECT_EQ(s.BallOnKeyCode, 56);
  EXPECT_EQ(s.Diameter, 21.5);
  EXPECT_EQ(s.DiameterMax, 27.25);
  EXPECT_EQ(s.FullPower, 3999.9f);
  EXPECT_EQ(s.FullPowerTime, 2000);
  EXPECT_EQ(s.ReboundRate, 0.8);
  EXPECT_EQ(s.AnglePower, 1.5);
  EXPECT_EQ(s.SaveCaptures, 1);
  EXPECT_EQ(s.LearnTable, 0);
}

TEST(ProgramSettings, VanteloAbsentKeysTakeDefaultsAndDiametersStay) {
  MemoryIniService ini;  // no file at all
  VanteloSettings s = Scrambled();
  LoadKeySettings(ini, kFile, s);
  LoadTuningSettings(ini, kFile, s);
  EXPECT_EQ(s.ChkRemote, std::nullopt);
  EXPECT_EQ(s.ShowMenuReLoad, std::nullopt);
  EXPECT_EQ(s.HotKeyCode, 112);
  EXPECT_EQ(s.HotHoleCodeQ, 81);
  EXPECT_EQ(s.HotHoleCodeW, 87);
  EXPECT_EQ(s.HotHoleCodeE, 69);
  EXPECT_EQ(s.HotHoleCodeA, 65);
  EXPECT_EQ(s.HotHoleCodeS, 83);
  EXPECT_EQ(s.HotHoleCodeD, 68);
  EXPECT_EQ(s.PotMapKeyCode, 9);
  EXPECT_EQ(s.PotStepKeyCode, 113);
  EXPECT_EQ(s.BallOnKeyCode, 114);
  EXPECT_EQ(s.Diameter, 1);
  EXPECT_EQ(s.DiameterMax, 1);
  EXPECT_EQ(s.FullPower, 4000.0f);
  EXPECT_EQ(s.FullPowerTime, 3500);
  EXPECT_EQ(s.ReboundRate, 0.7825);
  EXPECT_EQ(s.AnglePower, 1.33);
  EXPECT_EQ(s.SaveCaptures, 0);
  EXPECT_EQ(s.LearnTable, 1);
  EXPECT_EQ(VanteloSettings{}.Diameter, kStartingDiameter800);
  EXPECT_EQ(VanteloSettings{}.DiameterMax, kStartingDiameter1024);
}

// Reads one field of the settings as a double; an empty switch reads as NaN.
using Field = double (*)(const VanteloSettings&);
// NaN stands for the empty switch since no 16-bit value can be mistaken for it, not even 0 or -1.
double Switch(std::optional<int16_t> v) { return v ? *v : std::nan(""); }
// A lambda without captures converts to the Field pointer only if its return type matches exactly.
// The integer and float fields therefore spell out "-> double"; the others return a double
// already.
constexpr Field kHotKeyCode = [](const VanteloSettings& s) -> double { return s.HotKeyCode; };
constexpr Field kHoleQ = [](const VanteloSettings& s) -> double { return s.HotHoleCodeQ; };
constexpr Field kHoleW = [](const VanteloSettings& s) -> double { return s.HotHoleCodeW; };
constexpr Field kHoleD = [](const VanteloSettings& s) -> double { return s.HotHoleCodeD; };
constexpr Field kChkRemote = [](const VanteloSettings& s) { return Switch(s.ChkRemote); };
constexpr Field kShowReLoad = [](const VanteloSettings& s) { return Switch(s.ShowMenuReLoad); };
constexpr Field kPowerTime = [](const VanteloSettings& s) -> double { return s.FullPowerTime; };
constexpr Field kSaveCaptures = [](const VanteloSettings& s) -> double { return s.SaveCaptures; };
constexpr Field kLearnTable = [](const VanteloSettings& s) -> double { return s.LearnTable; };
// Widening a float keeps its exact value. For the text "0.1" that is not the double 0.1, which is
// why PowerInSinglePrecision wants 0.1f widened.
constexpr Field kPower = [](const VanteloSettings& s) -> double { return s.FullPower; };
constexpr Field kRebound = [](const VanteloSettings& s) { return s.ReboundRate; };
constexpr Field kDiameter = [](const VanteloSettings& s) { return s.Diameter; };
constexpr Field kDiameterMax = [](const VanteloSettings& s) { return s.DiameterMax; };

TEST(ProgramSettings, ValuesConvertOrFallBack) {
  struct Case {
    const char* name;
    const char* section;
    const char* key;
    const char* text;
    Field field;  ///< the field that `key` fills
    double want;  ///< NaN: an empty switch
  };
  const double kEmpty = std::nan("");
  // Key codes and rates take the leading number, so "abc" gives 0 and not the default; the default
  // comes in when the number does not fit. ChkRemote and ShowMenuReLoad need a whole numeral and
  // become empty on words, trailing text or overflow. SaveCaptures and LearnTable read a word as 0
  // but take their default past 16 bits: for LearnTable "off" gives 0 and 70000 gives 1.
  const Case cases[] = {
      {"KeyCodeWithBlanks", "SETTINGS", "HotKeyCode", "  113  ", kHotKeyCode, 113},
      {"KeyCodeLeadingNumber", "SETTINGS", "HotKeyCode", "112abc", kHotKeyCode, 112},
      {"KeyCodeHex", "SETTINGS", "HotKeyCode", "&H71", kHotKeyCode, 113},
      {"KeyCodeNoNumber", "SETTINGS", "HotKeyCode", "abc", kHotKeyCode, 0},
      {"KeyCodeHalfToEven", "SETTINGS", "HotHoleCodeQ", "65.5", kHoleQ, 66},
      {"KeyCodeNegative", "SETTINGS", "HotHoleCodeD", "-5", kHoleD, -5},
      {"KeyCodePast16BitsTakesDefault", "SETTINGS", "HotKeyCode", "70000", kHotKeyCode, 112},
      {"KeyCodeHexPast16BitsTakesDefault", "SETTINGS", "HotHoleCodeW", "&HFFFF", kHoleW, 87},
      {"SwitchMinusOne", "SETTINGS", "ChkRemote", "-1", kChkRemote, -1},
      {"SwitchTwo", "SETTINGS", "ChkRemote", "2", kChkRemote, 2},
      {"SwitchZero", "SETTINGS", "ChkRemote", "0", kChkRemote, 0},
      {"SwitchEmpty", "SETTINGS", "ChkRemote", "", kChkRemote, kEmpty},
      {"SwitchRoundsFraction", "SETTINGS", "ShowMenuReLoad", "0.4", kShowReLoad, 0},
      {"SwitchHex", "SETTINGS", "ShowMenuReLoad", "&H1", kShowReLoad, 1},
      {"SwitchWordIsEmpty", "SETTINGS", "ChkRemote", "yes", kChkRemote, kEmpty},
      {"SwitchTrailingTextIsEmpty", "SETTINGS", "ShowMenuReLoad", "1x", kShowReLoad, kEmpty},
      {"SwitchPast16BitsIsEmpty", "SETTINGS", "ChkRemote", "70000", kChkRemote, kEmpty},
      {"SaveCapturesOn", "DEBUG", "SaveCaptures", "1", kSaveCaptures, 1},
      {"SaveCapturesOff", "DEBUG", "SaveCaptures", "0", kSaveCaptures, 0},
      {"SaveCapturesWordIsOff", "DEBUG", "SaveCaptures", "yes", kSaveCaptures, 0},
      {"SaveCapturesPast16BitsIsOff", "DEBUG", "SaveCaptures", "70000", kSaveCaptures, 0},
      {"LearnTableOff", "DEBUG", "LearnTable", "0", kLearnTable, 0},
      {"LearnTableWordIsOff", "DEBUG", "LearnTable", "off", kLearnTable, 0},
      {"LearnTablePast16BitsTakesTheDefault", "DEBUG", "LearnTable", "70000", kLearnTable, 1},
      {"TimeHalfDown", "DEBUG", "FullPowerTime", "2500.5", kPowerTime, 2500},
      {"TimeHalfUp", "DEBUG", "FullPowerTime", "2501.5", kPowerTime, 2502},
      {"TimePast32BitsTakesDefault", "DEBUG", "FullPowerTime", "3e9", kPowerTime, 3500},
      {"PowerInSinglePrecision", "DEBUG", "FullPower", "0.1", kPower, static_cast<double>(0.1f)},
      {"PowerPastSingleTakesDefault", "DEBUG", "FullPower", "1e39", kPower, 4000},
      {"RateNoNumber", "DEBUG", "ReboundRate", "abc", kRebound, 0},
      {"RateInfiniteTakesDefault", "DEBUG", "ReboundRate", "1e999", kRebound, 0.7825},
      {"DiameterInfiniteStays", "DEBUG", "Diameter", "1e999", kDiameter, kStartingDiameter800},
      {"DiameterHex", "DEBUG", "DiameterMax", "&H1C", kDiameterMax, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryIniService ini;
    // The row's key is the only one in the file. An empty text still leaves "ChkRemote=" there, so
    // SwitchEmpty covers a key that is present without a value.
    ini.PutFile(kFile, std::string("[") + c.section + "]\r\n" + c.key + "=" + c.text + "\r\n");
    // A new struct for each row: DiameterInfiniteStays expects the starting diameter, which a
    // value left over from an earlier row would hide.
    VanteloSettings s;
    LoadKeySettings(ini, kFile, s);
    LoadTuningSettings(ini, kFile, s);
    const double got = c.field(s);
    // NaN is not equal to itself, so EXPECT_EQ would fail even when the switch is empty as wanted.
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(got)) << got;
    } else {
      EXPECT_EQ(got, c.want);
    }
  }
}

TEST(ProgramSettings, ReloadKeepsAnEarlierDiameter) {
  MemoryIniService ini;
  ini.PutFile(kFile, "[DEBUG]\r\nDiameter=23\r\nDiameterMax=29\r\n");
  VanteloSettings s;
  LoadTuningSettings(ini, kFile, s);
  // Two ways to have no diameter: Diameter is gone from the text and DiameterMax has an empty
  // value. Both must keep the first load's numbers, while FullPower proves that the second load
  // did read the new text.
  ini.PutFile(kFile, "[DEBUG]\r\nDiameterMax=\r\nFullPower=100\r\n");
  LoadTuningSettings(ini, kFile, s);
  EXPECT_EQ(s.Diameter, 23);
  EXPECT_EQ(s.DiameterMax, 29);
  EXPECT_EQ(s.FullPower, 100.0f);
}

TEST(ProgramSettings, DovrelReadsItsOwnKeys) {
  MemoryIniService ini;
  ini.PutFile("Dovrel.ini",
              "[SETTINGS]\r\nHotKeyCode=&H72\r\nHotHoleCodeS=90\r\nChkRemote=-1\r\nPotMapKeyCode=0\r\n"
              "BallOnKeyCode=&H75\r\n"
              "[DEBUG]\r\nDiameter=30\r\nDiameterMax=31\r\nDiameter_Min=21\r\nFullPowerTime=1\r\n"
              "FullPower=5000\r\nReboundRate=0.5\r\nAnglePower=2\r\n");
  DovrelSettings s;
  LoadKeySettings(ini, "Dovrel.ini", s);
  LoadTuningSettings(ini, "Dovrel.ini", s);
  EXPECT_EQ(s.HotKeyCode, 114);
  EXPECT_EQ(s.HotHoleCodeS, 90);
  EXPECT_EQ(s.HotHoleCodeQ, 81);
  EXPECT_EQ(s.PotMapKeyCode, 0);
  EXPECT_EQ(DovrelSettings{}.PotMapKeyCode, 9);
  EXPECT_EQ(s.PotStepKeyCode, 113);
  EXPECT_EQ(s.BallOnKeyCode, 117);
  EXPECT_EQ(s.Diameter_Min, 21);
  EXPECT_EQ(s.Diameter_Max, kStartingDiameter1024);  // the main program's key names mean nothing here
  EXPECT_EQ(s.FullPower, 5000.0f);
  EXPECT_EQ(s.ReboundRate, 0.5);
  EXPECT_EQ(s.AnglePower, 2);
}

TEST(ProgramSettings, RemoteSwitchWrittenBackAlone) {
  MemoryIniService ini;
  const std::string before = "[SETTINGS]\r\nHotKeyCode=113\r\n\r\n[DOVREL]\r\nRemoteIP=10.0.0.2\r\n";
  ini.PutFile(kFile, before);
  VanteloSettings s;
  // On is stored as -1 and off as 0. This first write has to add the key, which goes below
  // HotKeyCode.
  EXPECT_TRUE(WriteChkRemote(ini, kFile, true));
  LoadKeySettings(ini, kFile, s);
  EXPECT_EQ(s.ChkRemote, -1);
  // The second write finds the key and replaces its value in place, so the text compared below has
  // a single ChkRemote line, with the blank line and the [DOVREL] section as they were.
  EXPECT_TRUE(WriteChkRemote(ini, kFile, false));
  LoadKeySettings(ini, kFile, s);
  EXPECT_EQ(s.ChkRemote, 0);
  EXPECT_EQ(ini.FileText(kFile),
            "[SETTINGS]\r\nHotKeyCode=113\r\nChkRemote=0\r\n\r\n[DOVREL]\r\nRemoteIP=10.0.0.2\r\n");
}

TEST(LinkSettings, EmptyValuesTakeEachProgramsDefaults) {
  MemoryIniService ini;
  const LinkSettings vantelo = ReadLinkSettings(ini, kFile, kVanteloLinkDefaults);
  EXPECT_EQ(vantelo.RemoteIP, "192.168.1.1");
  EXPECT_EQ(vantelo.RemotePort, "3001");
  EXPECT_EQ(vantelo.LocalPort, "3000");
  const LinkSettings dovrel = ReadLinkSettings(ini, kFile, kDovrelLinkDefaults);
  EXPECT_EQ(dovrel.RemoteIP, "127.0.0.1");
  EXPECT_EQ(dovrel.RemotePort, "3000");
  EXPECT_EQ(dovrel.LocalPort, "3001");
  EXPECT_EQ(vantelo.LinkKey, "");
  EXPECT_EQ(dovrel.LinkKey, "");

  ini.PutFile(kFile, "[DOVREL]\r\nRemoteIP = 10.0.0.7 \r\nRemotePort=\r\nLocalPort=  abc\r\nLinkKey= k3y with blanks \r\n");
  const LinkSettings read = ReadLinkSettings(ini, kFile, kVanteloLinkDefaults);
  EXPECT_EQ(read.RemoteIP, "10.0.0.7");
  EXPECT_EQ(read.RemotePort, "3001");
  EXPECT_EQ(read.LocalPort, "abc");  // stays text; PortFromText decides later
  EXPECT_EQ(read.LinkKey, "k3y with blanks");
}

TEST(LinkSettings, PortFromTextAcceptsUsablePortsOnly) {
  struct Case {
    const char* name;
    const char* in;
    std::optional<int32_t> want;
  };
  // Ports run from 1 to 65535, both ends included. Anything outside has no value and is not moved
  // to the nearest port, and a fraction is rounded half to even before it is returned.
  const Case cases[] = {
      {"Plain", "3000", 3000},
      {"Blanks", " 4000 ", 4000},
      {"HalfToEven", "3000.5", 3000},
      {"Lowest", "1", 1},
      {"Highest", "65535", 65535},
      {"Zero", "0", std::nullopt},
      {"Negative", "-1", std::nullopt},
      {"TooHigh", "65536", std::nullopt},
      {"Word", "abc", std::nullopt},
      {"TrailingText", "3000x", std::nullopt},
      {"Empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PortFromText(c.in), c.want);
  }
}

TEST(LinkSettings, RemoteAddressWrittenAsTypedOrNotAtAll) {
  MemoryIniService ini;
  const std::string before = "[SETTINGS]\r\nChkRemote=-1\r\n";
  ini.PutFile(kFile, before);
  // The address is fine and the port is not, yet neither may be written. The port must be judged
  // before RemoteIP goes in, or the file would pair a new address with an old port.
  EXPECT_FALSE(WriteRemoteAddress(ini, kFile, "10.0.0.9", "70000"));
  // Here the port is fine and the address holds a line break, which would have opened a section
  // [X] in the file.
  EXPECT_FALSE(WriteRemoteAddress(ini, kFile, "10.0.0.9\r\n[X]", "4000"));
  EXPECT_EQ(ini.FileText(kFile), before);
  // The blank before 4000 goes into the file as typed. It does no harm on the way back, as reading
  // the port again still gives 4000.
  EXPECT_TRUE(WriteRemoteAddress(ini, kFile, "10.0.0.9", " 4000"));
  EXPECT_EQ(ini.FileText(kFile), before + "[DOVREL]\r\nRemoteIP=10.0.0.9\r\nRemotePort= 4000\r\n");
  const LinkSettings read = ReadLinkSettings(ini, kFile, kVanteloLinkDefaults);
  EXPECT_EQ(read.RemoteIP, "10.0.0.9");
  EXPECT_EQ(PortFromText(read.RemotePort), 4000);
}

TEST(LinkSettings, ALinkKeyIsStoredOnlyWhenItReadsBackAsTyped) {
  struct Case {
    const char* name;
    std::string key;
    bool storable;
  };
  const Case cases[] = {
      {"none", "", true},
      {"letters, digits and signs", "Tr4!n-Sp0tt;ng=#[x]", true},
      {"a blank inside", "two words", true},
      {"the longest", std::string(kLinkKeyMaxChars, 'k'), true},
      {"one too long, cut by a read", std::string(kLinkKeyMaxChars + 1, 'k'), false},
      {"a leading blank, trimmed by a read", " key", false},
      {"a trailing blank", "key ", false},
      {"wrapped in quotes, taken off by a read", "\"key\"", false},
      {"wrapped in single quotes", "'key'", false},
      {"one quote", "\"key", true},
      {"a tab", "a\tb", false},
      {"a line end", "a\r\n[SETTINGS]", false},
      {"outside ASCII, which code pages hold differently", "\xE5\xAF\x86\xE9\x92\xA5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsStorableLinkKey(c.key), c.storable);
    MemoryIniService ini;
    ini.PutFile(kFile, "[DOVREL]\r\nLinkKey=old\r\n");
    EXPECT_EQ(WriteLinkKey(ini, kFile, c.key), c.storable);
    EXPECT_EQ(ReadLinkSettings(ini, kFile, kVanteloLinkDefaults).LinkKey, c.storable ? c.key : "old");
  }
}

}  // namespace
}  // namespace settings
