// The settings files that ship in the Windows zip (package/, written to the build folder with CRLF
// line ends): read by both programs' readers through each INI service, they give exactly the
// built-in defaults; they hold every key the readers ask for and no other; every key has its
// comment line, and no comment could be taken for a key by any reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "text/utf8_text.h"
#include "settings/link_settings.h"
#include "settings/portable_ini_service.h"
#include "settings/program_settings.h"
#include "settings/settings_access.h"
#ifdef _WIN32
#include "platform/win32/win32_ini_service.h"
#endif

namespace settings {
namespace {

namespace fs = std::filesystem;

using KeyName = std::pair<std::string, std::string>;  ///< section and key, upper case

KeyName Upper(std::string_view section, std::string_view key) {
  KeyName k{std::string(section), std::string(key)};
  for (std::string* s : {&k.first, &k.second}) {
    std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return std::toupper(c); });
  }
  return k;
}

/// Forwards to another service and notes every key read.
class RecordingIniService final : public IniService {
 public:
  explicit RecordingIniService(IniService& inner) : inner_(inner) {}  // we don't own it
  uint32_t ReadKey(std::string_view file, std::string_view section, std::string_view key,
                   std::string_view defaultValue, std::span<char> buffer) override {
    read.insert(Upper(section, key));
    return inner_.ReadKey(file, section, key, defaultValue, buffer);
  }
  bool WriteKey(std::string_view, std::string_view, std::string_view, std::string_view) override {
    ADD_FAILURE() << "a reader wrote to a settings file";
    return false;
  }
  bool TooLarge(std::string_view file) override { return inner_.TooLarge(file); }
  std::set<KeyName> read;

 private:
  IniService& inner_;
};

std::string FileText(const std::string& utf8Path) {
  std::ifstream in(text::PathFromUtf8(utf8Path), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// The key lines of an INI text, with the format rules the shipped files keep: CRLF line ends,
/// ASCII only (the system's service reads the ANSI code page), a ";" comment line right above
/// every key, and no "=" in a comment (a reader that took a comment for a key would find only a
/// name starting with ";", but none should have the chance).
std::set<KeyName> KeyLinesOf(const std::string& text) {
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; }))
      << "the file holds a character outside ASCII";
  std::set<KeyName> keys;
  std::string section;
  std::string previous;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << "line without CRLF: " << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with(";")) {
      EXPECT_EQ(line.find('='), std::string::npos) << "comment with '=': " << line;
    } else if (line.starts_with("[")) {
      section = line.substr(1, line.find(']') - 1);
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      EXPECT_TRUE(previous.starts_with(";")) << "key without a comment line above it: " << line;
      EXPECT_TRUE(keys.insert(Upper(section, line.substr(0, eq))).second) << "key twice: " << line;
    } else {
      EXPECT_TRUE(line.empty()) << "line that is neither comment, section, key nor blank: " << line;
    }
    previous = line;
  }
  return keys;
}

struct Service {
  const char* name;
  std::function<std::unique_ptr<IniService>()> make;
};

void PrintTo(const Service& s, std::ostream* os) { *os << s.name; }

class ShippedIni : public testing::TestWithParam<Service> {
 protected:
  // Each file is copied into a folder whose name holds a blank and characters that no single ANSI
  // code page has, as players' folders do.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vantelo_shipped_ini_" + std::string(GetParam().name) + "_" + std::to_string(std::random_device{}()));
    dir_ = text::Utf8FromPath(root_) + "/\xE6\xB5\x8B\xE8\xAF\x95 Jos\xC3\xA9";  // "测试 José"
    fs::create_directories(text::PathFromUtf8(dir_));
    service_ = GetParam().make();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  /// The shipped file's path in the test folder; its key lines go to `keys`.
  std::string Install(std::string_view name, std::set<KeyName>& keys) {
    const std::string text = FileText(std::string(VANTELO_SHIPPED_FILES) + "/" + std::string(name));
    EXPECT_FALSE(text.empty()) << name << " is missing from " << VANTELO_SHIPPED_FILES;
    keys = KeyLinesOf(text);
    const std::string path = dir_ + "/" + std::string(name);
    std::ofstream(text::PathFromUtf8(path), std::ios::binary) << text;
    return path;
  }

