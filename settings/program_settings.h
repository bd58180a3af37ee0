#pragma once
// The settings of both programs: the values their readers fill from the settings files, and the
// one switch the main program writes back.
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
#include <cstdint>
#include <optional>
#include <string_view>

#include "settings/ini_service.h"

namespace settings {

inline constexpr std::string_view kVanteloIniName = "Vantelo.ini";
inline constexpr std::string_view kDovrelIniName = "Dovrel.ini";
inline constexpr std::string_view kKeySection = "SETTINGS";
inline constexpr std::string_view kTuningSection = "DEBUG";
inline constexpr std::string_view kLinkSection = "DOVREL";

// Starting ball diameters, in force until a settings file gives one.
//
// The recognition ring tests bound the radius of the balls the game draws. 800 layout: the drawn
// ball is centred on a pixel; all eight inner-ring points (distance sqrt(117) = 10.82) lie on the
// ball and the nearest outer-ring points (distance 11, the diagonal ones 11.31) on the cloth, so
// the drawn radius lies in (10.82, 11). 1024 layout: the ring tables are symmetric about the pixel
// corner (+0.5, -0.5), where the drawn ball is centred; the inner points are at sqrt(188.5) =
// 13.73 and the nearest outer points at sqrt(200.5) = 14.16, so the radius lies in (13.73, 14.16).
// Two touching balls have their centres one diameter apart, so D is twice the radius; the middle
// of each interval gives D = 21.82 and 27.89, rounded to a tenth. Their ratio, 1.280, matches the
// ratio of the two inner table widths (938 / 733 = 1.280), as one ball scaled with the table should.
inline constexpr double kStartingDiameter800 = 21.8;
inline constexpr double kStartingDiameter1024 = 27.9;

// The potting map's key: Tab. No key of either program yet, not a letter, digit or space that
// chat would need, not a modifier (with a modifier held, the pocket keys' hot keys would let
// the game have the keys and Windows the combination), and not a lock key that would toggle
// while held. The left hand holds it beside Q and A while it presses a pocket key; an old
// mouse-driven game window has no use for it, and while Vantelo aims it claims Tab like its
// other aim keys.
inline constexpr int16_t kDefaultPotMapKeyCode = 9;

/// The main program's settings from "Vantelo.ini". A default-constructed value holds what a
/// missing file gives.
struct VanteloSettings {
  std::optional<int16_t> ChkRemote;       ///< remote switch: non-zero checks mnuTrayRemote; empty = absent
  std::optional<int16_t> ShowMenuReLoad;  ///< non-zero shows mnuTrayReload, zero hides it; empty = absent (hidden)
  int16_t HotKeyCode = 112;    ///< trigger key, virtual-key code (F1)
  int16_t HotHoleCodeQ = 81;   ///< pocket key 1, virtual-key code (Q)
  int16_t HotHoleCodeW = 87;   ///< pocket key 2 (W)
  int16_t HotHoleCodeE = 69;   ///< pocket key 3 (E)
  int16_t HotHoleCodeA = 65;   ///< pocket key 4 (A)
  int16_t HotHoleCodeS = 83;   ///< pocket key 5 (S)
  int16_t HotHoleCodeD = 68;   ///< pocket key 6 (D)
  int16_t PotMapKeyCode = kDefaultPotMapKeyCode;  ///< held, shows the potting map (Tab); 0 = none
  double Diameter = kStartingDiameter800;      ///< ball diameter of the 800 layout, pixels
  double DiameterMax = kStartingDiameter1024;  ///< ball diameter of the 1024 layout, pixels
  float FullPower = 4000;       ///< travel of a full-power shot, pixels
  int32_t FullPowerTime = 3500; ///< sweep time of the power gauge, milliseconds
  double ReboundRate = 0.7825;  ///< share of the travel kept after a cushion
  double AnglePower = 1.33;     ///< exponent of the collision travel shares
  /// Non-zero: every capture is also written as a PNG into the folder "captures" beside the
  /// program, for learning the empty table (vantelo-cli calibrate).
  int16_t SaveCaptures = 0;
  /// Non-zero: when captures plainly do not fit the picture of the empty table in use, Vantelo
  /// learns the game's table from the next clean captures, keeps it beside itself and uses it.
  int16_t LearnTable = 1;
};

/// Dovrel's settings from "Dovrel.ini" (no switches, no FullPowerTime, its own diameter keys).
struct DovrelSettings {
  int16_t HotKeyCode = 112;    ///< trigger key, virtual-key code (F1)
  int16_t HotHoleCodeQ = 81;   ///< pocket key 1, virtual-key code (Q)
  int16_t HotHoleCodeW = 87;   ///< pocket key 2 (W)
  int16_t HotHoleCodeE = 69;   ///< pocket key 3 (E)
  int16_t HotHoleCodeA = 65;   ///< pocket key 4 (A)
  int16_t HotHoleCodeS = 83;   ///< pocket key 5 (S)
  int16_t HotHoleCodeD = 68;   ///< pocket key 6 (D)
  int16_t PotMapKeyCode = kDefaultPotMapKeyCode;  ///< held, shows the potting map (Tab); 0 = none
  double Diameter_Min = kStartingDiameter800;   ///< ball diameter of the 800 layout, pixels
  double Diameter_Max = kStartingDiameter1024;  ///< ball diameter of the 1024 layout, pixels
  float FullPower = 4000;       ///< travel of a full-power shot, pixels
  double ReboundRate = 0.7825;  ///< share of the travel kept after a cushion
  double AnglePower = 1.33;     ///< exponent of the collision travel shares
};

/// Section "SETTINGS" of the main program's `file`: ChkRemote, ShowMenuReLoad, HotKeyCode, the
/// six pocket keys and PotMapKeyCode, in this order. The switches are only stored; the tray form applies them.
void LoadKeySettings(IniService& ini, std::string_view file, VanteloSettings& s);
/// Section "DEBUG" of the main program's `file`: Diameter, DiameterMax, FullPower,
/// FullPowerTime, ReboundRate, AnglePower, SaveCaptures, LearnTable. Run again by "ReLoad"; an absent
/// diameter keeps its value.
void LoadTuningSettings(IniService& ini, std::string_view file, VanteloSettings& s);

/// Section "SETTINGS" of Dovrel's `file`: HotKeyCode, the six pocket keys and PotMapKeyCode.
void LoadKeySettings(IniService& ini, std::string_view file, DovrelSettings& s);
/// Section "DEBUG" of Dovrel's `file`: Diameter_Min, Diameter_Max, FullPower, ReboundRate,
/// AnglePower; an absent diameter keeps its value.
void LoadTuningSettings(IniService& ini, std::string_view file, DovrelSettings& s);

/// Writes the remote switch as ChkRemote of section "SETTINGS": "-1" when checked, "0" when not.
/// Returns the service's result (callers ignore it).
bool WriteChkRemote(IniService& ini, std::string_view file, bool checked);

}  // namespace settings
