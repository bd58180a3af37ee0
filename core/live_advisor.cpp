#include "core/live_advisor.h"

namespace core {

bool KeyPress::Pressed(KeyStateReader& keys, int16_t virtualKey) {
  if (virtualKey == 0) return false;
  const int16_t state = keys.AsyncKeyState(virtualKey);
  const bool down = KeyHeld(state), pressedSince = KeyPressedSince(state);
  // Seen down at the previous tick: up now with a press since, it was let go and pressed again
  // in between (a quick second press). Down now with a press since may be that too, or only the
  // key's own repeat while it is held: taken as the repeat, so that a held key counts once.
  const bool pressed = wasDown_ ? (!down && pressedSince) : (down || pressedSince);
  wasDown_ = down;
  return pressed;
}

void LiveAdvisor::ReadKeys(KeyStateReader& keys, int16_t ballOnKey, int16_t stepKey) {
  if (ballOnKey_.Pressed(keys, ballOnKey)) rule_ = NextBallOn(rule_);
  if (stepKey_.Pressed(keys, stepKey)) stepWaiting_ = true;
}

std::optional<IntPoint> LiveAdvisor::TakeStep(const FinishedPotMap* map, uint64_t tableId, BallMask on) {
  if (!stepWaiting_ || map == nullptr || map->request.tableId != tableId || map->request.onBalls != on) {
    return std::nullopt;
  }
  stepWaiting_ = false;
  if (stepTable_ != tableId || stepOn_ != on) {
    stepTable_ = tableId;
    stepOn_ = on;
    next_ = 0;
  }
  if (map->order.empty()) return std::nullopt;
  const StepTarget& stop = map->order[next_ % map->order.size()];
  next_ = next_ % map->order.size() + 1;
  return stop.cursor;
}

}  // namespace core
