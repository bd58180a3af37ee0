#pragma once
// The fake platform: a deterministic desktop in memory that implements every port, with the
// controls and records a test needs (windows, cursor, scripted keys, drawing, tray, logs).
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/image.h"
#include "platform/fake/event_loop.h"
#include "platform/fake/fake_network.h"
#include "platform/ports/ports.h"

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

enum class TrayAction { Add, Modify, Delete };

struct TrayCall {
  TrayAction action = TrayAction::Add;
  WindowHandle owner;
  int32_t iconId = 0;
  int32_t callbackMessage = 0;  ///< Add only
  IconHandle icon;              ///< Add only
  std::string tip;              ///< Modify only
  bool ok = false;
};

struct BalloonCall {
  WindowHandle owner;
  int32_t iconId = 0;
  std::string title;  ///< as shown, cut
  std::string text;   ///< as shown, cut
  BalloonIcon icon = BalloonIcon::Information;
  bool ok = false;    ///< the icon was there
};

struct ShownIcon {
  int32_t callbackMessage = 0;
  IconHandle icon;
  std::string tip;
};

struct MenuPopup {
  WindowHandle owner;
  core::IntPoint at;             ///< the cursor when it popped up, screen pixels
  std::vector<MenuItem> items;   ///< as passed, hidden ones included
  int32_t chosen = 0;
};

struct MessageBoxCall {
  WindowHandle owner;
  std::string text;
  std::string caption;
  MessageBoxIcon icon = MessageBoxIcon::None;
};

