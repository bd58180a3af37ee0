#pragma once
// The fake desktop's windows, shared by the parts that implement its ports: the window order,
// the screen, the cursor, the hot keys and the handles.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/image.h"
#include "core/table_model.h"
#include "platform/fake/event_loop.h"
#include "platform/ports/window_service.h"

namespace platform::fake {

/// A window to put on the desktop (another program's, such as the game's).
struct WindowSetup {
  WindowSetup() = default;
  WindowSetup(std::string cls, Rect rect) : className(std::move(cls)), outer(rect) {}

  std::string className;
  Rect outer;             ///< screen pixels
  int32_t frameLeft = 0;  ///< client area's offset from the outer left edge, pixels
  int32_t frameTop = 0;   ///< client area's offset from the outer top edge, pixels
  core::Image pixels;     ///< client area content; its size is the client size
  WindowHandle parent;    ///< a child lies inside its parent and is found before it
  bool visible = true;
};

enum class DrawKind { Line, Arc, Clear };

/// One drawing operation as it reached a window or picture, with the pen in use.
struct DrawOp {
  DrawKind kind = DrawKind::Line;
  WindowHandle target;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  ///< line ends; arc start and end points
  Rect box;                                 ///< arc bounding box
  int32_t penWidth = 0;                     ///< pixels
  int32_t colour = 0;                       ///< 0x00BBGGRR
  friend bool operator==(const DrawOp&, const DrawOp&) = default;
};

/// Everything a window of the fake desktop is.
struct FakeWindow {
  WindowHandle handle;
  WindowHandle parent;
  std::string className;
  Rect outer;
  int32_t frameLeft = 0, frameTop = 0;
  core::Image pixels;  ///< client area content (for a picture: its background image)
  bool visible = true;
  bool topmost = false;
  bool ours = false;  ///< made by CreateForm/CreateControl
  ControlKind controlKind = ControlKind::Label;
  bool isControl = false;
  std::string text;
  WindowEventHandler handler;  ///< forms only

  // What the screen shows of the client area besides `pixels`, until the window paints again.
  bool invalid = false;               ///< marked for repainting
  int32_t answerDelayMs = 0;          ///< its thread handles a sent message after this; < 0: never
  int32_t paints = 0;                 ///< paints made at a Paint message
  std::vector<DrawOp> unrepainted;    ///< drawn on its client area since it last painted
  std::vector<std::pair<Rect, uint32_t>> leftBehind;  ///< screen areas of hidden windows, their colour
};

/// The flat colour in which the screen shows our own forms over other windows.
inline constexpr uint32_t kFormScreenColour = 0x00F0F0F0;

/// What the parts of one desktop share, as the system keeps it for every program. Used on the
/// GUI thread only.
struct WindowModel {
  WindowModel(EventLoop& loop, int32_t screenWidth, int32_t screenHeight)
      : loop(loop), screenWidth(screenWidth), screenHeight(screenHeight) {}

  /// A handle of any kind (window, context, pen, icon) that no other object of the desktop has.
  uint64_t NewHandle() { return nextHandle++; }
  WindowHandle Add(const WindowSetup& setup);
  /// A window of the desktop, ours included; null when unknown or destroyed.
  const FakeWindow* Find(WindowHandle window) const;
  FakeWindow* FindMutable(WindowHandle window);
  /// Visible or not, top-level windows from the top of the window order down.
  std::vector<const FakeWindow*> TopLevelOrder() const;
  /// Destroys `window` with its children; their hot keys are given back.
  void Destroy(WindowHandle window);
  /// Delivers `event` through the loop to the form of `target` (a control's form); a Close then
  /// destroys the form, as it is never cancelled.
  void PostEvent(WindowHandle target, WindowEvent event);
  /// (x, y) clamped to the screen.
  core::IntPoint OnScreen(int32_t x, int32_t y) const;

  EventLoop& loop;
  int32_t screenWidth, screenHeight;
  uint64_t nextHandle = 0x100;
  std::vector<FakeWindow> windows;  ///< z-order: later is above
  core::IntPoint cursor;            ///< screen pixels
  /// Holders of system hot keys: virtual-key code -> (owner, id).
  std::map<int32_t, std::pair<WindowHandle, int32_t>> hotKeys;
  /// Milliseconds spent waiting for other windows' threads; the millisecond clock counts them.
  int64_t blockedMs = 0;
};

}  // namespace platform::fake
