#pragma once
// What a live loop keeps of the shot advisor from one tick to the next: the ball on, which the
// player moves on with a key, and where the stepping key has got to in the map's order.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/ball_on.h"
#include "core/host.h"
#include "core/pot_map_worker.h"
#include "core/table_model.h"

namespace core {

/// A key taken once per press from its asynchronous state, read once every tick: a press is a
/// state that shows the key down or pressed since the previous query after a tick at which it
/// was not down, or up and pressed since after one at which it was (let go and pressed again in
/// between). A tap between two ticks counts, a key held counts once.
class KeyPress {
 public:
  /// True once per press of `virtualKey`; 0 names no key and is never pressed.
  bool Pressed(KeyStateReader& keys, int16_t virtualKey);

 private:
  bool wasDown_ = false;
};

/// The ball on and the stepping key of one program. The rule lasts from press to press, over
/// aims and captures alike: the player says what is on, and only he knows when it changes.
class LiveAdvisor {
 public:
  /// Reads both keys (0 = none): a press of `ballOnKey` moves the rule on (NextBallOn); a press
  /// of `stepKey` waits for the next TakeStep that has a map.
  void ReadKeys(KeyStateReader& keys, int16_t ballOnKey, int16_t stepKey);
  BallOn Rule() const { return rule_; }
  /// A press of the stepping key waits for a map: the host asks for one.
  bool StepWaiting() const { return stepWaiting_; }
  /// With a press waiting and `map` (null: none yet) of table `tableId` with the balls on `on`:
  /// the press is used up and the result is the cursor of the next stop of the map's order,
  /// round again after the last (empty when the order is empty). The stops start from the first
  /// again on another table or with other balls on. Otherwise empty, and the press waits on.
  std::optional<IntPoint> TakeStep(const FinishedPotMap* map, uint64_t tableId, BallMask on);

 private:
  BallOn rule_ = BallOn::AnyBall;
  KeyPress ballOnKey_;
  KeyPress stepKey_;
  bool stepWaiting_ = false;
  uint64_t stepTable_ = 0;  ///< the table and balls on of the last stop
  BallMask stepOn_ = 0;
  size_t next_ = 0;         ///< the next stop of that table's order
};

}  // namespace core
