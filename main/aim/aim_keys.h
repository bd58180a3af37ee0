#pragma once
// The system-wide hot keys that an active aim takes from every other program.
#include <array>
#include <cstdint>

#include "platform/ports/window_service.h"
#include "settings/program_settings.h"

namespace vantelo::aim {

/// One hot key: its id on the aim form's window and its virtual-key code.
struct AimKey {
  int32_t id = 0;
  int32_t virtualKey = 0;
};

inline constexpr int32_t kAimKeyCount = 13;

/// Ids 1-6: the pocket keys of the settings (Q, W, E, A, S, D); 7-10: Z, X, C and V; 11-13: the
/// potting map's, the pot stepping and the ball-on keys of the settings (Tab, F2, F3).
std::array<AimKey, kAimKeyCount> AimKeys(const settings::VanteloSettings& settings);

/// Registers the thirteen keys on `owner` without modifiers; a key another program holds is skipped
/// without notice.
void RegisterAimKeys(platform::WindowService& windows, platform::WindowHandle owner,
                     const settings::VanteloSettings& settings);
/// Unregisters ids 1 to 13 on `owner`; safe when none is registered.
void UnregisterAimKeys(platform::WindowService& windows, platform::WindowHandle owner);

}  // namespace vantelo::aim
