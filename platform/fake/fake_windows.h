#pragma once
// The fake desktop's window port: other programs' windows that a test puts there, our forms and
// controls, the user's events on them, hot keys and message boxes.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake/window_model.h"
#include "platform/ports/window_service.h"

namespace platform::fake {

struct MessageBoxCall {
  WindowHandle owner;
  std::string text;
  std::string caption;
  MessageBoxIcon icon = MessageBoxIcon::None;
};

class FakeWindows : public WindowService {
 public:
  explicit FakeWindows(WindowModel& model) : model_(model) {}

  WindowHandle AddWindow(const WindowSetup& setup) { return model_.Add(setup); }
  void MoveWindowTo(WindowHandle window, int32_t left, int32_t top);
  /// The window paints new content: the screen shows `pixels` and nothing else of it.
  void SetWindowPixels(WindowHandle window, core::Image pixels);
  /// How long the window's thread takes to handle a sent message; < 0: it does not respond.
  void SetAnswerDelay(WindowHandle window, int32_t ms);
  /// Milliseconds spent waiting in SendMessageWithin so far. The loop's clock stands still
  /// meanwhile, as timers wait for a blocked thread; the millisecond clock moves on.
  int64_t BlockedMilliseconds() const { return model_.blockedMs; }
  /// A window of the desktop, ours included; null when unknown or destroyed.
  const FakeWindow* Find(WindowHandle window) const { return model_.Find(window); }
  /// Our forms and controls, in creation order.
  std::vector<WindowHandle> OwnWindows() const;

  /// Events the user causes on our forms; delivered through the loop (run it to see them).
  void Click(WindowHandle control);
  void DoubleClick(WindowHandle control);
  void RequestClose(WindowHandle form);

  const std::vector<MessageBoxCall>& MessageBoxes() const { return messageBoxes_; }
  std::optional<bool> TaskListVisible() const { return taskListVisible_; }
  std::optional<int32_t> QuitCode() const { return quitCode_; }
  /// Holders of system hot keys: virtual-key code -> (owner, id).
  const std::map<int32_t, std::pair<WindowHandle, int32_t>>& HotKeys() const { return model_.hotKeys; }

  WindowHandle WindowAtPoint(int32_t x, int32_t y) override;
  std::string ClassName(WindowHandle window) override;
  std::optional<Rect> OuterRect(WindowHandle window) override;
  std::optional<Rect> ClientRectOnScreen(WindowHandle window) override;
  WindowHandle TopLevelWindowOf(WindowHandle window) override;
  std::vector<TopLevelWindow> TopLevelWindows() override;
  bool InvalidateClientArea(WindowHandle window) override;
  bool SendMessageWithin(WindowHandle window, WindowMessage message, int32_t timeoutMs) override;
  WindowHandle CreateForm(const FormOptions& options, WindowEventHandler handler) override;
  WindowHandle CreateControl(WindowHandle form, ControlKind kind, const Rect& rect,
                             const std::string& text) override;
  void DestroyWindow(WindowHandle window) override { model_.Destroy(window); }
  void ShowWindow(WindowHandle window, bool visible) override { SetVisible(window, visible); }
  void ShowWindowWithoutActivation(WindowHandle window, bool visible) override { SetVisible(window, visible); }
  bool IsWindowVisible(WindowHandle window) override;
  void SetText(WindowHandle window, const std::string& text) override;
  std::string Text(WindowHandle window) override;
  void ResizeWindow(WindowHandle window, int32_t outerWidth, int32_t outerHeight) override;
  void SetTopmost(WindowHandle window) override;
  bool RegisterHotKey(WindowHandle owner, int32_t id, int32_t virtualKey) override;
  bool UnregisterHotKey(WindowHandle owner, int32_t id) override;
  void ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                      MessageBoxIcon icon) override;
  bool PreviousInstanceRunning(const std::string& name) override;
  void SetTaskListVisible(bool visible) override { taskListVisible_ = visible; }
  void Quit(int32_t exitCode) override { quitCode_ = exitCode; }

 private:
  /// Hides or shows; a window hidden over others stays on the screen above them until they paint.
  void SetVisible(WindowHandle window, bool visible);

  WindowModel& model_;
  std::vector<MessageBoxCall> messageBoxes_;
  std::set<std::string> instances_;
  std::optional<bool> taskListVisible_;
  std::optional<int32_t> quitCode_;
};

}  // namespace platform::fake
