// One contract, every IniService: the cases of ini_contract_cases.h against each implementation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "settings/memory_ini_service.h"
#include "settings/portable_ini_service.h"
#include "settings/tests/ini_contract_cases.h"
#ifdef _WIN32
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
    // A folder of its own, so that parallel runs of the suite never share files.
    dir_ = fs::temp_directory_path() / ("vantelo_ini_contract_" + std::string(GetParam().name) +
                                        "_" + std::to_string(std::random_device{}()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A fresh file for one case, holding `text`, or no file at all.
  std::string PrepareFile(IniService& ini, const contract::IniContractCase& c) {
    const std::string path = (dir_ / (std::string(c.name) + ".ini")).string();
    if (!c.fileText) return path;
    if (GetParam().inMemory) {
      static_cast<MemoryIniService&>(ini).PutFile(path, *c.fileText);
    } else {
      std::ofstream(path, std::ios::binary) << *c.fileText;
    }
    return path;
  }

  fs::path dir_;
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

}  // namespace
}  // namespace settings
