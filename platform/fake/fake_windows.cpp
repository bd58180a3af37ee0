/*
 * Each operation looks its window up by handle in the shared window model and reads or edits that
 * record, so an unknown handle yields an empty result or does nothing. Every stored rectangle is
 * in screen pixels, children's too, and the order of the model's window list decides what lies
 * above what. Invalidating, sending a paint message and hiding a window work together on the marks
 * that say what the screen still shows. User events are queued through the model, not handled on
 * the spot.
 */
#include "platform/fake/fake_windows.h"

#include <algorithm>

namespace platform::fake {

namespace {
// The frame of our framed forms: 3 pixels of border, 22 of caption.
constexpr int32_t kFrameSide = 3;
constexpr int32_t kFrameTop = 22;
}  // namespace

std::vector<WindowHandle> FakeWindows::OwnWindows() const {
  std::vector<WindowHandle> out;
  for (const auto& w : model_.windows) {
    if (w.ours) out.push_back(w.handle);
  }
  return out;
}

// Children hold screen positions of their own, so the same shift goes to the whole subtree. A
// window moved from (100, 50) to (130, 40) shifts by (30, -10), and its child at (110, 80) lands
// at (140, 70).
void FakeWindows::MoveWindowTo(WindowHandle window, int32_t left, int32_t top) {
  FakeWindow* w = model_.FindMutable(window);
  if (w == nullptr) return;
  // Taken before the loop, which changes `w->outer` itself.
  const int32_t dx = left - w->outer.left;
  const int32_t dy = top - w->outer.top;
  std::vector<WindowHandle> pending{window};
  while (!pending.empty()) {
    const WindowHandle h = pending.back();
    pending.pop_back();
    for (auto& c : model_.windows) {
      if (c.handle == h) c.outer = Rect{c.outer.left + dx, c.outer.top + dy, c.outer.right + dx, c.outer.bottom + dy};
      if (c.parent == h) pending.push_back(c.handle);
    }
  }
}

void FakeWindows::SetWindowPixels(WindowHandle window, core::Image pixels) {
  FakeWindow* w = model_.FindMutable(window);
  if (w == nullptr) return;
  w->pixels = std::move(pixels);
  // New content replaces all that lay over the client area, as at a Paint message, but `paints` is
  // not raised.
  w->invalid = false;
  w->unrepainted.clear();
  w->leftBehind.clear();
}

void FakeWindows::SetAnswerDelay(WindowHandle window, int32_t ms) {
  if (FakeWindow* w = model_.FindMutable(window)) w->answerDelayMs = ms;
}

WindowHandle FakeWindows::WindowAtPoint(int32_t x, int32_t y) {
  // Top-level windows from the top of the z-order: topmost ones first, later ones above.
  auto hit = [&](const FakeWindow& w, WindowHandle parent) {
    return w.parent == parent && w.visible && w.outer.Contains(x, y);
  };
  const std::vector<FakeWindow>& windows = model_.windows;
  WindowHandle found;
  for (const FakeWindow* w : model_.TopLevelOrder()) {
    if (hit(*w, WindowHandle{})) {
      found = w->handle;
      break;
    }
  }
  // Then down to the innermost child under the point.
  for (bool deeper = static_cast<bool>(found); deeper;) {
    deeper = false;
    // Backwards, because a later window lies above an earlier sibling.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      if (hit(*it, found)) {
        found = it->handle;
        deeper = true;
        break;
      }
    }
  }
  return found;
}

std::string FakeWindows::ClassName(WindowHandle window) {
  const FakeWindow* w = Find(window);
  return w != nullptr ? w->className.substr(0, 255) : std::string();
}

std::optional<Rect> FakeWindows::OuterRect(WindowHandle window) {
  const FakeWindow* w = Find(window);
  if (w == nullptr) return std::nullopt;
  return w->outer;
}

