#include "main/aim/aim_keys.h"

#include "core/virtual_keys.h"

namespace vantelo::aim {

std::array<AimKey, kAimKeyCount> AimKeys(const settings::VanteloSettings& s) {
  return {{{1, s.HotHoleCodeQ},
           {2, s.HotHoleCodeW},
           {3, s.HotHoleCodeE},
           {4, s.HotHoleCodeA},
           {5, s.HotHoleCodeS},
           {6, s.HotHoleCodeD},
           {7, core::kVkZ},
           {8, core::kVkX},
           {9, core::kVkC},
           {10, core::kVkV},
           {11, s.PotMapKeyCode},
           {12, s.PotStepKeyCode},
           {13, s.BallOnKeyCode}}};
}

void RegisterAimKeys(platform::WindowService& windows, platform::WindowHandle owner,
                     const settings::VanteloSettings& settings) {
  for (const AimKey& key : AimKeys(settings)) windows.RegisterHotKey(owner, key.id, key.virtualKey);
}

void UnregisterAimKeys(platform::WindowService& windows, platform::WindowHandle owner) {
  // Works by id alone, so it needs no settings and also frees keys that were registered under
  // earlier settings.
  for (int32_t id = 1; id <= kAimKeyCount; ++id) windows.UnregisterHotKey(owner, id);
}

}  // namespace vantelo::aim
