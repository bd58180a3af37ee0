// vantelo-cli settings and decode, run as a separate process.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "settings/ini_service.h"
#include "tools/cli/tests/cli_run.h"

namespace {

using cli::testing::RunResult;

// Adds a settings file to the scratch folder; tests that need none use the same fixture for
// running the program.
class CliCommands : public cli::testing::CliRun {
 protected:
  // Binary mode keeps the CR LF pairs of the text as written on every platform. The temporary
  // stream closes at the end of its statement, so the file is complete before the path is
  // returned. A second call in one test replaces the first file.
  std::string WriteIni(const std::string& text) {
    const std::string path = PathOf("settings.ini");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// An accepted message prints one JSON line and exits with 0; an ignored one prints nothing on
// standard output, gives its reason on standard error and exits with 1.
TEST_F(CliCommands, DecodePrintsOneJsonObjectOrTheReason) {
  struct Case {
    const char* name;
    const char* side;
    const char* text;
    const char* wantOut;
    const char* wantErr;
    int wantCode;
  };
  // In the ball lists the number after the tag is the highest ball index, not a count: 1 goes with
  // two balls and -1 with none, while 2 followed by a single ball after the cue position is
  // refused. The same [POS] text is accepted for one side and ignored for the other, so the side
  // decides which tags count. Text after [END] does no harm.
  const Case cases[] = {
      {"Position", "dovrel", "[POS][10,20]", "{\"tag\": \"[POS]\", \"x\": 10, \"y\": 20}\n", "", 0},
      {"AimPoint", "vantelo", "[BSP][10.5,-20]", "{\"tag\": \"[BSP]\", \"x\": 10, \"y\": -20}\n", "", 0},
      {"Address", "dovrel", "[IPP][127.0.0.1:3000]",
       "{\"tag\": \"[IPP]\", \"host\": \"127.0.0.1\", \"port\": 3000}\n", "", 0},
      {"BallList", "dovrel", "[VLN][1][400,218][512,200,255][600,250,0]",
       "{\"tag\": \"[VLN]\", \"large\": false, \"n\": 1, \"cue\": [400, 218], "
       "\"balls\": [[512, 200, 255], [600, 250, 0]]}\n",
       "", 0},
      {"EmptyLargeList", "dovrel", "[VLM][-1][300,280]",
       "{\"tag\": \"[VLM]\", \"large\": true, \"n\": -1, \"cue\": [300, 280], \"balls\": []}\n", "", 0},
      {"End", "dovrel", "[END]and more", "{\"tag\": \"[END]\"}\n", "", 0},
      {"CaptureRequest", "vantelo", "[VTL]", "{\"tag\": \"[VTL]\"}\n", "", 0},
      {"HostWithQuoteEscaped", "dovrel", "[IPP][a\"b:1]",
       "{\"tag\": \"[IPP]\", \"host\": \"a\\\"b\", \"port\": 1}\n", "", 0},
      {"WrongSide", "vantelo", "[POS][10,20]", "", "ignored: tag not accepted\n", 1},
      {"LowerCase", "dovrel", "[pos][10,20]", "", "ignored: tag not accepted\n", 1},
      {"Short", "dovrel", "[EN", "", "ignored: shorter than five characters\n", 1},
      {"FewerGroups", "dovrel", "[VLN][2][300,280][1,2,3]", "",
       "ignored: fewer ball groups than announced\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text goes through RunArgs because CommandWords would strip the quote from the host with
    // a quote in it.
    const RunResult run = RunArgs({"decode", "--side", c.side, c.text});
    EXPECT_EQ(run.out, c.wantOut);
    EXPECT_EQ(run.err, c.wantErr);
    EXPECT_EQ(run.exitCode, c.wantCode);
  }
}

// Whole output lines are compared, so a new key, a changed default or another order of keys fails
// here and the expected texts must be updated with it.
TEST_F(CliCommands, SettingsPrintsEveryKey) {
  const std::string missing = PathOf("none.ini");
  // A file that does not exist yields the defaults; the two keys without a default print as null.
  EXPECT_EQ(RunArgs({"settings", "--program", "vantelo", "--ini", missing}).out,
            "{\"HotKeyCode\": 112, \"HotHoleCodeQ\": 81, \"HotHoleCodeW\": 87, \"HotHoleCodeE\": 69, "
            "\"HotHoleCodeA\": 65, \"HotHoleCodeS\": 83, \"HotHoleCodeD\": 68, \"PotMapKeyCode\": 9, \"PotStepKeyCode\": 113, \"BallOnKeyCode\": 114, \"ChkRemote\": null, "
            "\"ShowMenuReLoad\": null, \"Diameter\": 21.8, \"DiameterMax\": 27.9, \"FullPower\": 4000.0, "
            "\"FullPowerTime\": 3500, \"ReboundRate\": 0.7825, \"AnglePower\": 1.33, \"SaveCaptures\": 0, \"LearnTable\": 1, "
            "\"RemoteIP\": \"192.168.1.1\", \"RemotePort\": \"3001\", \"LocalPort\": \"3000\", \"LinkKey\": false}\n");

  // Covers the forms a value may take: blanks around 113 are ignored, &H71 is hexadecimal for 113,
  // and 2500.5 is printed as the whole number 2500. Keys left out, such as AnglePower, keep their
  // defaults.
  const std::string file = WriteIni(
      "[SETTINGS]\r\nChkRemote=-1\r\nHotKeyCode= 113 \r\nHotHoleCodeD=&H71\r\nPotMapKeyCode=20\r\n"
      "[DEBUG]\r\nDiameter=22\r\nDiameter_Min=20\r\nFullPower=3999.9\r\nFullPowerTime=2500.5\r\nSaveCaptures=1\r\n"
      "[DOVREL]\r\nRemoteIP=10.0.0.5\r\nLinkKey=s3cret-of-the-pair\r\n");
  // LinkKey prints only as true or false, so the key's own text never appears in the output.
  EXPECT_EQ(RunArgs({"settings", "--program", "vantelo", "--ini", file}).out,
            "{\"HotKeyCode\": 113, \"HotHoleCodeQ\": 81, \"HotHoleCodeW\": 87, \"HotHoleCodeE\": 69, "
            "\"HotHoleCodeA\": 65, \"HotHoleCodeS\": 83, \"HotHoleCodeD\": 113, \"PotMapKeyCode\": 20, \"PotStepKeyCode\": 113, \"BallOnKeyCode\": 114, \"ChkRemote\": -1, "
            "\"ShowMenuReLoad\": null, \"Diameter\": 22.0, \"DiameterMax\": 27.9, \"FullPower\": 3999.9, "
            "\"FullPowerTime\": 2500, \"ReboundRate\": 0.7825, \"AnglePower\": 1.33, \"SaveCaptures\": 1, \"LearnTable\": 1, "
            "\"RemoteIP\": \"10.0.0.5\", \"RemotePort\": \"3001\", \"LocalPort\": \"3000\", \"LinkKey\": true}\n");
  // The same file read for the other program gives another set of keys: Diameter_Min appears in
  // place of Diameter, and FullPowerTime is not printed. The default ports are swapped, so that
  // the remote port of one is the local port of the other.
  EXPECT_EQ(RunArgs({"settings", "--program", "dovrel", "--ini", file}).out,
            "{\"HotKeyCode\": 113, \"HotHoleCodeQ\": 81, \"HotHoleCodeW\": 87, \"HotHoleCodeE\": 69, "
            "\"HotHoleCodeA\": 65, \"HotHoleCodeS\": 83, \"HotHoleCodeD\": 113, \"PotMapKeyCode\": 20, \"PotStepKeyCode\": 113, \"BallOnKeyCode\": 114, "
            "\"Diameter_Min\": 20.0, "
            "\"Diameter_Max\": 27.9, \"FullPower\": 3999.9, \"ReboundRate\": 0.7825, \"AnglePower\": 1.33, "
            "\"RemoteIP\": \"10.0.0.5\", \"RemotePort\": \"3000\", \"LocalPort\": \"3001\", \"LinkKey\": true}\n");
}

TEST_F(CliCommands, SettingsRefusesAFileBeyondAnySettingsFileInOneLine) {
  std::string text = "[SETTINGS]\r\nHotKeyCode=113\r\n";
  // Padding with line ends leaves the content valid and makes the file one byte larger than the
  // limit, so its size is the only reason to refuse it.
  text.resize(settings::kMaxIniFileBytes + 1, '\n');
  const std::string file = WriteIni(text);
  const RunResult run = RunArgs({"settings", "--program", "vantelo", "--ini", file});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "vantelo-cli: --ini " + file + ": larger than any settings file (64 KB at most)\n");
}

TEST_F(CliCommands, BadArgumentsExitWithTwo) {
  // Covers an unknown program, a folder given as the settings file, a missing --ini, an unknown
  // side and a missing message. Each case needs at least three words, because the trace below
  // reads args[2].
  const std::vector<std::vector<std::string>> cases = {
      {"settings", "--program", "other", "--ini", "x.ini"},
      {"settings", "--program", "vantelo", "--ini", dir_.string()},
      {"settings", "--program", "vantelo"},
      {"decode", "--side", "both", "[END]"},
      {"decode", "--side", "dovrel"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[2]);
    const RunResult run = RunArgs(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // Only the presence of a message is checked, not its wording.
    EXPECT_NE(run.err, "");
  }
}

}  // namespace
