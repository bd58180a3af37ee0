// One contract, every IniService: the cases of ini_contract_cases.h against each implementation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "text/utf8_text.h"
#include "settings/memory_ini_service.h"
#include "settings/portable_ini_service.h"
#include "settings/tests/ini_contract_cases.h"
#ifdef _WIN32
#include <windows.h>

#include "platform/win32/win32_ini_service.h"
#endif

namespace settings {
namespace {

namespace fs = std::filesystem;

struct Implementation {
  const char* name;
  std::function<std::unique_ptr<IniService>()> make;
  bool inMemory;
};

void PrintTo(const Implementation& i, std::ostream* os) { *os << i.name; }

class IniContract : public testing::TestWithParam<Implementation> {
 protected:
  void SetUp() override {
    // A folder of its own, so that parallel runs of the suite never share files. Its name holds
    // a blank and characters that no single ANSI code page has, as players' folders do.
    root_ = fs::temp_directory_path() / ("vantelo_ini_contract_" + std::string(GetParam().name) +
                                         "_" + std::to_string(std::random_device{}()));
    dir_ = text::Utf8FromPath(root_) + "/" + kFolderName;
    fs::remove_all(root_);
    fs::create_directories(text::PathFromUtf8(dir_));
  }
  void TearDown() override { fs::remove_all(root_); }

  // A fresh file for one case, holding `text`, or no file at all.
  std::string PrepareFile(IniService& ini, const contract::IniContractCase& c) {
    const std::string path = dir_ + "/" + c.name + ".ini";
    if (!c.fileText) return path;
    if (GetParam().inMemory) {
      static_cast<MemoryIniService&>(ini).PutFile(path, *c.fileText);
    } else {
      std::ofstream(text::PathFromUtf8(path), std::ios::binary) << *c.fileText;
    }
    return path;
  }

  static constexpr const char* kFolderName = "\xE6\xB5\x8B\xE8\xAF\x95 Jos\xC3\xA9";  // "测试 José"
  fs::path root_;
  std::string dir_;  ///< UTF-8, like every path the services take
};

TEST_P(IniContract, EveryCaseHolds) {
  for (const contract::IniContractCase& c : contract::IniContractCases()) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<IniService> ini = GetParam().make();
    const std::string file = PrepareFile(*ini, c);
    if (c.write) {
      EXPECT_TRUE(ini->WriteKey(file, c.write->section, c.write->key, c.write->value));
    }
    for (const contract::IniRead& r : c.reads) {
      SCOPED_TRACE(std::string(r.section) + "/" + r.key + " size " + std::to_string(r.bufferSize));
      std::vector<char> buffer(r.bufferSize + 1, '#');  // one guard character past the buffer
      const uint32_t n = ini->ReadKey(file, r.section, r.key, r.defaultValue,
                                      std::span<char>(buffer.data(), r.bufferSize));
      EXPECT_EQ(n, r.want.size());
      EXPECT_EQ(std::string(buffer.data(), std::min<size_t>(n, r.bufferSize)), r.want);
      EXPECT_EQ(buffer[std::min<size_t>(n, r.bufferSize - 1)], '\0');
      EXPECT_EQ(buffer[r.bufferSize], '#');
    }
  }
}

// A file beyond the limit is never opened, however it starts: its keys read as the defaults and
// a write fails, leaving it as it was. One at the limit is read as any other.
TEST_P(IniContract, AFileBeyondTheLimitIsNeitherReadNorWritten) {
  const std::unique_ptr<IniService> ini = GetParam().make();
  const std::string head = "[DEBUG]\r\nFullPower=3000\r\n";
  for (const uint64_t size : {kMaxIniFileBytes, kMaxIniFileBytes + 1}) {
    SCOPED_TRACE(size);
    std::string text = head;
    text.resize(static_cast<size_t>(size), '\n');
    const std::string file = dir_ + "/large" + std::to_string(size) + ".ini";
    if (GetParam().inMemory) {
      static_cast<MemoryIniService&>(*ini).PutFile(file, text);
    } else {
      std::ofstream(text::PathFromUtf8(file), std::ios::binary) << text;
    }
    const bool beyond = size > kMaxIniFileBytes;
    EXPECT_EQ(ini->TooLarge(file), beyond);
    std::vector<char> buffer(255);
    const uint32_t n = ini->ReadKey(file, "DEBUG", "FullPower", "4000", buffer);
    EXPECT_EQ(std::string(buffer.data(), n), beyond ? "4000" : "3000");
    if (!beyond) continue;
    EXPECT_FALSE(ini->WriteKey(file, "DEBUG", "FullPower", "2000"));
    if (GetParam().inMemory) {
      EXPECT_EQ(static_cast<MemoryIniService&>(*ini).FileText(file), text);
    } else {
      std::ifstream in(text::PathFromUtf8(file), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), text);
    }
  }
  EXPECT_FALSE(ini->TooLarge(dir_ + "/missing.ini"));
}

const Implementation kImplementations[] = {
    {"Portable", [] { return std::make_unique<PortableIniService>(); }, false},
    {"Memory", [] { return std::make_unique<MemoryIniService>(); }, true},
#ifdef _WIN32
    {"Win32", [] { return std::make_unique<platform::win32::Win32IniService>(); }, false},
#endif
};

INSTANTIATE_TEST_SUITE_P(Services, IniContract, testing::ValuesIn(kImplementations),
                         [](const testing::TestParamInfo<Implementation>& info) {
                           return std::string(info.param.name);
                         });

#ifdef _WIN32
// The system's service keeps the file in the ANSI code page while the program's texts are UTF-8:
// a value written lands in the file as the code page's bytes, and a file an editor saved in that
// code page reads back as UTF-8.
TEST(Win32IniService, FileStaysInTheAnsiCodePage) {
  char ansi[16] = {};
  BOOL lost = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, 0, L"Jos\u00E9", -1, ansi, sizeof(ansi), nullptr, &lost);
  if (n <= 0 || lost) GTEST_SKIP() << "the ANSI code page " << GetACP() << " has no single-code-page form of the value";
  const std::string ansiValue(ansi);
  const std::string utf8Value = "Jos\xC3\xA9";
  ASSERT_NE(ansiValue, utf8Value) << "the ANSI code page is UTF-8";

  const fs::path root = fs::temp_directory_path() / ("vantelo_ini_ansi_" + std::to_string(std::random_device{}()));
  const std::string dir = text::Utf8FromPath(root) + "/\xE6\xB5\x8B\xE8\xAF\x95 Jos\xC3\xA9";
  fs::create_directories(text::PathFromUtf8(dir));
  platform::win32::Win32IniService ini;

  const std::string written = dir + "/written.ini";
  ASSERT_TRUE(ini.WriteKey(written, "DOVREL", "RemoteIP", utf8Value));
  std::ifstream in(text::PathFromUtf8(written), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("RemoteIP=" + ansiValue), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find(utf8Value), std::string::npos) << bytes;

  const std::string edited = dir + "/edited.ini";
  std::ofstream(text::PathFromUtf8(edited), std::ios::binary) << "[DOVREL]\r\nRemoteIP=" << ansiValue << "\r\n";
  std::vector<char> buffer(255);
  const uint32_t got = ini.ReadKey(edited, "DOVREL", "RemoteIP", "", buffer);
  EXPECT_EQ(std::string(buffer.data(), got), utf8Value);

  std::error_code ec;
  fs::remove_all(root, ec);
}
#endif

}  // namespace
}  // namespace settings
