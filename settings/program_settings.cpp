#include "settings/program_settings.h"

#include <string>

#include "settings/number_conversion.h"
#include "settings/settings_access.h"

namespace settings {
namespace {

// Reads one key: absent or not convertible -> `fallback` when there is one, else unchanged.
template <typename T, typename Convert>
void ReadSetting(IniService& ini, std::string_view file, std::string_view section,
                 std::string_view key, Convert convert, T& target,
                 std::optional<T> fallback = std::nullopt) {
  const std::string text = ReadIniString(ini, file, section, key);
  const std::optional<T> value = text.empty() ? std::nullopt : convert(text);
  if (value) {
    target = *value;
  } else if (fallback) {
    target = *fallback;
  }
}

// The switches have no default: absent or not a numeral leaves them empty.
std::optional<int16_t> ReadSwitch(IniService& ini, std::string_view file, std::string_view key) {
  const std::string text = ReadIniString(ini, file, kKeySection, key);
  if (text.empty()) return std::nullopt;
  return NumeralToInt16(text);
}

template <typename Settings>
void LoadKeyCodes(IniService& ini, std::string_view file, Settings& s) {
  const auto whole16 = [](std::string_view t) { return Whole16FromText(t); };
  ReadSetting<int16_t>(ini, file, kKeySection, "HotKeyCode", whole16, s.HotKeyCode, 112);
  ReadSetting<int16_t>(ini, file, kKeySection, "HotHoleCodeQ", whole16, s.HotHoleCodeQ, 81);
  ReadSetting<int16_t>(ini, file, kKeySection, "HotHoleCodeW", whole16, s.HotHoleCodeW, 87);
  ReadSetting<int16_t>(ini, file, kKeySection, "HotHoleCodeE", whole16, s.HotHoleCodeE, 69);
  ReadSetting<int16_t>(ini, file, kKeySection, "HotHoleCodeA", whole16, s.HotHoleCodeA, 65);
  ReadSetting<int16_t>(ini, file, kKeySection, "HotHoleCodeS", whole16, s.HotHoleCodeS, 83);
  ReadSetting<int16_t>(ini, file, kKeySection, "HotHoleCodeD", whole16, s.HotHoleCodeD, 68);
  ReadSetting<int16_t>(ini, file, kKeySection, "PotMapKeyCode", whole16, s.PotMapKeyCode, kDefaultPotMapKeyCode);
}

const auto kReal = [](std::string_view t) { return RealFromText(t); };
const auto kSingle = [](std::string_view t) { return SingleFromText(t); };
const auto kWhole32 = [](std::string_view t) { return Whole32FromText(t); };

}  // namespace

void LoadKeySettings(IniService& ini, std::string_view file, VanteloSettings& s) {
  s.ChkRemote = ReadSwitch(ini, file, "ChkRemote");
  s.ShowMenuReLoad = ReadSwitch(ini, file, "ShowMenuReLoad");
  LoadKeyCodes(ini, file, s);
}

void LoadTuningSettings(IniService& ini, std::string_view file, VanteloSettings& s) {
  ReadSetting<double>(ini, file, kTuningSection, "Diameter", kReal, s.Diameter);
  ReadSetting<double>(ini, file, kTuningSection, "DiameterMax", kReal, s.DiameterMax);
  ReadSetting<float>(ini, file, kTuningSection, "FullPower", kSingle, s.FullPower, 4000.0f);
  ReadSetting<int32_t>(ini, file, kTuningSection, "FullPowerTime", kWhole32, s.FullPowerTime, 3500);
  ReadSetting<double>(ini, file, kTuningSection, "ReboundRate", kReal, s.ReboundRate, 0.7825);
  ReadSetting<double>(ini, file, kTuningSection, "AnglePower", kReal, s.AnglePower, 1.33);
  ReadSetting<int16_t>(ini, file, kTuningSection, "SaveCaptures", [](std::string_view t) { return Whole16FromText(t); },
                       s.SaveCaptures, 0);
  ReadSetting<int16_t>(ini, file, kTuningSection, "LearnTable", [](std::string_view t) { return Whole16FromText(t); },
                       s.LearnTable, 1);
}

void LoadKeySettings(IniService& ini, std::string_view file, DovrelSettings& s) {
  LoadKeyCodes(ini, file, s);
}

void LoadTuningSettings(IniService& ini, std::string_view file, DovrelSettings& s) {
  ReadSetting<double>(ini, file, kTuningSection, "Diameter_Min", kReal, s.Diameter_Min);
  ReadSetting<double>(ini, file, kTuningSection, "Diameter_Max", kReal, s.Diameter_Max);
  ReadSetting<float>(ini, file, kTuningSection, "FullPower", kSingle, s.FullPower, 4000.0f);
  ReadSetting<double>(ini, file, kTuningSection, "ReboundRate", kReal, s.ReboundRate, 0.7825);
  ReadSetting<double>(ini, file, kTuningSection, "AnglePower", kReal, s.AnglePower, 1.33);
}

bool WriteChkRemote(IniService& ini, std::string_view file, bool checked) {
  return WriteIniString(ini, file, kKeySection, "ChkRemote", checked ? "-1" : "0");
}

}  // namespace settings
