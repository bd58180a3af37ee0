#pragma once
// The settings of both programs: the values their readers fill from the settings files, and the
// one switch the main program writes back.
//
// Each setting is written once: its default in its record (the groups both programs share, the
// key codes and the shot tuning, have a record each), its section, key and kind in one table.
// The readers, vantelo-cli's "settings" and the test of the shipped files all go by the tables.
//
// Reading one key: the text comes from ReadIniString; an empty text is "absent" and takes the
// default (the diameters keep their value instead). A text that does not convert is treated as
// absent as well, never stored in a wrapped or saturated form:
//   - whole numbers (key codes, FullPowerTime) whose rounded leading number lies outside 16 or
//     32 bits, and reals or singles too large to be finite ("1e999"), take the default;
//   - ChkRemote and ShowMenuReLoad must hold a numeral as a whole ("-1", " 2 ", "0.6", "&H1"):
//     text that is not one ("yes", "1x") or is out of 16 bits leaves the switch empty, which the
//     tray form treats like a missing key (remote mode off, "ReLoad" hidden).
// Text without a leading number in a number key still reads as 0 ("abc" gives HotKeyCode 0,
// which never reads as pressed).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "core/ball_geometry.h"
#include "core/pocket_aiming.h"
#include "core/virtual_keys.h"
#include "settings/ini_service.h"