  /// The program's readers, given the shipped file `name` whose own keys are `own`, take every
  /// default, and they ask for every key the file holds and no other.
  template <typename Settings, size_t N>
  void ExpectTheDefaults(std::string_view name, const std::array<SettingField<Settings>, N>& own,
                         const LinkDefaults& linkDefaults);

  fs::path root_;
  std::string dir_;
  std::unique_ptr<IniService> service_;
};

/// Every field of `fields` in `got` holds its default: the value in `want`, and for a switch (which
/// has none; the shipped files write them out as 0, which the tray form treats like an absent key)
/// 0.
// The visit compiles a comparison for every kind of member, also for kinds a record has none of
// (Dovrel's has no 32-bit whole); at -O3 GCC 12 then takes such a member of a default record for
// uninitialised, a false warning of a plain Release build.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <typename Settings, size_t N>
void ExpectDefaults(const std::array<SettingField<Settings>, N>& fields, const Settings& got, const Settings& want) {
  for (const SettingField<Settings>& f : fields) {
    SCOPED_TRACE(std::string(f.key));
    std::visit(
        [&](auto member) {
          if constexpr (std::is_same_v<decltype(got.*member), const std::optional<int16_t>&>) {
            EXPECT_EQ(got.*member, std::optional<int16_t>(0));
          } else {
            EXPECT_EQ(got.*member, want.*member);  // exact: the text is the decimal the default was written as
          }
        },
        f.member);
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

/// The diameters keep their value when absent: moved off their defaults, a reader that missed
/// them shows.
template <typename Settings, size_t N>
void MoveKeptFields(const std::array<SettingField<Settings>, N>& fields, Settings& s) {
  for (const SettingField<Settings>& f : fields) {
    if (f.kind == SettingKind::Diameter) s.*std::get<double Settings::*>(f.member) = 1;
  }
}

template <typename Settings, size_t N>
void ShippedIni::ExpectTheDefaults(std::string_view name, const std::array<SettingField<Settings>, N>& own,
                                   const LinkDefaults& linkDefaults) {
  std::set<KeyName> inFile;
  const std::string file = Install(name, inFile);
  RecordingIniService ini(*service_);
  Settings s;
  MoveKeptFields(own, s);
  LoadKeySettings(ini, file, s);
  LoadTuningSettings(ini, file, s);
  const LinkSettings link = ReadLinkSettings(ini, file, linkDefaults);

  ExpectDefaults(kKeyCodeFields, static_cast<const KeyCodes&>(s), KeyCodes{});
  ExpectDefaults(own, s, Settings{});
  for (const LinkField& f : kLinkFields) {
    SCOPED_TRACE(std::string(f.key));
    EXPECT_EQ(link.*f.member, f.fallback != nullptr ? linkDefaults.*f.fallback : std::string_view());
  }

  // Every key read is written out, and nothing else.
  for (const KeyName& k : ini.read) EXPECT_TRUE(inFile.contains(k)) << k.first << "/" << k.second << " is not in the file";
  for (const KeyName& k : inFile) {
    EXPECT_TRUE(ini.read.contains(k)) << k.first << "/" << k.second << " is in the file but no reader asks for it";
  }
}

TEST_P(ShippedIni, VanteloIniGivesTheDefaults) {
  ExpectTheDefaults(kVanteloIniName, kVanteloFields, kVanteloLinkDefaults);
}

TEST_P(ShippedIni, DovrelIniGivesTheDefaults) {
  ExpectTheDefaults(kDovrelIniName, kDovrelFields, kDovrelLinkDefaults);
}

const Service kServices[] = {
    {"Portable", [] { return std::make_unique<PortableIniService>(); }},
#ifdef _WIN32
    {"Win32", [] { return std::make_unique<platform::win32::Win32IniService>(); }},
#endif
};

INSTANTIATE_TEST_SUITE_P(Services, ShippedIni, testing::ValuesIn(kServices),
                         [](const testing::TestParamInfo<Service>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace settings
