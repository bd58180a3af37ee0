/*
 * Fills a settings record by walking its field table: the rows of the wanted section are read as
 * text, converted by their kind and stored through the row's member pointer. The public loaders
 * only choose the table and section, so a new key needs a table row and a member but no code here.
 * Loading key settings takes two passes, the program's own rows and then the shared key codes.
 */
#include "settings/program_settings.h"

#include <string>

#include "settings/number_conversion.h"
#include "settings/settings_access.h"

namespace settings {
namespace {

template <typename Settings, size_t N>
constexpr bool KindsFitMembers(const std::array<SettingField<Settings>, N>& fields) {
  for (const SettingField<Settings>& f : fields) {
    if (!KindFitsMember(f)) return false;
  }
  return true;
}
// Take and ReadField pick the variant's alternative with std::get, which throws on a mismatch.
// This check turns a row whose kind and member type disagree into a build error.
static_assert(KindsFitMembers(kKeyCodeFields) && KindsFitMembers(kVanteloFields) && KindsFitMembers(kDovrelFields));

// `value` when there is one, else the default or (kept) the value in force.
template <typename Settings, typename T>
void Take(Settings& s, const SettingField<Settings>& field, std::optional<T> value) {
  // One default-constructed record per Settings type supplies the defaults, so they are written
  // only in the struct.
  static constexpr Settings kDefaults{};
  const auto member = std::get<T Settings::*>(field.member);
  if (value) {
    s.*member = *value;
  } else if (field.kind != SettingKind::Diameter) {
    // Overwrites the old value on purpose. If a reload finds both FullPower and Diameter deleted,
    // FullPower returns to 4000 while a Diameter of 22.5 read earlier stays 22.5.
    s.*member = kDefaults.*member;
  }
}

template <typename Settings>
void ReadField(IniService& ini, std::string_view file, const SettingField<Settings>& field, Settings& s) {
  const std::string text = ReadIniString(ini, file, field.section, field.key);
  // Empty text has to be caught before converting, because the forgiving readers would turn it
  // into 0 and the default would be lost.
  const auto converted = [&](auto convert) { return text.empty() ? std::nullopt : convert(text); };
  switch (field.kind) {
    case SettingKind::Whole16:
      Take(s, field, converted(Whole16FromText));
      break;
    case SettingKind::Whole32:
      Take(s, field, converted(Whole32FromText));
      break;
    case SettingKind::Single:
      Take(s, field, converted(SingleFromText));
      break;
    case SettingKind::Real:
    // Converts like Real; the difference is made in Take, which looks at the kind again.
    case SettingKind::Diameter:
      Take(s, field, converted(RealFromText));
      break;
    case SettingKind::Switch:
      // The switches have no default: absent or not a numeral leaves them empty.
      s.*std::get<std::optional<int16_t> Settings::*>(field.member) = converted(NumeralToInt16);
      break;
  }
}

template <typename Settings, size_t N>
void ReadSection(IniService& ini, std::string_view file, std::string_view section,
                 const std::array<SettingField<Settings>, N>& fields, Settings& s) {
  for (const SettingField<Settings>& f : fields) {
    if (f.section == section) ReadField(ini, file, f, s);
  }
}

template <typename Settings, size_t N>
void LoadKeys(IniService& ini, std::string_view file, const std::array<SettingField<Settings>, N>& own, Settings& s) {
  ReadSection(ini, file, kKeySection, own, s);
  // The shared table points into KeyCodes, so the record is passed as that base and the defaults
  // come from KeyCodes as well.
  ReadSection(ini, file, kKeySection, kKeyCodeFields, static_cast<KeyCodes&>(s));
}

}  // namespace

core::PocketKeyCodes PocketKeys(const KeyCodes& k) {
  return {k.HotHoleCodeQ, k.HotHoleCodeW, k.HotHoleCodeE, k.HotHoleCodeA, k.HotHoleCodeS, k.HotHoleCodeD};
}

void LoadKeySettings(IniService& ini, std::string_view file, VanteloSettings& s) {
  LoadKeys(ini, file, kVanteloFields, s);
}

void LoadTuningSettings(IniService& ini, std::string_view file, VanteloSettings& s) {
  ReadSection(ini, file, kTuningSection, kVanteloFields, s);
}

void LoadKeySettings(IniService& ini, std::string_view file, DovrelSettings& s) {
  LoadKeys(ini, file, kDovrelFields, s);
}

void LoadTuningSettings(IniService& ini, std::string_view file, DovrelSettings& s) {
  ReadSection(ini, file, kTuningSection, kDovrelFields, s);
}

bool WriteChkRemote(IniService& ini, std::string_view file, bool checked) {
  return WriteIniString(ini, file, kKeySection, "ChkRemote", checked ? "-1" : "0");
}

}  // namespace settings
