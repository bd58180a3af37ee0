// vantelo-cli settings: the effective settings of either program from one settings file.
#include <CLI/CLI.hpp>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "text/utf8_text.h"
#include "settings/link_settings.h"
#include "settings/memory_ini_service.h"
#include "settings/portable_ini_service.h"
#include "settings/program_settings.h"
#include "tools/cli/command.h"
#include "tools/cli/json_line.h"

namespace {

nlohmann::ordered_json JsonOf(int16_t v) { return v; }
nlohmann::ordered_json JsonOf(int32_t v) { return v; }
nlohmann::ordered_json JsonOf(float v) { return cli::ShortestDouble(v); }
nlohmann::ordered_json JsonOf(double v) { return v; }
nlohmann::ordered_json JsonOf(const std::optional<int16_t>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

/// Every field of `fields` under its key, in the table's order.
template <typename S, size_t N>
void AddFields(nlohmann::ordered_json& out, const std::array<settings::SettingField<S>, N>& fields, const S& s) {
  for (const settings::SettingField<S>& f : fields) {
    // f.member is a variant of pointers to members; the visitor is compiled for each alternative,
    // and s.*member reads the field it points to.
    std::visit([&](auto member) { out[std::string(f.key)] = JsonOf(s.*member); }, f.member);
  }
}

/// The link keys in the table's order; a secret one only says whether it is set.
void AddLink(nlohmann::ordered_json& out, const settings::LinkSettings& link) {
  for (const settings::LinkField& f : settings::kLinkFields) {
    const std::string& value = link.*f.member;
    out[std::string(f.key)] = f.secret ? nlohmann::ordered_json(!value.empty()) : nlohmann::ordered_json(value);
  }
}

/// The shared keys first, then the program's own settings as it reads them, then its link.
template <typename S, size_t N>
nlohmann::ordered_json SettingsJson(settings::IniService& ini, const std::string& file,
                                    const std::array<settings::SettingField<S>, N>& own,
                                    const settings::LinkDefaults& linkDefaults) {
  S s;
  // Both loaders fill the same s, so they have to run before AddFields reads it below.
  settings::LoadKeySettings(ini, file, s);
  settings::LoadTuningSettings(ini, file, s);
  nlohmann::ordered_json out;
  // The cast makes S deduce as KeyCodes for both arguments; with s itself the table would say
  // KeyCodes and the object the derived type, and deduction would fail.
  AddFields(out, settings::kKeyCodeFields, static_cast<const settings::KeyCodes&>(s));
  AddFields(out, own, s);
  AddLink(out, settings::ReadLinkSettings(ini, file, linkDefaults));
  return out;
}

const cli::CommandRegistration kSettings{"settings", [](CLI::App& app, int&) {
  auto* cmd = app.add_subcommand(
      "settings", "Print the settings a program takes from a settings file, as JSON (a missing "
                  "file gives the defaults; LinkKey only says whether a key is set)");
  auto program = std::make_shared<std::string>();
  auto file = std::make_shared<std::string>();
  cmd->add_option("--program", *program, "vantelo or dovrel")
      ->required()
      ->check(CLI::IsMember({"vantelo", "dovrel"}));
  cmd->add_option("--ini", *file, "the settings file (Vantelo.ini or Dovrel.ini)")->required();
  cmd->callback([program, file] {
    std::error_code ec;
    const std::filesystem::path path = text::PathFromUtf8(*file);  // the arguments are UTF-8 on every system
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
      throw cli::UsageError("--ini: not a file: " + *file);
    }
    if (settings::PortableIniService().TooLarge(*file)) {
      throw cli::UsageError("--ini " + *file + ": larger than any settings file (" +
                            std::to_string(settings::kMaxIniFileBytes >> 10) + " KB at most)");
    }
    // Read and parsed once: every key is then looked up in memory.
    settings::MemoryIniService ini;
    if (std::optional<std::string> text = settings::ReadIniText(*file)) ini.PutFile(*file, std::move(*text));
    const nlohmann::ordered_json out =
        *program == "vantelo"
            ? SettingsJson(ini, *file, settings::kVanteloFields, settings::kVanteloLinkDefaults)
            : SettingsJson(ini, *file, settings::kDovrelFields, settings::kDovrelLinkDefaults);
    std::printf("%s\n", cli::JsonLine(out).c_str());
  });
}};

}  // namespace
