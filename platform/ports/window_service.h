#pragma once
// Window port: windows of any process under a point, our own forms and controls, hot keys,
// message boxes and the process-wide switches of the user services.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ports/handles.h"

namespace platform {

enum class WindowEventKind {
  Close,        ///< the user closes the form; it is destroyed once the handler returns
  HotKey,       ///< a registered hot key was pressed; id = its id
  Click,        ///< a click on a button or picture; source = the control
  DoubleClick,  ///< a double-click on a picture; source = the control (its click came first)
  Notify,       ///< a tray icon's callback; id = callback message, param = mouse message
};

/// One event delivered to a form, always from the platform's event loop on the GUI thread.
struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Close;
  WindowHandle source;  ///< the form or the control concerned
  int32_t id = 0;       ///< hot key id or callback message
  int32_t param = 0;    ///< mouse message of a tray callback (514 left up, 517 right up, ...)
};

/// One top-level window as the window order lists it.
struct TopLevelWindow {
  WindowHandle handle;
  Rect outer;            ///< screen pixels, frame included
  bool visible = false;  ///< shown (a minimised window is shown, but lies off the screen)
  bool ours = false;     ///< made by this process
};

/// Messages a program may send to a window of another process and wait for.
enum class WindowMessage {
  Paint,  ///< paint what is marked for repainting (WM_PAINT)
  Null,   ///< nothing; its answer shows that the window's thread took its next message (WM_NULL)
};

/// Receives every event of one form and of its controls.
using WindowEventHandler = std::function<void(const WindowEvent&)>;

/// A top-level window of our own.
struct FormOptions {
  std::string caption;   ///< UTF-8
  Rect outer;            ///< screen pixels, frame included
  bool visible = false;  ///< shown at creation
  bool framed = true;    ///< caption and border; false gives a bare popup
};

/// MaskedTextBox: a text box for a secret, which shows each character as a dot and lets nothing be
/// copied out of it; Text still reads what was typed.
enum class ControlKind { Picture, Label, TextBox, Button, MaskedTextBox };
enum class MessageBoxIcon { None, Error, Information };

/// Windows: the user-services side of the platform.
class WindowService {
 public:
  virtual ~WindowService() = default;

  // Windows of any process.
  /// The innermost visible window at a screen point; none when there is none.
  virtual WindowHandle WindowAtPoint(int32_t x, int32_t y) = 0;
  /// The window's class name, at most 255 characters; empty when the window is gone.
  virtual std::string ClassName(WindowHandle window) = 0;
  /// The window's outer rectangle in screen pixels; empty when the window is gone.
  virtual std::optional<Rect> OuterRect(WindowHandle window) = 0;
  /// The window's client area in screen pixels; empty when the window is gone.
  virtual std::optional<Rect> ClientRectOnScreen(WindowHandle window) = 0;
  /// The top-level window that holds `window` (the window itself when it is one); none when it
  /// is gone.
  virtual WindowHandle TopLevelWindowOf(WindowHandle window) = 0;
  /// Every top-level window of the desktop, from the top of the window order down: the topmost
  /// ones first, then the others, each above the ones after it.
  virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;
  /// Marks the whole client area of a window of any process for repainting and returns at once;
  /// the window paints at its next Paint message. False when the window is gone.
  virtual bool InvalidateClientArea(WindowHandle window) = 0;
  /// Sends `message` to a window of any process and waits at most `timeoutMs` for its thread to
  /// handle it; other programs' messages to our windows are handled meanwhile. False when it was
  /// not handled in time, when the thread does not respond at all, or when the window is gone.
  virtual bool SendMessageWithin(WindowHandle window, WindowMessage message, int32_t timeoutMs) = 0;

  // Our own forms and controls.
  /// Creates a form; every event of it and its controls goes to `handler`. None on failure.
  virtual WindowHandle CreateForm(const FormOptions& options, WindowEventHandler handler) = 0;
  /// Creates a control on a form at `rect` (pixels of the form's client area).
  virtual WindowHandle CreateControl(WindowHandle form, ControlKind kind, const Rect& rect,
                                     const std::string& text) = 0;
  /// Destroys a form (with its controls) or a control; unknown handles are ignored.
  virtual void DestroyWindow(WindowHandle window) = 0;
  virtual void ShowWindow(WindowHandle window, bool visible) = 0;
  /// Shows or hides a top-level window without activating it, without activating another one and
  /// without changing its place in the window order.
  virtual void ShowWindowWithoutActivation(WindowHandle window, bool visible) = 0;
  virtual bool IsWindowVisible(WindowHandle window) = 0;
  /// The caption of a form or the text of a control, UTF-8.
  virtual void SetText(WindowHandle window, const std::string& text) = 0;
  virtual std::string Text(WindowHandle window) = 0;
  /// New outer size in pixels; the position stays.
  virtual void ResizeWindow(WindowHandle window, int32_t outerWidth, int32_t outerHeight) = 0;
  /// Places the window above all windows that are not topmost, without moving or resizing it.
  virtual void SetTopmost(WindowHandle window) = 0;

  // System-wide hot keys without modifiers.
  /// False when another window holds the key or the id is taken on `owner`.
  virtual bool RegisterHotKey(WindowHandle owner, int32_t id, int32_t virtualKey) = 0;
  /// False when nothing was registered under that id.
  virtual bool UnregisterHotKey(WindowHandle owner, int32_t id) = 0;

  /// A modal message box with an OK button; returns when it is closed.
  virtual void ShowMessageBox(WindowHandle owner, const std::string& text,
                              const std::string& caption, MessageBoxIcon icon) = 0;

  // The process.
  /// True when another instance that asked with the same name runs; the first asker holds the
  /// name until it ends.
  virtual bool PreviousInstanceRunning(const std::string& name) = 0;
  /// Shows or keeps the program's windows out of the task bar and the task switcher.
  virtual void SetTaskListVisible(bool visible) = 0;
  /// Ends the event loop; the program then exits with `exitCode`.
  virtual void Quit(int32_t exitCode) = 0;
};

}  // namespace platform
