/*
 * Answers cursor and key queries from state that a test scripts; the cursor and the hot keys live
 * in the shared window model, the keys in a map here.
 */
#include "platform/fake/fake_input.h"

namespace platform::fake {

void FakeInput::SetCursorPos(int32_t x, int32_t y) {
  model_.cursor = model_.OnScreen(x, y);
  cursorMoves_.push_back(model_.cursor);
}

void FakeInput::PressKey(int32_t virtualKey) {
  KeyState& k = keys_[virtualKey];
  // Pressing a key that is already down does not set the bit again, so a held key counts as one
  // press.
  if (!k.down) k.pressedSince = true;
  k.down = true;
}

void FakeInput::ReleaseKey(int32_t virtualKey) { keys_[virtualKey].down = false; }

void FakeInput::TapKey(int32_t virtualKey) { keys_[virtualKey].pressedSince = true; }

int32_t FakeInput::KeyQueryCount(int32_t virtualKey) const {
  auto it = keys_.find(virtualKey);
  return it == keys_.end() ? 0 : it->second.queries;
}

int16_t FakeInput::AsyncKeyState(int32_t virtualKey) {
  KeyState& k = keys_[virtualKey];
  ++k.queries;
  // After PressKey the first query gives 0x8001 and the second 0x8000, since a query clears the
  // low bit; after TapKey they give 1 and then 0.
  const auto state = static_cast<uint16_t>((k.down ? 0x8000u : 0u) | (k.pressedSince ? 1u : 0u));
  k.pressedSince = false;
  return static_cast<int16_t>(state);
}

bool FakeInput::DeliverKeyToFocus(int32_t virtualKey) {
  auto it = model_.hotKeys.find(virtualKey);
  if (it == model_.hotKeys.end()) return true;
  const auto [owner, id] = it->second;
  model_.PostEvent(owner, WindowEvent{WindowEventKind::HotKey, owner, id, 0});
  return false;
}

}  // namespace platform::fake