// A framed form without pixels at (0, 0, 200, 100), offsets 3 and 22, has a client area 194 wide
// and 75 high: (3, 22, 197, 97).
std::optional<Rect> FakeWindows::ClientRectOnScreen(WindowHandle window) {
  const FakeWindow* w = Find(window);
  if (w == nullptr) return std::nullopt;
  const int32_t left = w->outer.left + w->frameLeft;
  const int32_t top = w->outer.top + w->frameTop;
  // A window given pixels shows them as its client area; otherwise the frame is as wide below
  // and on the right as on the left.
  const int32_t width = !w->pixels.pixels.empty() ? w->pixels.width : w->outer.Width() - 2 * w->frameLeft;
  const int32_t height = !w->pixels.pixels.empty() ? w->pixels.height : w->outer.Height() - w->frameTop - w->frameLeft;
  // An outer rectangle smaller than its frame gives an empty area, not an inverted one.
  return Rect{left, top, left + std::max(width, 0), top + std::max(height, 0)};
}

WindowHandle FakeWindows::TopLevelWindowOf(WindowHandle window) {
  const FakeWindow* w = Find(window);
  while (w != nullptr && w->parent) w = Find(w->parent);
  return w != nullptr ? w->handle : WindowHandle{};
}

std::vector<TopLevelWindow> FakeWindows::TopLevelWindows() {
  std::vector<TopLevelWindow> out;
  for (const FakeWindow* w : model_.TopLevelOrder()) out.push_back(TopLevelWindow{w->handle, w->outer, w->visible, w->ours});
  return out;
}

// Only sets the mark; the repaint happens when SendMessageWithin delivers a Paint.
bool FakeWindows::InvalidateClientArea(WindowHandle window) {
  FakeWindow* w = model_.FindMutable(window);
  if (w == nullptr) return false;
  w->invalid = true;
  return true;
}

// Nothing really waits: the time is added to `blockedMs`. With a delay of 50 and a timeout of 20
// it adds 20 and fails; with 20 and 50 it adds 20 and succeeds. A delay equal to the timeout still
// succeeds.
bool FakeWindows::SendMessageWithin(WindowHandle window, WindowMessage message, int32_t timeoutMs) {
  FakeWindow* w = model_.FindMutable(window);
  if (w == nullptr) return false;
  const int32_t wait = std::max(timeoutMs, 0);
  if (w->answerDelayMs < 0 || w->answerDelayMs > wait) {
    model_.blockedMs += wait;
    return false;  // the message stays queued; this fake forgets it
  }
  model_.blockedMs += w->answerDelayMs;
  // A window not marked invalid answers the message but paints nothing.
  if (message == WindowMessage::Paint && w->invalid) {
    w->invalid = false;
    w->unrepainted.clear();
    w->leftBehind.clear();
    ++w->paints;
  }
  return true;
}

WindowHandle FakeWindows::CreateForm(const FormOptions& options, WindowEventHandler handler) {
  WindowSetup setup;
  setup.className = "FakeForm";
  setup.outer = options.outer;
  setup.visible = options.visible;
  if (options.framed) {
    setup.frameLeft = kFrameSide;
    setup.frameTop = kFrameTop;
  }
  const WindowHandle h = model_.Add(setup);
  FakeWindow* w = model_.FindMutable(h);
  w->ours = true;
  w->text = options.caption;
  w->handler = std::move(handler);
  return h;
}

// `rect` is relative to the form's client area. On a framed form at (100, 100) that area starts at
// (103, 122), so a control at (10, 5) is stored at (113, 127).
WindowHandle FakeWindows::CreateControl(WindowHandle form, ControlKind kind, const Rect& rect,
                                        const std::string& text) {
  const FakeWindow* f = Find(form);
  if (f == nullptr) return {};
  // Indexed by the value of ControlKind, so the names must keep the order of that enum.
  static constexpr const char* kClass[] = {"FakePicture", "FakeLabel", "FakeTextBox", "FakeButton",
                                             "FakeMaskedTextBox"};
  WindowSetup setup;
  setup.className = kClass[static_cast<int>(kind)];
  const int32_t ox = f->outer.left + f->frameLeft;
  const int32_t oy = f->outer.top + f->frameTop;
  setup.outer = Rect{ox + rect.left, oy + rect.top, ox + rect.right, oy + rect.bottom};
  setup.parent = form;
  const WindowHandle h = model_.Add(setup);
  FakeWindow* w = model_.FindMutable(h);
  w->ours = true;
  w->isControl = true;
  w->controlKind = kind;
  w->text = text;
  return h;
}