struct ShellCall {
  WindowHandle owner;
  std::string target;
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

class FakeDesktop : public Input,
                    public WindowService,
                    public Drawing,
                    public UdpSocketFactory,
                    public Tray,
                    public System {
 public:
  /// A desktop of `screenWidth` x `screenHeight` pixels at address `hostIp` of `network`.
  FakeDesktop(EventLoop& loop, FakeNetwork& network, std::string hostIp = "127.0.0.1",
              int32_t screenWidth = 1280, int32_t screenHeight = 1024);
  ~FakeDesktop() override;

  /// The ports of this desktop, with `loop` as the timers.
  Ports ports() { return Ports{*this, *this, *this, loop_, *this, *this, *this}; }
  EventLoop& loop() { return loop_; }

  // ---- Test controls ----
  WindowHandle AddWindow(const WindowSetup& setup);
  void MoveWindowTo(WindowHandle window, int32_t left, int32_t top);
  /// The window paints new content: the screen shows `pixels` and nothing else of it.
  void SetWindowPixels(WindowHandle window, core::Image pixels);
  /// How long the window's thread takes to handle a sent message; < 0: it does not respond.
  void SetAnswerDelay(WindowHandle window, int32_t ms);
  /// Milliseconds spent waiting in SendMessageWithin so far. The loop's clock stands still
  /// meanwhile, as timers wait for a blocked thread; the millisecond clock moves on.
  int64_t BlockedMilliseconds() const { return blockedMs_; }
  /// A window of the desktop, ours included; null when unknown or destroyed.
  const FakeWindow* Find(WindowHandle window) const;
  /// Our forms and controls, in creation order.
  std::vector<WindowHandle> OwnWindows() const;

  /// Key scripting by virtual-key code (mouse buttons are 1, 2, 4). Press: down, and the
  /// pressed-since bit set. Release: up; the pressed-since bit stays until queried. Tap: a press
  /// and release between two queries.
  void PressKey(int32_t virtualKey);
  void ReleaseKey(int32_t virtualKey);
  void TapKey(int32_t virtualKey);
  /// Queries of a key so far.
  int32_t KeyQueryCount(int32_t virtualKey) const;
  /// A key press as the focused program would receive it: false when a hot key claims it (the
  /// owner then gets a HotKey event through the loop).
  bool DeliverKeyToFocus(int32_t virtualKey);

  /// Every cursor move made through SetCursorPos, after clamping.
  const std::vector<core::IntPoint>& CursorMoves() const { return cursorMoves_; }
  /// Moves the cursor as the user would (not logged as a program move).
  void MoveMouse(int32_t x, int32_t y);

  /// Events the user causes on our forms; delivered through the loop (run it to see them).
  void Click(WindowHandle control);
  void DoubleClick(WindowHandle control);
  void RequestClose(WindowHandle form);
  /// A mouse message over a tray icon; false when no such icon is shown.
  bool ClickTrayIcon(WindowHandle owner, int32_t iconId, int32_t mouseMessage);

  // Drawing records.
  const std::vector<DrawOp>& DrawOps() const { return drawOps_; }
  void ClearDrawOps() { drawOps_.clear(); }
  int32_t LivePenCount() const;   ///< pens created and not yet deleted
  int32_t PensCreated() const { return pensCreated_; }
  /// The next `count` pen creations fail (no pen, nothing counted), as when the system is out of
  /// drawing resources.
  void FailNextPenCreations(int32_t count) { penFailuresLeft_ = count; }
  int32_t LiveDcCount() const;    ///< client contexts borrowed and not yet released
  /// The next `count` copies from a window's context fail, as when the system cannot read the
  /// screen (a locked workstation, a secure desktop in front).
  void FailNextWindowCopies(int32_t count) { windowCopyFailuresLeft_ = count; }
  int32_t FlushCount() const { return flushes_; }
  /// Misuses the system would let pass silently: deleting a selected or unknown pen, using or
  /// releasing an unknown context, restoring a level that was not saved.
  const std::vector<std::string>& DrawingFaults() const { return drawingFaults_; }
  /// The pen a context starts with (the system's stock pen; never deleted).
  PenHandle StockPen() const { return stockPen_; }
  /// The pen selected into a context, none when the context is unknown.
  PenHandle SelectedPen(DcHandle dc) const;

  // Tray, menu, message box, shell and process records.
  const std::vector<TrayCall>& TrayCalls() const { return trayCalls_; }
  const std::vector<BalloonCall>& Balloons() const { return balloons_; }
  const std::map<std::pair<uint64_t, int32_t>, ShownIcon>& ShownIcons() const { return icons_; }
  /// The id PopupMenu returns next; 0 = the menu is dismissed. An id that is not a visible,
  /// non-separator item is dismissed too.
  void ChooseInNextMenu(int32_t itemId) { menuChoices_.push_back(itemId); }
  const std::vector<MenuPopup>& MenuPopups() const { return menuPopups_; }
  const std::vector<MessageBoxCall>& MessageBoxes() const { return messageBoxes_; }
  const std::vector<ShellCall>& ShellCalls() const { return shellCalls_; }
  void SetShellOpenResult(bool ok) { shellOpenResult_ = ok; }
  void AddFile(const std::string& path, std::vector<uint8_t> bytes = {});
  /// A folder that exists, as one made by CreateFolder.
  void AddFolder(const std::string& path);
  /// The bytes of a file; empty when there is no such file.
  std::optional<std::vector<uint8_t>> FileBytes(const std::string& path) const;
  /// Folder creations and file writes fail while set, as on a full or read-only disk.
  void FailFileWrites(bool fail);
  /// The local clock: `start` plus the loop's time (carried up to the hours; the date stays).
  void SetLocalTime(const LocalTime& start) { localTimeStart_ = start; }
  void SetProcessFolder(std::string folder) { processFolder_ = std::move(folder); }
  void SetCurrentDirectory(std::string folder) { currentDirectory_ = std::move(folder); }
  /// The millisecond clock reads this plus the loop's time plus the time spent waiting.
  void SetClockBase(int32_t base) { clockBase_ = base; }
  std::optional<bool> TaskListVisible() const { return taskListVisible_; }
  std::optional<int32_t> QuitCode() const { return quitCode_; }
  /// Holders of system hot keys: virtual-key code -> (owner, id).
  const std::map<int32_t, std::pair<WindowHandle, int32_t>>& HotKeys() const { return hotKeys_; }

  // ---- Input ----
  core::IntPoint CursorPos() override { return cursor_; }
  void SetCursorPos(int32_t x, int32_t y) override;
  int16_t AsyncKeyState(int32_t virtualKey) override;

  // ---- WindowService ----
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
  void DestroyWindow(WindowHandle window) override;
  void ShowWindow(WindowHandle window, bool visible) override;
  void ShowWindowWithoutActivation(WindowHandle window, bool visible) override;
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

  // ---- Drawing ----
  DcHandle GetClientDc(WindowHandle window) override;
  bool ReleaseClientDc(WindowHandle window, DcHandle dc) override;
  DcHandle PictureDc(WindowHandle picture) override;
  void SetPictureImage(WindowHandle picture, const core::Image& image) override;
  void ClearPicture(WindowHandle picture) override;
  int32_t SaveDc(DcHandle dc) override;
  bool RestoreDc(DcHandle dc, int32_t level) override;
  PenHandle CreateSolidPen(int32_t width, int32_t colour) override;
  PenHandle SelectPen(DcHandle dc, PenHandle pen) override;
  bool DeletePen(PenHandle pen) override;
  bool MoveTo(DcHandle dc, int32_t x, int32_t y) override;
  bool LineTo(DcHandle dc, int32_t x, int32_t y) override;
  bool Arc(DcHandle dc, const Rect& box, int32_t xStart, int32_t yStart, int32_t xEnd,
           int32_t yEnd) override;
  bool CopyToImage(DcHandle source, int32_t x, int32_t y, int32_t width, int32_t height,
                   core::Image& out) override;
  std::optional<uint32_t> Pixel(DcHandle dc, int32_t x, int32_t y) override;
  void Flush(DcHandle dc) override;

  // ---- UdpSocketFactory ----
  std::unique_ptr<UdpSocket> CreateUdpSocket() override { return network_.CreateSocket(hostIp_); }

  // ---- Tray ----
  IconHandle AppIcon() override { return appIcon_; }
  bool AddIcon(WindowHandle owner, int32_t iconId, int32_t callbackMessage,
               IconHandle icon) override;
  bool SetIconTip(WindowHandle owner, int32_t iconId, const std::string& tip) override;
  bool ShowBalloon(WindowHandle owner, int32_t iconId, const std::string& title, const std::string& text,
                   BalloonIcon icon) override;
  bool DeleteIcon(WindowHandle owner, int32_t iconId) override;
  int32_t PopupMenu(WindowHandle owner, const std::vector<MenuItem>& items) override;

  // ---- System ----
  bool ShellOpen(WindowHandle owner, const std::string& target) override;
  bool FileExists(const std::string& path) override;
  std::string ProcessFolder() override { return processFolder_; }
  std::string CurrentDirectory() override { return currentDirectory_; }
  int32_t Milliseconds() override;
  LocalTime Now() override;
  bool CreateFolder(const std::string& path) override;
  std::vector<std::string> FilesIn(const std::string& folder) override;
  bool RemoveFile(const std::string& path) override;
  bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) override;
  bool RenameFile(const std::string& from, const std::string& to) override;

