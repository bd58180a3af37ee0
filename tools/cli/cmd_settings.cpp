// vantelo-cli settings: the effective settings of either program from one settings file.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "core/utf8_text.h"
#include "settings/link_settings.h"
#include "settings/portable_ini_service.h"
#include "settings/program_settings.h"
#include "tools/cli/command.h"
#include "tools/cli/json_line.h"

namespace {

nlohmann::ordered_json Switch(const std::optional<int16_t>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

void AddLink(nlohmann::ordered_json& out, const settings::LinkSettings& link) {
  out["RemoteIP"] = link.RemoteIP;
  out["RemotePort"] = link.RemotePort;
  out["LocalPort"] = link.LocalPort;
}

template <typename S>
void AddKeys(nlohmann::ordered_json& out, const S& s) {
  out["HotKeyCode"] = s.HotKeyCode;
  out["HotHoleCodeQ"] = s.HotHoleCodeQ;
  out["HotHoleCodeW"] = s.HotHoleCodeW;
  out["HotHoleCodeE"] = s.HotHoleCodeE;
  out["HotHoleCodeA"] = s.HotHoleCodeA;
  out["HotHoleCodeS"] = s.HotHoleCodeS;
  out["HotHoleCodeD"] = s.HotHoleCodeD;
  out["PotMapKeyCode"] = s.PotMapKeyCode;
}

nlohmann::ordered_json VanteloJson(settings::IniService& ini, const std::string& file) {
  settings::VanteloSettings s;
  settings::LoadKeySettings(ini, file, s);
  settings::LoadTuningSettings(ini, file, s);
  nlohmann::ordered_json out;
  AddKeys(out, s);
  out["ChkRemote"] = Switch(s.ChkRemote);
  out["ShowMenuReLoad"] = Switch(s.ShowMenuReLoad);
  out["Diameter"] = s.Diameter;
  out["DiameterMax"] = s.DiameterMax;
  out["FullPower"] = cli::ShortestDouble(s.FullPower);
  out["FullPowerTime"] = s.FullPowerTime;
  out["ReboundRate"] = s.ReboundRate;
  out["AnglePower"] = s.AnglePower;
  out["SaveCaptures"] = s.SaveCaptures;
  out["LearnTable"] = s.LearnTable;
  AddLink(out, settings::ReadLinkSettings(ini, file, settings::kVanteloLinkDefaults));
  return out;
}

nlohmann::ordered_json DovrelJson(settings::IniService& ini, const std::string& file) {
  settings::DovrelSettings s;
  settings::LoadKeySettings(ini, file, s);
  settings::LoadTuningSettings(ini, file, s);
  nlohmann::ordered_json out;
  AddKeys(out, s);
  out["Diameter_Min"] = s.Diameter_Min;
  out["Diameter_Max"] = s.Diameter_Max;
  out["FullPower"] = cli::ShortestDouble(s.FullPower);
  out["ReboundRate"] = s.ReboundRate;
  out["AnglePower"] = s.AnglePower;
  AddLink(out, settings::ReadLinkSettings(ini, file, settings::kDovrelLinkDefaults));
  return out;
}

const cli::CommandRegistration kSettings{"settings", [](CLI::App& app, int&) {
  auto* cmd = app.add_subcommand(
      "settings", "Print the settings a program takes from a settings file, as JSON (a missing "
                  "file gives the defaults)");
  auto program = std::make_shared<std::string>();
  auto file = std::make_shared<std::string>();
  cmd->add_option("--program", *program, "vantelo or dovrel")
      ->required()
      ->check(CLI::IsMember({"vantelo", "dovrel"}));
  cmd->add_option("--ini", *file, "the settings file (Vantelo.ini or Dovrel.ini)")->required();
  cmd->callback([program, file] {
    std::error_code ec;
    const std::filesystem::path path = core::PathFromUtf8(*file);  // the arguments are UTF-8 on every system
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
      throw cli::UsageError("--ini: not a file: " + *file);
    }
    settings::PortableIniService ini;
    const nlohmann::ordered_json out =
        *program == "vantelo" ? VanteloJson(ini, *file) : DovrelJson(ini, *file);
    std::printf("%s\n", cli::JsonLine(out).c_str());
  });
}};

}  // namespace