void FakeWindows::SetVisible(WindowHandle window, bool visible) {
  FakeWindow* w = model_.FindMutable(window);
  // Hiding a hidden window again stops here, so it leaves no second trace.
  if (w == nullptr || w->visible == visible) return;
  w->visible = visible;
  if (visible || w->parent) return;
  // The screen keeps showing the hidden window over the windows below it until they paint.
  const Rect gone = w->outer;
  // The order runs from the top down, so whatever comes after `w` is below it.
  bool below = false;
  for (const FakeWindow* other : model_.TopLevelOrder()) {
    if (other == w) {
      below = true;
      continue;
    }
    if (!below || !other->visible) continue;
    // The overlap: (0, 0, 100, 100) hidden over (50, 50, 200, 200) leaves (50, 50, 100, 100).
    const Rect area{std::max(gone.left, other->outer.left), std::max(gone.top, other->outer.top),
                    std::min(gone.right, other->outer.right), std::min(gone.bottom, other->outer.bottom)};
    if (area.Width() > 0 && area.Height() > 0) {
      model_.FindMutable(other->handle)->leftBehind.emplace_back(area, kFormScreenColour);
    }
  }
}

bool FakeWindows::IsWindowVisible(WindowHandle window) {
  const FakeWindow* w = Find(window);
  return w != nullptr && w->visible;
}

void FakeWindows::SetText(WindowHandle window, const std::string& text) {
  if (FakeWindow* w = model_.FindMutable(window)) w->text = text;
}

std::string FakeWindows::Text(WindowHandle window) {
  const FakeWindow* w = Find(window);
  return w != nullptr ? w->text : std::string();
}

// The left-top corner stays; children and `pixels` are untouched, so a window with pixels keeps
// its client size.
void FakeWindows::ResizeWindow(WindowHandle window, int32_t outerWidth, int32_t outerHeight) {
  if (FakeWindow* w = model_.FindMutable(window)) {
    w->outer.right = w->outer.left + outerWidth;
    w->outer.bottom = w->outer.top + outerHeight;
  }
}

void FakeWindows::SetTopmost(WindowHandle window) {
  std::vector<FakeWindow>& windows = model_.windows;
  auto it = std::find_if(windows.begin(), windows.end(), [window](const FakeWindow& w) { return w.handle == window; });
  if (it == windows.end()) return;
  // Moved out before the erase, then appended: the end of the list is the top of the z-order.
  // Pointers into the list don't survive this.
  FakeWindow w = std::move(*it);
  windows.erase(it);
  w.topmost = true;
  windows.push_back(std::move(w));
}

// Refuses a key that anyone holds, the same owner included, and an id the owner already uses for
// another key.
bool FakeWindows::RegisterHotKey(WindowHandle owner, int32_t id, int32_t virtualKey) {
  auto& hotKeys = model_.hotKeys;
  if (Find(owner) == nullptr || hotKeys.count(virtualKey) != 0) return false;
  for (const auto& [vk, holder] : hotKeys) {
    if (holder.first == owner && holder.second == id) return false;
  }
  hotKeys[virtualKey] = {owner, id};
  return true;
}

bool FakeWindows::UnregisterHotKey(WindowHandle owner, int32_t id) {
  const auto erased = std::erase_if(model_.hotKeys, [&](const auto& entry) {
    return entry.second.first == owner && entry.second.second == id;
  });
  return erased != 0;
}

void FakeWindows::ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                                 MessageBoxIcon icon) {
  messageBoxes_.push_back({owner, text, caption, icon});
}

// The first call with a name records it and returns false; later calls with that name return true.
bool FakeWindows::PreviousInstanceRunning(const std::string& name) { return !instances_.insert(name).second; }

// The event carries the control's handle, so the form's handler can tell which control was
// clicked.
void FakeWindows::Click(WindowHandle control) {
  model_.PostEvent(control, WindowEvent{WindowEventKind::Click, control, 0, 0});
}

void FakeWindows::DoubleClick(WindowHandle control) {
  // The system reports the first click of a double-click as a click.
  Click(control);
  model_.PostEvent(control, WindowEvent{WindowEventKind::DoubleClick, control, 0, 0});
}

void FakeWindows::RequestClose(WindowHandle form) {
  model_.PostEvent(form, WindowEvent{WindowEventKind::Close, form, 0, 0});
}

}  // namespace platform::fake
