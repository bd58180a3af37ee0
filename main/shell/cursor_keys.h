#pragma once
// The keys of TimerCursor while a capture cycle runs: an arrow moves the cursor by one pixel,
// tapped at once and held ever faster; C keeps the cursor's place and V brings it back.
#include <cstdint>
#include <optional>

#include "core/host.h"
#include "core/table_model.h"

namespace vantelo::shell {

inline constexpr int32_t kCursorIntervalMs = 250;  ///< TimerCursor, and its interval after a tap
inline constexpr int32_t kKeyRepeatLimit = 35;     ///< highest KeyRepeatCount
inline constexpr int32_t kRepeatBaseMs = 40;       ///< a held arrow ticks every 40 - count ms

/// What one tick of TimerCursor does.
struct CursorKeyTick {
  enum class Action {
    None,            ///< no key: the repeat count and the interval start again
    Move,            ///< an arrow: the cursor moves by `step`
    KeepPoint,       ///< C: the cursor's place is kept (SavedCursorPoint)
    ReturnToPoint,   ///< V: the cursor goes back to the kept place
  };
  Action action = Action::None;
  core::IntPoint step;              ///< Move: one pixel in the arrow's direction, screen pixels
  std::optional<int32_t> interval;  ///< TimerCursor's interval from now on; empty: as it is
  int32_t keyRepeatCount = 0;       ///< KeyRepeatCount from now on
};

/// The tick for the key states and KeyRepeatCount `keyRepeatCount`. The tests run in this order
/// and the first that holds decides: Up, Down, Left, Right tapped (pressed since the previous
/// query and up now), then the same four held (down now), then C and V down or pressed. Each
/// test queries its key afresh and the tests after the deciding one query nothing, so a press
/// is taken only by the test that looks at it: a tap test takes the key's pressed-since bit,
/// and the held test of the same key sees the down bit alone. A tap steps with the interval
/// back at 250 ms and the count kept; a held arrow counts up to 35 and ticks every 40 - count ms.
CursorKeyTick ReadCursorKeys(core::KeyStateReader& keys, int32_t keyRepeatCount);

}  // namespace vantelo::shell