namespace settings {

inline constexpr std::string_view kVanteloIniName = "Vantelo.ini";
inline constexpr std::string_view kDovrelIniName = "Dovrel.ini";
inline constexpr std::string_view kKeySection = "SETTINGS";
inline constexpr std::string_view kTuningSection = "DEBUG";
inline constexpr std::string_view kLinkSection = "DOVREL";

// Starting ball diameters, in force until a settings file gives one: the ball's own
// (core/ball_geometry.h, where the ring tests bound them).
inline constexpr double kStartingDiameter800 = core::kBallGeometry.for800.startingDiameter;
inline constexpr double kStartingDiameter1024 = core::kBallGeometry.for1024.startingDiameter;

/// The keys both programs read from section "SETTINGS", as virtual-key codes: the trigger, the six
/// pocket keys, the potting map's key and the shot advisor's two. A default-constructed value
/// holds what a missing file gives.
struct KeyCodes {
  int16_t HotKeyCode = core::kVkF1;    ///< trigger key (F1)
  int16_t HotHoleCodeQ = core::kVkQ;   ///< pocket key 1 (Q)
  int16_t HotHoleCodeW = core::kVkW;   ///< pocket key 2 (W)
  int16_t HotHoleCodeE = core::kVkE;   ///< pocket key 3 (E)
  int16_t HotHoleCodeA = core::kVkA;   ///< pocket key 4 (A)
  int16_t HotHoleCodeS = core::kVkS;   ///< pocket key 5 (S)
  int16_t HotHoleCodeD = core::kVkD;   ///< pocket key 6 (D)
  /// Held, shows the potting map; 0 = none. Tab: no key of either program yet, not a letter,
  /// digit or space that chat would need, not a modifier (with a modifier held, the pocket keys'
  /// hot keys would let the game have the keys and Windows the combination), and not a lock key
  /// that would toggle while held. The left hand holds it beside Q and A while it presses a
  /// pocket key; an old mouse-driven game window has no use for it, and while Vantelo aims it
  /// claims Tab like its other aim keys.
  int16_t PotMapKeyCode = core::kVkTab;
  /// Pressed, moves the cursor to the next pot of the map, the most forgiving first, and round
  /// again; 0 = none. F2: the key beside the trigger, no key of either program yet, a function
  /// key that chat never types and a mouse-driven game window does not need, not a modifier and
  /// not a lock key; while Vantelo aims it claims F2 like its other aim keys.
  int16_t PotStepKeyCode = core::kVkF2;
  /// Pressed, says what is on next: a red, a colour, any ball, and round again; 0 = none. F3,
  /// for the same reasons as F2, beside it: the player presses it once a shot, as the turn
  /// goes from red to colour.
  int16_t BallOnKeyCode = core::kVkF3;
};

/// The six pocket keys in the order of core::Pocket (Q, W, E, A, S, D).
core::PocketKeyCodes PocketKeys(const KeyCodes& keys);

/// The tuning of the shot prediction that both programs read from section "DEBUG". A
/// default-constructed value holds what a missing file gives.
struct ShotTuning {
  float FullPower = 4000;       ///< travel of a full-power shot, pixels
  double ReboundRate = 0.7825;  ///< share of the travel kept after a cushion
  double AnglePower = 1.33;     ///< exponent of the collision travel shares
};

/// The main program's settings from "Vantelo.ini". A default-constructed value holds what a
/// missing file gives.
struct VanteloSettings : KeyCodes, ShotTuning {
  std::optional<int16_t> ChkRemote;       ///< remote switch: non-zero checks mnuTrayRemote; empty = absent
  std::optional<int16_t> ShowMenuReLoad;  ///< non-zero shows mnuTrayReload, zero hides it; empty = absent (hidden)
  double Diameter = kStartingDiameter800;      ///< ball diameter of the 800 layout, pixels
  double DiameterMax = kStartingDiameter1024;  ///< ball diameter of the 1024 layout, pixels
  int32_t FullPowerTime = 3500; ///< sweep time of the power gauge, milliseconds
  /// Non-zero: every capture is also written as a PNG into the folder "captures" beside the
  /// program, for learning the empty table (vantelo-cli calibrate).
  int16_t SaveCaptures = 0;
  /// Non-zero: when captures plainly do not fit the picture of the empty table in use, Vantelo
  /// learns the game's table from the next clean captures, keeps it beside itself and uses it.
  int16_t LearnTable = 1;
};

/// Dovrel's settings from "Dovrel.ini" (no switches, no FullPowerTime, its own diameter keys).
struct DovrelSettings : KeyCodes, ShotTuning {
  double Diameter_Min = kStartingDiameter800;   ///< ball diameter of the 800 layout, pixels
  double Diameter_Max = kStartingDiameter1024;  ///< ball diameter of the 1024 layout, pixels
};

/// How the text of one key becomes its field. An empty text, or one that does not convert (see
/// the top of this file), is absent.
enum class SettingKind {
  Whole16,   ///< int16_t: the leading number rounded into 16 bits; absent takes the default
  Whole32,   ///< int32_t: the leading number rounded into 32 bits; absent takes the default
  Single,    ///< float: the leading number in single precision; absent takes the default
  Real,      ///< double: the leading number; absent takes the default
  Diameter,  ///< double, converted as Real; absent keeps the value in force
  Switch,    ///< std::optional<int16_t>: the whole text one numeral within 16 bits, else empty
};

/// One key of a settings file: its section and name, the field of `Settings` it fills, and how.
/// The default an absent key takes is that field of a default-constructed `Settings`.
template <typename Settings>
struct SettingField {
  using Member = std::variant<int16_t Settings::*, int32_t Settings::*, float Settings::*, double Settings::*,
                              std::optional<int16_t> Settings::*>;
  std::string_view section;
  std::string_view key;
  Member member;
  SettingKind kind;
};

/// True when `field`'s kind converts into the type of its member.
template <typename Settings>
constexpr bool KindFitsMember(const SettingField<Settings>& field) {
  switch (field.kind) {
    case SettingKind::Whole16: return field.member.index() == 0;
    case SettingKind::Whole32: return field.member.index() == 1;
    case SettingKind::Single: return field.member.index() == 2;
    case SettingKind::Real:
    case SettingKind::Diameter: return field.member.index() == 3;
    case SettingKind::Switch: return field.member.index() == 4;
  }
  return false;
}

/// The keys both programs share, in the order they read them: after their own keys of "SETTINGS".
inline constexpr std::array<SettingField<KeyCodes>, 10> kKeyCodeFields{{
    {kKeySection, "HotKeyCode", &KeyCodes::HotKeyCode, SettingKind::Whole16},
    {kKeySection, "HotHoleCodeQ", &KeyCodes::HotHoleCodeQ, SettingKind::Whole16},
    {kKeySection, "HotHoleCodeW", &KeyCodes::HotHoleCodeW, SettingKind::Whole16},
    {kKeySection, "HotHoleCodeE", &KeyCodes::HotHoleCodeE, SettingKind::Whole16},
    {kKeySection, "HotHoleCodeA", &KeyCodes::HotHoleCodeA, SettingKind::Whole16},
    {kKeySection, "HotHoleCodeS", &KeyCodes::HotHoleCodeS, SettingKind::Whole16},
    {kKeySection, "HotHoleCodeD", &KeyCodes::HotHoleCodeD, SettingKind::Whole16},
    {kKeySection, "PotMapKeyCode", &KeyCodes::PotMapKeyCode, SettingKind::Whole16},
    {kKeySection, "PotStepKeyCode", &KeyCodes::PotStepKeyCode, SettingKind::Whole16},
    {kKeySection, "BallOnKeyCode", &KeyCodes::BallOnKeyCode, SettingKind::Whole16},
}};

/// The keys of the ball diameter of each layout, in section "DEBUG" of each program's file.
inline constexpr core::PerLayout<std::string_view> kVanteloDiameterKeys{"Diameter", "DiameterMax"};
inline constexpr core::PerLayout<std::string_view> kDovrelDiameterKeys{"Diameter_Min", "Diameter_Max"};

/// The main program's other keys, in the order it reads them: its switches of "SETTINGS" (before
/// the shared keys), then section "DEBUG".
inline constexpr std::array<SettingField<VanteloSettings>, 10> kVanteloFields{{
    {kKeySection, "ChkRemote", &VanteloSettings::ChkRemote, SettingKind::Switch},
    {kKeySection, "ShowMenuReLoad", &VanteloSettings::ShowMenuReLoad, SettingKind::Switch},
    {kTuningSection, kVanteloDiameterKeys.for800, &VanteloSettings::Diameter, SettingKind::Diameter},
    {kTuningSection, kVanteloDiameterKeys.for1024, &VanteloSettings::DiameterMax, SettingKind::Diameter},
    {kTuningSection, "FullPower", &VanteloSettings::FullPower, SettingKind::Single},
    {kTuningSection, "FullPowerTime", &VanteloSettings::FullPowerTime, SettingKind::Whole32},
    {kTuningSection, "ReboundRate", &VanteloSettings::ReboundRate, SettingKind::Real},
    {kTuningSection, "AnglePower", &VanteloSettings::AnglePower, SettingKind::Real},
    {kTuningSection, "SaveCaptures", &VanteloSettings::SaveCaptures, SettingKind::Whole16},
    {kTuningSection, "LearnTable", &VanteloSettings::LearnTable, SettingKind::Whole16},
}};

/// Dovrel's other keys, all of section "DEBUG", in the order it reads them.
inline constexpr std::array<SettingField<DovrelSettings>, 5> kDovrelFields{{
    {kTuningSection, kDovrelDiameterKeys.for800, &DovrelSettings::Diameter_Min, SettingKind::Diameter},
    {kTuningSection, kDovrelDiameterKeys.for1024, &DovrelSettings::Diameter_Max, SettingKind::Diameter},
    {kTuningSection, "FullPower", &DovrelSettings::FullPower, SettingKind::Single},
    {kTuningSection, "ReboundRate", &DovrelSettings::ReboundRate, SettingKind::Real},
    {kTuningSection, "AnglePower", &DovrelSettings::AnglePower, SettingKind::Real},
}};

/// Section "SETTINGS" of the main program's `file`: ChkRemote, ShowMenuReLoad, HotKeyCode, the
/// six pocket keys, PotMapKeyCode, PotStepKeyCode and BallOnKeyCode, in this order. The switches are only stored; the tray form applies them.
void LoadKeySettings(IniService& ini, std::string_view file, VanteloSettings& s);
/// Section "DEBUG" of the main program's `file`: Diameter, DiameterMax, FullPower,
/// FullPowerTime, ReboundRate, AnglePower, SaveCaptures, LearnTable. Run again by "ReLoad"; an absent
/// diameter keeps its value.
void LoadTuningSettings(IniService& ini, std::string_view file, VanteloSettings& s);

/// Section "SETTINGS" of Dovrel's `file`: HotKeyCode, the six pocket keys, PotMapKeyCode,
/// PotStepKeyCode and BallOnKeyCode.
void LoadKeySettings(IniService& ini, std::string_view file, DovrelSettings& s);
/// Section "DEBUG" of Dovrel's `file`: Diameter_Min, Diameter_Max, FullPower, ReboundRate,
/// AnglePower; an absent diameter keeps its value.
void LoadTuningSettings(IniService& ini, std::string_view file, DovrelSettings& s);

/// Writes the remote switch as ChkRemote of section "SETTINGS": "-1" when checked, "0" when not.
/// Returns the service's result (callers ignore it).
bool WriteChkRemote(IniService& ini, std::string_view file, bool checked);

}  // namespace settings
