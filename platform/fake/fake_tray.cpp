/*
 * Answers tray calls from a map of shown icons keyed by owner and id, and logs icon and balloon
 * calls whether they succeed or not. Menus take their answer from a queue filled beforehand, and
 * clicks on an icon are posted as events to its owner.
 */
#include "platform/fake/fake_tray.h"

namespace platform::fake {

namespace {
// Counts the bytes that do not continue a UTF-8 character, so a cut falls between characters: with
// a limit of 2, "a", a two-byte letter and "b" give the first 3 bytes.
std::string CutToCodePoints(const std::string& s, size_t maxCodePoints) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) {
      if (count == maxCodePoints) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}
}  // namespace

bool FakeTray::ClickTrayIcon(WindowHandle owner, int32_t iconId, int32_t mouseMessage) {
  auto it = icons_.find({owner.value, iconId});
  if (it == icons_.end()) return false;
  model_.PostEvent(owner, WindowEvent{WindowEventKind::Notify, owner, it->second.callbackMessage, mouseMessage});
  return true;
}

bool FakeTray::AddIcon(WindowHandle owner, int32_t iconId, int32_t callbackMessage, IconHandle icon) {
  // An unknown owner stops the insert, and try_emplace leaves an icon already shown under this id
  // as it was.
  const bool ok = model_.Find(owner) != nullptr &&
                  icons_.try_emplace({owner.value, iconId}, ShownIcon{callbackMessage, icon, {}}).second;
  trayCalls_.push_back({TrayAction::Add, owner, iconId, callbackMessage, icon, {}, ok});
  return ok;
}

bool FakeTray::SetIconTip(WindowHandle owner, int32_t iconId, const std::string& tip) {
  auto it = icons_.find({owner.value, iconId});
  const std::string cut = CutToCodePoints(tip, 63);
  if (it != icons_.end()) it->second.tip = cut;
  // Logged with the cut tip even when there is no icon to change.
  trayCalls_.push_back({TrayAction::Modify, owner, iconId, 0, {}, cut, it != icons_.end()});
  return it != icons_.end();
}

bool FakeTray::ShowBalloon(WindowHandle owner, int32_t iconId, const std::string& title, const std::string& text,
                           BalloonIcon icon) {
  const bool ok = icons_.count({owner.value, iconId}) != 0;
  balloons_.push_back({owner, iconId, CutToCodePoints(title, kBalloonTitleChars),
                       CutToCodePoints(text, kBalloonTextChars), icon, ok});
  return ok;
}

bool FakeTray::DeleteIcon(WindowHandle owner, int32_t iconId) {
  const bool ok = icons_.erase({owner.value, iconId}) != 0;
  trayCalls_.push_back({TrayAction::Delete, owner, iconId, 0, {}, {}, ok});
  return ok;
}

int32_t FakeTray::PopupMenu(WindowHandle owner, const std::vector<MenuItem>& items) {
  int32_t chosen = 0;
  if (!menuChoices_.empty()) {
    // A queued choice is used up by one popup even when it matches no item; with an empty queue
    // the result stays 0.
    const int32_t wanted = menuChoices_.front();
    menuChoices_.pop_front();
    for (const MenuItem& item : items) {
      if (item.id == wanted && item.visible && !item.separator) chosen = wanted;
    }
  }
  menuPopups_.push_back({owner, model_.cursor, items, chosen});
  return chosen;
}

}  // namespace platform::fake
