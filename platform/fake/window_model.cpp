/*
 * Keeps the desktop's windows in one vector whose order is the stacking order, and routes events
 * to them through the loop. Windows are referred to by handle and looked up on each use, because
 * adding or destroying one can move the others and invalidate pointers from Find. Handles come
 * from a rising counter, so a stale one finds nothing rather than a newer window.
 */
#include "platform/fake/window_model.h"

#include <algorithm>

namespace platform::fake {

WindowHandle WindowModel::Add(const WindowSetup& setup) {
  FakeWindow w;
  w.handle = WindowHandle{NewHandle()};
  w.parent = setup.parent;
  w.className = setup.className;
  w.outer = setup.outer;
  w.frameLeft = setup.frameLeft;
  w.frameTop = setup.frameTop;
  w.pixels = setup.pixels;
  w.visible = setup.visible;
  windows.push_back(std::move(w));
  return windows.back().handle;
}

const FakeWindow* WindowModel::Find(WindowHandle window) const {
  for (const auto& w : windows) {
    // A null handle matches no window.
    if (w.handle == window && window) return &w;
  }
  return nullptr;
}

FakeWindow* WindowModel::FindMutable(WindowHandle window) {
  return const_cast<FakeWindow*>(Find(window));
}

std::vector<const FakeWindow*> WindowModel::TopLevelOrder() const {
  std::vector<const FakeWindow*> order;
  // Topmost windows come first, then the rest, each group from latest to earliest. With A, B
  // (topmost) and C added in that order, the result is B, C, A.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      if (!it->parent && it->topmost == (pass == 0)) order.push_back(&*it);
    }
  }
  return order;
}

void WindowModel::Destroy(WindowHandle window) {
  std::vector<WindowHandle> doomed{window};
  // The list grows while it is walked, so grandchildren are found too; indexing stays valid when
  // push_back reallocates.
  for (size_t i = 0; i < doomed.size(); ++i) {
    for (const auto& w : windows) {
      if (w.parent == doomed[i]) doomed.push_back(w.handle);
    }
  }
  for (WindowHandle h : doomed) {
    std::erase_if(windows, [h](const FakeWindow& w) { return w.handle == h; });
    std::erase_if(hotKeys, [h](const auto& entry) { return entry.second.first == h; });
  }
}

void WindowModel::PostEvent(WindowHandle target, WindowEvent event) {
  WindowHandle form = target;
  // Climbs from nested controls to the first window that is not a control.
  for (const FakeWindow* w = Find(form); w != nullptr && w->isControl; w = Find(form)) form = w->parent;
  loop.Post(0, [this, form, event] {
    // Looked up again at delivery, since the form may have been destroyed while the event was
    // queued.
    const FakeWindow* w = Find(form);
    if (w != nullptr && w->handler) {
      auto handler = w->handler;  // the handler may destroy its own form
      handler(event);
    }
    if (event.kind == WindowEventKind::Close) Destroy(form);
  });
}

core::IntPoint WindowModel::OnScreen(int32_t x, int32_t y) const {
  // On a screen 800 wide, x = 800 becomes 799 and x = -5 becomes 0. Both dimensions must be at
  // least 1 for the clamp to be defined.
  return core::IntPoint{std::clamp(x, 0, screenWidth - 1), std::clamp(y, 0, screenHeight - 1)};
}

}  // namespace platform::fake