 private:
  struct KeyState {
    bool down = false;
    bool pressedSince = false;
    int32_t queries = 0;
  };
  struct PenRecord {
    int32_t width = 0;
    int32_t colour = 0;
  };
  struct SavedState {
    PenHandle pen;
    core::IntPoint pos;
  };
  struct DcRecord {
    WindowHandle target;
    bool borrowed = false;  ///< a client context that must be released
    PenHandle pen;
    core::IntPoint pos;
    std::vector<SavedState> saved;
  };

  FakeWindow* FindMutable(WindowHandle window);
  /// Visible or not, top-level windows from the top of the window order down.
  std::vector<const FakeWindow*> TopLevelOrder() const;
  /// Hides or shows; a window hidden over others stays on the screen above them until they paint.
  void SetVisible(WindowHandle window, bool visible);
  /// The screen over the client area of `w` from its (x, y): its pixels, what our drawing and
  /// hidden windows left on it, and the windows above it.
  void ComposeScreen(const FakeWindow& w, int32_t x, int32_t y, core::Image& out) const;
  DcRecord* Dc(DcHandle dc, const char* operation);
  void Fault(std::string what) { drawingFaults_.push_back(std::move(what)); }
  void PostEvent(WindowHandle target, WindowEvent event);
  static std::string Lower(std::string s);

  EventLoop& loop_;
  FakeNetwork& network_;
  std::string hostIp_;
  int32_t screenWidth_, screenHeight_;

  uint64_t nextHandle_ = 0x100;
  std::vector<FakeWindow> windows_;  ///< z-order: later is above
  core::IntPoint cursor_;
  std::vector<core::IntPoint> cursorMoves_;
  std::map<int32_t, KeyState> keys_;
  std::map<int32_t, std::pair<WindowHandle, int32_t>> hotKeys_;

  PenHandle stockPen_;
  std::map<uint64_t, PenRecord> pens_;  ///< live pens, the stock pen excluded
  int32_t pensCreated_ = 0;
  int32_t penFailuresLeft_ = 0;
  int32_t windowCopyFailuresLeft_ = 0;
  std::map<uint64_t, DcRecord> dcs_;
  std::map<uint64_t, DcHandle> pictureDcs_;  ///< picture -> its persistent context
  std::vector<DrawOp> drawOps_;
  int32_t flushes_ = 0;
  int64_t blockedMs_ = 0;
  std::vector<std::string> drawingFaults_;

  IconHandle appIcon_;
  std::map<std::pair<uint64_t, int32_t>, ShownIcon> icons_;
  std::vector<TrayCall> trayCalls_;
  std::vector<BalloonCall> balloons_;
  std::deque<int32_t> menuChoices_;
  std::vector<MenuPopup> menuPopups_;
  std::vector<MessageBoxCall> messageBoxes_;
  std::vector<ShellCall> shellCalls_;
  bool shellOpenResult_ = true;
  struct FakeFile {
    std::string path;  ///< as first given
    std::vector<uint8_t> bytes;
  };
  // The file system, also used from a worker thread that writes files (see System).
  mutable std::mutex filesMutex_;
  std::map<std::string, FakeFile> files_;  ///< by lower-case path
  std::set<std::string> folders_;          ///< lower-case paths
  bool failFileWrites_ = false;
  LocalTime localTimeStart_{2026, 12, 14, 21, 15, 30, 0};
  std::set<std::string> instances_;
  std::string processFolder_ = "C:\\Program Files\\Vantelo";
  std::string currentDirectory_ = "C:\\Program Files\\Vantelo";
  int32_t clockBase_ = 100000;
  std::optional<bool> taskListVisible_;
  std::optional<int32_t> quitCode_;
};

}  // namespace platform::fake
