/*
 * Turns the key states and the repeat count into one decision for a tick and keeps nothing itself:
 * the caller carries the returned count into the next call.
 */
#include "main/shell/cursor_keys.h"

#include "core/virtual_keys.h"
#include "platform/ports/input.h"

namespace vantelo::shell {

namespace {

struct Arrow {
  int32_t virtualKey;
  core::IntPoint step;
};
constexpr Arrow kArrows[] = {
    {core::kVkUp, {0, -1}}, {core::kVkDown, {0, 1}}, {core::kVkLeft, {-1, 0}}, {core::kVkRight, {1, 0}}};

}  // namespace

CursorKeyTick ReadCursorKeys(core::KeyStateReader& keys, int32_t keyRepeatCount) {
  using Action = CursorKeyTick::Action;
  for (const Arrow& a : kArrows) {
    if (core::KeyTapped(keys.AsyncKeyState(a.virtualKey))) {
      return {Action::Move, a.step, kCursorIntervalMs, keyRepeatCount};
    }
  }
  for (const Arrow& a : kArrows) {
    if (core::KeyHeld(keys.AsyncKeyState(a.virtualKey))) {
      // Starting from 0, the first held tick gives 39 ms; once the count reaches 35 the interval
      // stays at 5 ms, so the limit keeps it above zero.
      const int32_t count = keyRepeatCount < kKeyRepeatLimit ? keyRepeatCount + 1 : keyRepeatCount;
      return {Action::Move, a.step, kRepeatBaseMs - count, count};
    }
  }
  if (core::KeyActive(keys.AsyncKeyState(core::kVkC))) {
    return {Action::KeepPoint, {}, std::nullopt, keyRepeatCount};
  }
  if (core::KeyActive(keys.AsyncKeyState(core::kVkV))) {
    return {Action::ReturnToPoint, {}, std::nullopt, keyRepeatCount};
  }
  return {Action::None, {}, kCursorIntervalMs, 0};
}

}  // namespace vantelo::shell
