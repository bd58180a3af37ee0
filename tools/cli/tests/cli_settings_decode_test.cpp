// vantelo-cli settings and decode, run as a separate process.
#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ProcessResult {
  std::string out;
  std::string err;
  int code = -1;
};

#ifndef _WIN32
std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
#endif

class CliCommands : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vantelo_cli_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

#ifdef _WIN32
  // No shell on Windows: the arguments go to the program exactly as given, by the quoting rules
  // of its runtime; the output's CR LF line ends are read as LF.
  static std::wstring QuoteArg(const std::wstring& arg) {
    std::wstring q = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
      if (c == L'\\') {
        ++backslashes;
      } else {
        if (c == L'"') q.append(backslashes + 1, L'\\');
        backslashes = 0;
      }
      q += c;
    }
    q.append(backslashes, L'\\');
    return q + L"\"";
  }
  static std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    }
    return out;
  }
  ProcessResult Exec(const std::vector<std::string>& args) {
    const fs::path outFile = dir_ / "stdout.txt";
    const fs::path errFile = dir_ / "stderr.txt";
    std::wstring command = QuoteArg(fs::path(VANTELO_CLI).wstring());
    for (const std::string& a : args) command += L" " + QuoteArg(fs::path(a).wstring());
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileW(outFile.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(errFile.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    ProcessResult run;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
      WaitForSingleObject(pi.hProcess, INFINITE);
      DWORD code = 0;
      GetExitCodeProcess(pi.hProcess, &code);
      run.code = static_cast<int>(code);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    run.out = ReadText(outFile);
    run.err = ReadText(errFile);
    return run;
  }
#else
  ProcessResult Exec(const std::vector<std::string>& args) {
    const fs::path errFile = dir_ / "stderr.txt";
    std::string command = Quote(VANTELO_CLI);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " 2>" + Quote(errFile.string());
    ProcessResult run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
  }
#endif

  std::string WriteIni(const std::string& text) {
    const fs::path path = dir_ / "settings.ini";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  fs::path dir_;
};

TEST_F(CliCommands, DecodePrintsOneJsonObjectOrTheReason) {
  struct Case {
    const char* name;
    const char* side;
    const char* text;
    const char* wantOut;
    const char* wantErr;
    int wantCode;
  };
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
    const ProcessResult run = Exec({"decode", "--side", c.side, c.text});
    EXPECT_EQ(run.out, c.wantOut);
    EXPECT_EQ(run.err, c.wantErr);
    EXPECT_EQ(run.code, c.wantCode);
  }
}

TEST_F(CliCommands, SettingsPrintsEveryKey) {
  const std::string missing = (dir_ / "none.ini").string();
  EXPECT_EQ(Exec({"settings", "--program", "vantelo", "--ini", missing}).out,
            "{\"HotKeyCode\": 112, \"HotHoleCodeQ\": 81, \"HotHoleCodeW\": 87, \"HotHoleCodeE\": 69, "
            "\"HotHoleCodeA\": 65, \"HotHoleCodeS\": 83, \"HotHoleCodeD\": 68, \"PotMapKeyCode\": 9, \"ChkRemote\": null, "
            "\"ShowMenuReLoad\": null, \"Diameter\": 21.8, \"DiameterMax\": 27.9, \"FullPower\": 4000.0, "
            "\"FullPowerTime\": 3500, \"ReboundRate\": 0.7825, \"AnglePower\": 1.33, \"SaveCaptures\": 0, \"LearnTable\": 1, "
            "\"RemoteIP\": \"192.168.1.1\", \"RemotePort\": \"3001\", \"LocalPort\": \"3000\"}\n");

  const std::string file = WriteIni(
      "[SETTINGS]\r\nChkRemote=-1\r\nHotKeyCode= 113 \r\nHotHoleCodeD=&H71\r\nPotMapKeyCode=20\r\n"
      "[DEBUG]\r\nDiameter=22\r\nDiameter_Min=20\r\nFullPower=3999.9\r\nFullPowerTime=2500.5\r\nSaveCaptures=1\r\n"
      "[DOVREL]\r\nRemoteIP=10.0.0.5\r\n");
  EXPECT_EQ(Exec({"settings", "--program", "vantelo", "--ini", file}).out,
            "{\"HotKeyCode\": 113, \"HotHoleCodeQ\": 81, \"HotHoleCodeW\": 87, \"HotHoleCodeE\": 69, "
            "\"HotHoleCodeA\": 65, \"HotHoleCodeS\": 83, \"HotHoleCodeD\": 113, \"PotMapKeyCode\": 20, \"ChkRemote\": -1, "
            "\"ShowMenuReLoad\": null, \"Diameter\": 22.0, \"DiameterMax\": 27.9, \"FullPower\": 3999.9, "
            "\"FullPowerTime\": 2500, \"ReboundRate\": 0.7825, \"AnglePower\": 1.33, \"SaveCaptures\": 1, \"LearnTable\": 1, "
            "\"RemoteIP\": \"10.0.0.5\", \"RemotePort\": \"3001\", \"LocalPort\": \"3000\"}\n");
  EXPECT_EQ(Exec({"settings", "--program", "dovrel", "--ini", file}).out,
            "{\"HotKeyCode\": 113, \"HotHoleCodeQ\": 81, \"HotHoleCodeW\": 87, \"HotHoleCodeE\": 69, "
            "\"HotHoleCodeA\": 65, \"HotHoleCodeS\": 83, \"HotHoleCodeD\": 113, \"PotMapKeyCode\": 20, "
            "\"Diameter_Min\": 20.0, "
            "\"Diameter_Max\": 27.9, \"FullPower\": 3999.9, \"ReboundRate\": 0.7825, \"AnglePower\": 1.33, "
            "\"RemoteIP\": \"10.0.0.5\", \"RemotePort\": \"3000\", \"LocalPort\": \"3001\"}\n");
}

TEST_F(CliCommands, BadArgumentsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"settings", "--program", "other", "--ini", "x.ini"},
      {"settings", "--program", "vantelo", "--ini", dir_.string()},
      {"settings", "--program", "vantelo"},
      {"decode", "--side", "both", "[END]"},
      {"decode", "--side", "dovrel"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[2]);
    const ProcessResult run = Exec(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

}  // namespace
