/*
 * Simulates a desktop in memory, where windows, keys, drawing contexts, tray icons and files are
 * container entries that a caller sets up and inspects. Windows sit in one container whose order
 * is the z-order, later entries above, and children name their parent by handle. Clicks, closes
 * and hot keys are posted to the event loop, so a form's handler runs when the loop runs and not
 * inside the call that caused the event. Lines and arcs drawn through a borrowed window context
 * also stay on that window until it repaints, and screen copies pick them up. The file containers
 * share one mutex.
 */
#include "platform/fake/fake_desktop.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace platform::fake {

namespace {
// The frame of our framed forms: 3 pixels of border, 22 of caption.
constexpr int32_t kFrameSide = 3;
constexpr int32_t kFrameTop = 22;
constexpr int32_t kStockPenWidth = 1;
constexpr int32_t kStockPenColour = 0;

// Counts only bytes that start a code point (not of the form 10xxxxxx) and cuts just before the
// first one too many, so a multi-byte character is never split. With a limit of 2, the bytes 61 C3
// A9 62 are cut at index 3, which keeps both bytes of the second character.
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

// Posted events capture this object and the loop is held by reference, so the loop must outlive
// the desktop's use of it, and the desktop must still exist when its posted events run.
FakeDesktop::FakeDesktop(EventLoop& loop, FakeNetwork& network, std::string hostIp,
                         int32_t screenWidth, int32_t screenHeight)
    : loop_(loop), network_(network), hostIp_(std::move(hostIp)), screenWidth_(screenWidth),
      screenHeight_(screenHeight) {
  // One counter numbers pens, icons, windows and contexts, so handles of different kinds don't
  // share a value. The stock pen is deliberately absent from pens_: drawing falls back to the
  // stock width and colour when the lookup fails.
  stockPen_ = PenHandle{nextHandle_++};
  appIcon_ = IconHandle{nextHandle_++};
}

FakeDesktop::~FakeDesktop() = default;

// The result serves as the key for files and folders, which makes paths case-insensitive. The cast
// to unsigned char matters because tolower is undefined for negative values, which bytes above 127
// would give where char is signed.
std::string FakeDesktop::Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// ---------------------------------------------------------------- windows

WindowHandle FakeDesktop::AddWindow(const WindowSetup& setup) {
  FakeWindow w;
  w.handle = WindowHandle{nextHandle_++};
  w.parent = setup.parent;
  w.className = setup.className;
  w.outer = setup.outer;
  w.frameLeft = setup.frameLeft;
  w.frameTop = setup.frameTop;
  w.pixels = setup.pixels;
  w.visible = setup.visible;
  windows_.push_back(std::move(w));
  return windows_.back().handle;
}

// An empty handle finds nothing. The pointer leads into windows_, so don't keep it across a call
// that adds, destroys or reorders windows.
const FakeWindow* FakeDesktop::Find(WindowHandle window) const {
  for (const auto& w : windows_) {
    if (w.handle == window && window) return &w;
  }
  return nullptr;
}

FakeWindow* FakeDesktop::FindMutable(WindowHandle window) {
  // Casting const away is allowed here because this method is not const, so the window found
  // belongs to an object that may be changed.
  return const_cast<FakeWindow*>(Find(window));
}

std::vector<WindowHandle> FakeDesktop::OwnWindows() const {
  std::vector<WindowHandle> out;
  for (const auto& w : windows_) {
    if (w.ours) out.push_back(w.handle);
  }
  return out;
}

// Rectangles are kept in screen coordinates, so every descendant has to shift by the same offset
// as the window. Moving a window from (100, 50) to (120, 40) gives dx = 20 and dy = -10, and a
// child at (103, 72) lands at (123, 62).
void FakeDesktop::MoveWindowTo(WindowHandle window, int32_t left, int32_t top) {
  FakeWindow* w = FindMutable(window);
  if (w == nullptr) return;
  const int32_t dx = left - w->outer.left;
  const int32_t dy = top - w->outer.top;
  // A work list of handles still to be moved: each one taken out shifts its window and adds that
  // window's children.
  std::vector<WindowHandle> pending{window};
  while (!pending.empty()) {
    const WindowHandle h = pending.back();
    pending.pop_back();
    for (auto& c : windows_) {
      if (c.handle == h) c.outer = Rect{c.outer.left + dx, c.outer.top + dy, c.outer.right + dx, c.outer.bottom + dy};
      if (c.parent == h) pending.push_back(c.handle);
    }
  }
}

// New pixels count as a finished repaint, so drawings and remains of hidden windows are dropped
// along with the invalid mark.
void FakeDesktop::SetWindowPixels(WindowHandle window, core::Image pixels) {
  FakeWindow* w = FindMutable(window);
  if (w == nullptr) return;
  w->pixels = std::move(pixels);
  w->invalid = false;
  w->unrepainted.clear();
  w->leftBehind.clear();
}

void FakeDesktop::SetAnswerDelay(WindowHandle window, int32_t ms) {
  // A negative delay means that the window never answers; SendMessageWithin then uses up its whole
  // timeout.
  if (FakeWindow* w = FindMutable(window)) w->answerDelayMs = ms;
}

// Lists parentless windows from the top down: the first pass takes topmost ones, the second the
// rest, each from the end of windows_. Hidden windows are included, so callers must check
// visibility themselves.
std::vector<const FakeWindow*> FakeDesktop::TopLevelOrder() const {
  std::vector<const FakeWindow*> order;
  for (int pass = 0; pass < 2; ++pass) {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
      if (!it->parent && it->topmost == (pass == 0)) order.push_back(&*it);
    }
  }
  return order;
}

WindowHandle FakeDesktop::WindowAtPoint(int32_t x, int32_t y) {
  // Top-level windows from the top of the z-order: topmost ones first, later ones above.
  auto hit = [&](const FakeWindow& w, WindowHandle parent) {
    // The parent must match exactly, so an empty parent selects top-level windows and a found
    // handle selects its direct children. A child is reached only through its parent, so the part
    // of it that sticks out of the parent is not hit.
    return w.parent == parent && w.visible && w.outer.Contains(x, y);
  };
  WindowHandle found;
  for (int pass = 0; pass < 2 && !found; ++pass) {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
      if (it->topmost == (pass == 0) && hit(*it, WindowHandle{})) {
        found = it->handle;
        break;
      }
    }
  }
  // Then down to the innermost child under the point.
  for (bool deeper = static_cast<bool>(found); deeper;) {
    // Ends the descent unless some visible child of the current window contains the point.
    deeper = false;
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
      if (hit(*it, found)) {
        found = it->handle;
        deeper = true;
        break;
      }
    }
  }
  return found;
}

std::string FakeDesktop::ClassName(WindowHandle window) {
  const FakeWindow* w = Find(window);
  // The limit counts bytes, unlike the tray texts, which are cut by code points.
  return w != nullptr ? w->className.substr(0, 255) : std::string();
}

std::optional<Rect> FakeDesktop::OuterRect(WindowHandle window) {
  const FakeWindow* w = Find(window);
  if (w == nullptr) return std::nullopt;
  return w->outer;
}

std::optional<Rect> FakeDesktop::ClientRectOnScreen(WindowHandle window) {
  const FakeWindow* w = Find(window);
  if (w == nullptr) return std::nullopt;
  // With a frame of 3 and 22, an outer rectangle of 200 by 100 at (10, 10) has its client area at
  // (13, 32), sized 194 by 75 unless pixels set the size.
  const int32_t left = w->outer.left + w->frameLeft;
  const int32_t top = w->outer.top + w->frameTop;
  // A window given pixels shows them as its client area; otherwise the frame is as wide below
  // and on the right as on the left.
  const int32_t width = !w->pixels.pixels.empty() ? w->pixels.width : w->outer.Width() - 2 * w->frameLeft;
  const int32_t height = !w->pixels.pixels.empty() ? w->pixels.height : w->outer.Height() - w->frameTop - w->frameLeft;
  // A window smaller than its frame gets an empty client area instead of a negative size.
  return Rect{left, top, left + std::max(width, 0), top + std::max(height, 0)};
}

WindowHandle FakeDesktop::TopLevelWindowOf(WindowHandle window) {
  const FakeWindow* w = Find(window);
  while (w != nullptr && w->parent) w = Find(w->parent);
  // An unknown window, or a parent that can't be found on the way up, gives an empty handle.
  return w != nullptr ? w->handle : WindowHandle{};
}

std::vector<TopLevelWindow> FakeDesktop::TopLevelWindows() {
  std::vector<TopLevelWindow> out;
  for (const FakeWindow* w : TopLevelOrder()) out.push_back(TopLevelWindow{w->handle, w->outer, w->visible, w->ours});
  return out;
}

bool FakeDesktop::InvalidateClientArea(WindowHandle window) {
  FakeWindow* w = FindMutable(window);
  if (w == nullptr) return false;
  // Only marks the window. Its leftover drawings go when a Paint message is answered in
  // SendMessageWithin.
  w->invalid = true;
  return true;
}

// Waiting is simulated: the time goes into blockedMs_, which Milliseconds() adds, while the event
// loop's clock stands still. With an answer delay of 300 and a timeout of 100, 100 is added and
// the call fails; with a delay of 30, 30 is added and the message is handled.
bool FakeDesktop::SendMessageWithin(WindowHandle window, WindowMessage message, int32_t timeoutMs) {
  FakeWindow* w = FindMutable(window);
  if (w == nullptr) return false;
  // A negative timeout counts as 0, which still succeeds for a window that answers without delay.
  const int32_t wait = std::max(timeoutMs, 0);
  if (w->answerDelayMs < 0 || w->answerDelayMs > wait) {
    blockedMs_ += wait;
    return false;  // the message stays queued; this fake forgets it
  }
  blockedMs_ += w->answerDelayMs;
  // Paint does something only after InvalidateClientArea, so the two calls are needed in that
  // order to remove what was drawn over the window.
  if (message == WindowMessage::Paint && w->invalid) {
    w->invalid = false;
    w->unrepainted.clear();
    w->leftBehind.clear();
    ++w->paints;
  }
  return true;
}

WindowHandle FakeDesktop::CreateForm(const FormOptions& options, WindowEventHandler handler) {
  WindowSetup setup;
  setup.className = "FakeForm";
  setup.outer = options.outer;
  setup.visible = options.visible;
  if (options.framed) {
    setup.frameLeft = kFrameSide;
    setup.frameTop = kFrameTop;
  }
  const WindowHandle h = AddWindow(setup);
  // Looked up after AddWindow, since the entry exists only from then on. The remaining fields are
  // not part of WindowSetup and are filled in here.
  FakeWindow* w = FindMutable(h);
  w->ours = true;
  w->text = options.caption;
  w->handler = std::move(handler);
  return h;
}

// The rectangle is relative to the form's client area and is stored in screen coordinates. On a
// framed form at (100, 50), a control at (10, 5) gets its corner at (100 + 3 + 10, 50 + 22 + 5) =
// (113, 77).
WindowHandle FakeDesktop::CreateControl(WindowHandle form, ControlKind kind, const Rect& rect,
                                        const std::string& text) {
  const FakeWindow* f = Find(form);
  if (f == nullptr) return {};
  // Indexed by the numeric value of the kind, so the order here must follow the enumerators of
  // ControlKind.
  static constexpr const char* kClass[] = {"FakePicture", "FakeLabel", "FakeTextBox", "FakeButton"};
  WindowSetup setup;
  setup.className = kClass[static_cast<int>(kind)];
  // Everything needed from the form is read before AddWindow, which changes the container that f
  // points into.
  const int32_t ox = f->outer.left + f->frameLeft;
  const int32_t oy = f->outer.top + f->frameTop;
  setup.outer = Rect{ox + rect.left, oy + rect.top, ox + rect.right, oy + rect.bottom};
  setup.parent = form;
  const WindowHandle h = AddWindow(setup);
  FakeWindow* w = FindMutable(h);
  w->ours = true;
  w->isControl = true;
  w->controlKind = kind;
  w->text = text;
  return h;
}

// Gathers the window and all its descendants first, then removes each with its hot keys. Contexts
// borrowed from them stay registered, so they still have to be released.
void FakeDesktop::DestroyWindow(WindowHandle window) {
  std::vector<WindowHandle> doomed{window};
  // The list grows while it is walked, so it is read by index and its size is checked anew each
  // time; push_back could invalidate iterators.
  for (size_t i = 0; i < doomed.size(); ++i) {
    for (const auto& w : windows_) {
      if (w.parent == doomed[i]) doomed.push_back(w.handle);
    }
  }
  for (WindowHandle h : doomed) {
    std::erase_if(windows_, [h](const FakeWindow& w) { return w.handle == h; });
    std::erase_if(hotKeys_, [h](const auto& entry) { return entry.second.first == h; });
  }
}

void FakeDesktop::ShowWindow(WindowHandle window, bool visible) { SetVisible(window, visible); }

void FakeDesktop::ShowWindowWithoutActivation(WindowHandle window, bool visible) { SetVisible(window, visible); }

void FakeDesktop::SetVisible(WindowHandle window, bool visible) {
  FakeWindow* w = FindMutable(window);
  // Returning when nothing changes keeps a second hide from leaving the same remains again.
  if (w == nullptr || w->visible == visible) return;
  w->visible = visible;
  // Remains are left only when a top-level window is hidden; showing one or hiding a child ends
  // here.
  if (visible || w->parent) return;
  // The screen keeps showing the hidden window over the windows below it until they paint.
  const Rect gone = w->outer;
  bool below = false;
  for (const FakeWindow* other : TopLevelOrder()) {
    // The order runs from top to bottom, so only windows met after this one lie below it. It is
    // still listed although it is now hidden.
    if (other == w) {
      below = true;
      continue;
    }
    if (!below || !other->visible) continue;
    // The overlap of both rectangles. If the hidden window spans x from 0 to 100 and the other
    // from 60 to 200, the area spans 60 to 100; without overlap the width or height comes out as 0
    // or less.
    const Rect area{std::max(gone.left, other->outer.left), std::max(gone.top, other->outer.top),
                    std::min(gone.right, other->outer.right), std::min(gone.bottom, other->outer.bottom)};
    if (area.Width() > 0 && area.Height() > 0) {
      FindMutable(other->handle)->leftBehind.emplace_back(area, kFormScreenColour);
    }
  }
}

bool FakeDesktop::IsWindowVisible(WindowHandle window) {
  const FakeWindow* w = Find(window);
  return w != nullptr && w->visible;
}

void FakeDesktop::SetText(WindowHandle window, const std::string& text) {
  if (FakeWindow* w = FindMutable(window)) w->text = text;
}

std::string FakeDesktop::Text(WindowHandle window) {
  const FakeWindow* w = Find(window);
  return w != nullptr ? w->text : std::string();
}

void FakeDesktop::ResizeWindow(WindowHandle window, int32_t outerWidth, int32_t outerHeight) {
  if (FakeWindow* w = FindMutable(window)) {
    // The top left corner stays put, and children keep their screen positions.
    w->outer.right = w->outer.left + outerWidth;
    w->outer.bottom = w->outer.top + outerHeight;
  }
}

// Moves the entry to the end of windows_, which also puts it above windows that were made topmost
// earlier. The handle stays the same, but pointers to the old entry are no longer valid.
void FakeDesktop::SetTopmost(WindowHandle window) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [window](const FakeWindow& w) { return w.handle == window; });
  if (it == windows_.end()) return;
  // Taken out before the erase, which destroys the element.
  FakeWindow w = std::move(*it);
  windows_.erase(it);
  w.topmost = true;
  windows_.push_back(std::move(w));
}

// A key has one holder at a time, and an owner can't use an id for two keys. Different owners may
// use the same id.
bool FakeDesktop::RegisterHotKey(WindowHandle owner, int32_t id, int32_t virtualKey) {
  if (Find(owner) == nullptr || hotKeys_.count(virtualKey) != 0) return false;
  for (const auto& [vk, holder] : hotKeys_) {
    if (holder.first == owner && holder.second == id) return false;
  }
  hotKeys_[virtualKey] = {owner, id};
  return true;
}

bool FakeDesktop::UnregisterHotKey(WindowHandle owner, int32_t id) {
  const auto erased = std::erase_if(hotKeys_, [&](const auto& entry) {
    return entry.second.first == owner && entry.second.second == id;
  });
  return erased != 0;
}

void FakeDesktop::ShowMessageBox(WindowHandle owner, const std::string& text,
                                 const std::string& caption, MessageBoxIcon icon) {
  messageBoxes_.push_back({owner, text, caption, icon});
}

bool FakeDesktop::PreviousInstanceRunning(const std::string& name) {
  // The first call with a name records it and returns false; later calls with that name return
  // true.
  return !instances_.insert(name).second;
}

// ---------------------------------------------------------------- events

void FakeDesktop::PostEvent(WindowHandle target, WindowEvent event) {
  // Events of a control go to its form.
  WindowHandle form = target;
  // Climbs until it meets a window that is not a control. If the target no longer exists, the
  // handle stays as it is and no handler will be found for it.
  for (const FakeWindow* w = Find(form); w != nullptr && w->isControl; w = Find(form)) form = w->parent;
  // The form is kept by handle and looked up when the event fires, so a form destroyed in the
  // meantime gets no call.
  loop_.Post(0, [this, form, event] {
    const FakeWindow* w = Find(form);
    if (w != nullptr && w->handler) {
      auto handler = w->handler;  // the handler may destroy its own form
      handler(event);
    }
    // Comes after the handler, so the form still exists while its handler deals with the close. If
    // the handler has destroyed it already, nothing is left to remove.
    if (event.kind == WindowEventKind::Close) DestroyWindow(form);  // never cancelled
  });
}

void FakeDesktop::Click(WindowHandle control) {
  // The event is delivered to the form but carries the control's handle, which tells the form what
  // was clicked.
  PostEvent(control, WindowEvent{WindowEventKind::Click, control, 0, 0});
}

void FakeDesktop::DoubleClick(WindowHandle control) {
  // The system reports the first click of a double-click as a click.
  Click(control);
  PostEvent(control, WindowEvent{WindowEventKind::DoubleClick, control, 0, 0});
}

void FakeDesktop::RequestClose(WindowHandle form) {
  PostEvent(form, WindowEvent{WindowEventKind::Close, form, 0, 0});
}

bool FakeDesktop::ClickTrayIcon(WindowHandle owner, int32_t iconId, int32_t mouseMessage) {
  auto it = icons_.find({owner.value, iconId});
  if (it == icons_.end()) return false;
  // The owner receives the message number it gave to AddIcon, together with the mouse message.
  PostEvent(owner, WindowEvent{WindowEventKind::Notify, owner, it->second.callbackMessage, mouseMessage});
  return true;
}

// ---------------------------------------------------------------- input

void FakeDesktop::SetCursorPos(int32_t x, int32_t y) {
  // Keeps the cursor on the screen: with a width of 800, x = 800 becomes 799. The screen must be
  // at least 1 by 1, because std::clamp needs its lower bound not to exceed the upper one.
  cursor_ = core::IntPoint{std::clamp(x, 0, screenWidth_ - 1), std::clamp(y, 0, screenHeight_ - 1)};
  cursorMoves_.push_back(cursor_);
}

void FakeDesktop::MoveMouse(int32_t x, int32_t y) {
  // Clamped like SetCursorPos but not added to cursorMoves_, so that list holds only moves
  // requested through SetCursorPos.
  cursor_ = core::IntPoint{std::clamp(x, 0, screenWidth_ - 1), std::clamp(y, 0, screenHeight_ - 1)};
}

void FakeDesktop::PressKey(int32_t virtualKey) {
  KeyState& k = keys_[virtualKey];
  // Only the change from up to down counts as a press, so repeated calls for a held key don't set
  // the flag again.
  if (!k.down) k.pressedSince = true;
  k.down = true;
}

void FakeDesktop::ReleaseKey(int32_t virtualKey) { keys_[virtualKey].down = false; }

// A press and release between two queries: the key is not down at the next query, but the press is
// still reported.
void FakeDesktop::TapKey(int32_t virtualKey) { keys_[virtualKey].pressedSince = true; }

int32_t FakeDesktop::KeyQueryCount(int32_t virtualKey) const {
  // Uses find so that asking for the count doesn't create an entry for the key.
  auto it = keys_.find(virtualKey);
  return it == keys_.end() ? 0 : it->second.queries;
}

// The high bit tells that the key is down now, the low bit that it was pressed since the last
// query, and reading clears the low bit. After PressKey two queries give the bits 0x8001 and then
// 0x8000; after TapKey on a key that is up they give 1 and then 0.
int16_t FakeDesktop::AsyncKeyState(int32_t virtualKey) {
  KeyState& k = keys_[virtualKey];
  ++k.queries;
  const auto state = static_cast<uint16_t>((k.down ? 0x8000u : 0u) | (k.pressedSince ? 1u : 0u));
  k.pressedSince = false;
  return static_cast<int16_t>(state);
}

// Returns true if the key should reach the focused window. A registered hot key swallows it: its
// owner gets a HotKey event with the id, and the result is false.
bool FakeDesktop::DeliverKeyToFocus(int32_t virtualKey) {
  auto it = hotKeys_.find(virtualKey);
  if (it == hotKeys_.end()) return true;
  const auto [owner, id] = it->second;
  PostEvent(owner, WindowEvent{WindowEventKind::HotKey, owner, id, 0});
  return false;
}

// ---------------------------------------------------------------- drawing

FakeDesktop::DcRecord* FakeDesktop::Dc(DcHandle dc, const char* operation) {
  // The shared entry check of the context operations: a bad handle is reported under the
  // operation's name, and the caller gets null and gives up.
  auto it = dcs_.find(dc.value);
  if (it == dcs_.end()) {
    Fault(std::string(operation) + " on an unknown or released context");
    return nullptr;
  }
  return &it->second;
}

PenHandle FakeDesktop::SelectedPen(DcHandle dc) const {
  auto it = dcs_.find(dc.value);
  return it == dcs_.end() ? PenHandle{} : it->second.pen;
}

int32_t FakeDesktop::LivePenCount() const { return static_cast<int32_t>(pens_.size()); }

int32_t FakeDesktop::LiveDcCount() const {
  // Picture contexts are left out, because they are kept for reuse and never released through
  // ReleaseClientDc.
  return static_cast<int32_t>(std::count_if(dcs_.begin(), dcs_.end(), [](const auto& e) { return e.second.borrowed; }));
}

DcHandle FakeDesktop::GetClientDc(WindowHandle window) {
  if (Find(window) == nullptr) return {};
  const DcHandle dc{nextHandle_++};
  // Each call makes a separate context with the stock pen selected, and each must be given back
  // through ReleaseClientDc.
  dcs_[dc.value] = DcRecord{window, true, stockPen_, {}, {}};
  return dc;
}

bool FakeDesktop::ReleaseClientDc(WindowHandle window, DcHandle dc) {
  DcRecord* r = Dc(dc, "ReleaseClientDc");
  if (r == nullptr) return false;
  if (!r->borrowed || r->target != window) {
    Fault("ReleaseClientDc of a context that was not borrowed from that window");
    return false;
  }
  // A foreign pen or unrestored state is reported, but the context is released all the same and
  // the call succeeds.
  if (r->pen != stockPen_) Fault("context released with a pen of the program still selected");
  if (!r->saved.empty()) Fault("context released with its saved state not restored");
  dcs_.erase(dc.value);
  return true;
}

// A picture has one lasting context, made at the first request and returned again later, so its
// selected pen and position carry over between calls.
DcHandle FakeDesktop::PictureDc(WindowHandle picture) {
  const FakeWindow* w = Find(picture);
  if (w == nullptr || !w->isControl || w->controlKind != ControlKind::Picture) return {};
  auto it = pictureDcs_.find(picture.value);
  if (it != pictureDcs_.end()) return it->second;
  const DcHandle dc{nextHandle_++};
  dcs_[dc.value] = DcRecord{picture, false, stockPen_, {}, {}};
  pictureDcs_[picture.value] = dc;
  return dc;
}

void FakeDesktop::SetPictureImage(WindowHandle picture, const core::Image& image) {
  FakeWindow* w = FindMutable(picture);
  if (w == nullptr) return;
  w->pixels = image;
  // The picture takes the size of its image, and the change is logged as a Clear operation.
  w->outer.right = w->outer.left + image.width;
  w->outer.bottom = w->outer.top + image.height;
  ClearPicture(picture);
}

void FakeDesktop::ClearPicture(WindowHandle picture) {
  if (Find(picture) == nullptr) return;
  // Only logs the clearing; the picture's pixels are not changed.
  DrawOp op;
  op.kind = DrawKind::Clear;
  op.target = picture;
  drawOps_.push_back(op);
}

// Returns the new depth as the level to pass to RestoreDc, starting at 1; 0 means failure.
int32_t FakeDesktop::SaveDc(DcHandle dc) {
  DcRecord* r = Dc(dc, "SaveDc");
  if (r == nullptr) return 0;
  r->saved.push_back({r->pen, r->pos});
  return static_cast<int32_t>(r->saved.size());
}

bool FakeDesktop::RestoreDc(DcHandle dc, int32_t level) {
  DcRecord* r = Dc(dc, "RestoreDc");
  if (r == nullptr) return false;
  const auto size = static_cast<int32_t>(r->saved.size());
  // With three saved states, level 2 means the second, -1 gives 3 + (-1) + 1 = 3, the latest, and
  // -3 gives 1. Level -4 gives 0 and is rejected below.
  const int32_t index = level > 0 ? level : size + level + 1;  // negative: relative to the latest
  if (level == 0 || index < 1 || index > size) {
    Fault("RestoreDc of a level that was not saved");
    return false;
  }
  r->pen = r->saved[static_cast<size_t>(index - 1)].pen;
  r->pos = r->saved[static_cast<size_t>(index - 1)].pos;
  // Drops the restored state and all saved after it: restoring level 2 of 3 leaves one.
  r->saved.resize(static_cast<size_t>(index - 1));
  return true;
}

PenHandle FakeDesktop::CreateSolidPen(int32_t width, int32_t colour) {
  // Lets a set number of creations fail before pens are made again; failed ones are not counted in
  // pensCreated_.
  if (penFailuresLeft_ > 0) {
    --penFailuresLeft_;
    return {};
  }
  const PenHandle pen{nextHandle_++};
  pens_[pen.value] = PenRecord{width, colour};
  ++pensCreated_;
  return pen;
}

PenHandle FakeDesktop::SelectPen(DcHandle dc, PenHandle pen) {
  DcRecord* r = Dc(dc, "SelectPen");
  if (r == nullptr) return {};
  if (pen != stockPen_ && pens_.count(pen.value) == 0) {
    Fault("SelectPen of an unknown or deleted pen");
    return {};
  }
  const PenHandle previous = r->pen;
  r->pen = pen;
  // The caller needs the previous pen to select it back, since DeletePen refuses a pen that is
  // still selected.
  return previous;
}

bool FakeDesktop::DeletePen(PenHandle pen) {
  if (pen == stockPen_) {
    Fault("DeletePen of the stock pen");
    return false;
  }
  if (pens_.count(pen.value) == 0) {
    Fault("DeletePen of an unknown or deleted pen");
    return false;
  }
  for (const auto& [id, r] : dcs_) {
    // Checks every context, picture contexts included, so a pen must be deselected everywhere
    // before it can be deleted.
    if (r.pen == pen) {
      Fault("DeletePen of a pen still selected into a context");
      return false;
    }
  }
  pens_.erase(pen.value);
  return true;
}

bool FakeDesktop::MoveTo(DcHandle dc, int32_t x, int32_t y) {
  DcRecord* r = Dc(dc, "MoveTo");
  if (r == nullptr) return false;
  r->pos = core::IntPoint{x, y};
  return true;
}

bool FakeDesktop::LineTo(DcHandle dc, int32_t x, int32_t y) {
  DcRecord* r = Dc(dc, "LineTo");
  if (r == nullptr) return false;
  DrawOp op;
  op.kind = DrawKind::Line;
  op.target = r->target;
  op.x1 = r->pos.x;
  op.y1 = r->pos.y;
  op.x2 = x;
  op.y2 = y;
  auto pen = pens_.find(r->pen.value);
  // The stock pen has no record in pens_, so it ends up with the stock constants here.
  op.penWidth = pen != pens_.end() ? pen->second.width : kStockPenWidth;
  op.colour = pen != pens_.end() ? pen->second.colour : kStockPenColour;
  drawOps_.push_back(op);
  // Drawing through a borrowed context stays on the window until it repaints and shows up in
  // screen copies. Drawing on a picture's context is only logged.
  if (FakeWindow* w = FindMutable(r->target); w != nullptr && r->borrowed) w->unrepainted.push_back(op);
  // The end becomes the start of the next line, so successive calls draw a connected path.
  r->pos = core::IntPoint{x, y};
  return true;
}

// Records the box and both end points without using or moving the current position.
bool FakeDesktop::Arc(DcHandle dc, const Rect& box, int32_t xStart, int32_t yStart, int32_t xEnd,
                      int32_t yEnd) {
  DcRecord* r = Dc(dc, "Arc");
  if (r == nullptr) return false;
  DrawOp op;
  op.kind = DrawKind::Arc;
  op.target = r->target;
  op.box = box;
  op.x1 = xStart;
  op.y1 = yStart;
  op.x2 = xEnd;
  op.y2 = yEnd;
  auto pen = pens_.find(r->pen.value);
  op.penWidth = pen != pens_.end() ? pen->second.width : kStockPenWidth;
  op.colour = pen != pens_.end() ? pen->second.colour : kStockPenColour;
  drawOps_.push_back(op);
  if (FakeWindow* w = FindMutable(r->target); w != nullptr && r->borrowed) w->unrepainted.push_back(op);
  return true;
}

bool FakeDesktop::CopyToImage(DcHandle source, int32_t x, int32_t y, int32_t width,
                              int32_t height, core::Image& out) {
  DcRecord* r = Dc(source, "CopyToImage");
  if (r == nullptr || width <= 0 || height <= 0) return false;
  const FakeWindow* w = Find(r->target);
  if (w == nullptr) return false;
  // Planned failures apply to window contexts only, and out is left untouched when one occurs.
  if (r->borrowed && windowCopyFailuresLeft_ > 0) {
    --windowCopyFailuresLeft_;
    return false;
  }
  // Starts at 0, so pixels asked for outside the source stay 0. With x = -2, the first two columns
  // do.
  out = core::Image(width, height, 0);
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) {
      if (w->pixels.Contains(x + i, y + j)) out.At(i, j) = w->pixels.At(x + i, y + j);
    }
  }
  // A picture's context reads its own bitmap; a window's reads the screen.
  if (r->borrowed) ComposeScreen(*w, x, y, out);
  return true;
}

namespace {

/// A square of the pen's width around (x, y), in the pixels of `out` whose (0, 0) is (ox, oy).
void Stamp(core::Image& out, int32_t ox, int32_t oy, int32_t x, int32_t y, int32_t penWidth, uint32_t colour) {
  // Widths below 1 count as 1, and the division rounds toward zero, so even widths reach one pixel
  // further right and down. Width 3 covers offsets -1 to 1, width 2 covers 0 to 1, and width 4
  // covers -1 to 2.
  const int32_t from = -(std::max(penWidth, 1) - 1) / 2;
  const int32_t to = from + std::max(penWidth, 1);
  for (int32_t dy = from; dy < to; ++dy) {
    for (int32_t dx = from; dx < to; ++dx) {
      if (out.Contains(x + dx - ox, y + dy - oy)) out.At(x + dx - ox, y + dy - oy) = colour;
    }
  }
}

/// Roughly what the system draws for a line or a circle of ours; close enough to spoil a copy
/// the way the real drawing does.
void Rasterise(const DrawOp& op, core::Image& out, int32_t ox, int32_t oy) {
  const auto colour = static_cast<uint32_t>(op.colour) & 0x00FFFFFFu;
  if (op.kind == DrawKind::Line) {
    // One step per pixel along the longer axis leaves no gaps, and both ends are included. From
    // (0, 0) to (4, 2) it stamps (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2). A line of no length
    // gets a single stamp.
    const int32_t steps = std::max(std::abs(op.x2 - op.x1), std::abs(op.y2 - op.y1));
    for (int32_t k = 0; k <= steps; ++k) {
      const double t = steps == 0 ? 0.0 : static_cast<double>(k) / steps;
      Stamp(out, ox, oy, static_cast<int32_t>(std::lround(op.x1 + t * (op.x2 - op.x1))),
            static_cast<int32_t>(std::lround(op.y1 + t * (op.y2 - op.y1))), op.penWidth, colour);
    }
  } else if (op.kind == DrawKind::Arc) {
    // Draws a whole circle and ignores the arc's end points. Right and bottom are exclusive, hence
    // the -1: a box from 0 to 11 has its centre at 5 and a radius of 5.
    const double cx = (op.box.left + op.box.right - 1) / 2.0;
    const double cy = (op.box.top + op.box.bottom - 1) / 2.0;
    const double r = (op.box.Width() - 1) / 2.0;
    // 8 * r steps exceed the circumference of about 6.28 * r, so neighbouring stamps lie less than
    // a pixel apart; a radius of 5 gives 40 steps. Small circles get at least 16.
    const int32_t steps = std::max(16, static_cast<int32_t>(8 * r));
    for (int32_t k = 0; k < steps; ++k) {
      const double a = 6.283185307179586 * k / steps;
      Stamp(out, ox, oy, static_cast<int32_t>(std::lround(cx + r * std::cos(a))),
            static_cast<int32_t>(std::lround(cy + r * std::sin(a))), op.penWidth, colour);
    }
  }
}

}  // namespace

// Lays what the screen shows over pixels already copied to out, whose corner is at client position
// (x, y). Later layers cover earlier ones: remains of hidden windows, then drawings not yet
// repainted, then the windows above.
void FakeDesktop::ComposeScreen(const FakeWindow& w, int32_t x, int32_t y, core::Image& out) const {
  const int32_t clientLeft = w.outer.left + w.frameLeft;
  const int32_t clientTop = w.outer.top + w.frameTop;
  // Screen pixels of `out`: its (0, 0) lies at (left, top).
  const int32_t left = clientLeft + x;
  const int32_t top = clientTop + y;
  // Paints a screen rectangle clipped to the part that out covers, and converts screen positions
  // to positions in out.
  auto fill = [&](const Rect& screen, const auto& colourAt) {
    for (int32_t sy = std::max(screen.top, top); sy < std::min(screen.bottom, top + out.height); ++sy) {
      for (int32_t sx = std::max(screen.left, left); sx < std::min(screen.right, left + out.width); ++sx) {
        out.At(sx - left, sy - top) = colourAt(sx, sy);
      }
    }
  };
  for (const auto& [area, colour] : w.leftBehind) fill(area, [c = colour](int32_t, int32_t) { return c; });
  // Drawings are in client coordinates, so x and y are the offset here, not the screen position
  // used by fill.
  for (const DrawOp& op : w.unrepainted) Rasterise(op, out, x, y);
  // Windows above the one that holds `w`, lowest first so that the top one shows.
  const FakeWindow* root = &w;
  while (root->parent) root = Find(root->parent);
  const std::vector<const FakeWindow*> order = TopLevelOrder();
  // The order runs from top to bottom, so a reversed walk starting here visits only windows above
  // the root, nearest first. For the order top, middle, root, bottom it visits middle and then
  // top.
  auto at = std::find(order.begin(), order.end(), root);
  for (auto it = std::make_reverse_iterator(at); it != order.rend(); ++it) {
    const FakeWindow& above = **it;
    if (!above.visible) continue;
    const int32_t aLeft = above.outer.left + above.frameLeft;
    const int32_t aTop = above.outer.top + above.frameTop;
    fill(above.outer, [&](int32_t sx, int32_t sy) {
      // Foreign windows show their own pixels in the client area. Our forms, and whatever those
      // pixels don't cover, such as a frame, appear in one flat colour. Children of the covering
      // windows are not drawn.
      if (!above.ours && above.pixels.Contains(sx - aLeft, sy - aTop)) return above.pixels.At(sx - aLeft, sy - aTop);
      return kFormScreenColour;
    });
  }
}

// Reads the target's stored pixels without the screen layers that CopyToImage adds for a window.
std::optional<uint32_t> FakeDesktop::Pixel(DcHandle dc, int32_t x, int32_t y) {
  DcRecord* r = Dc(dc, "Pixel");
  if (r == nullptr) return std::nullopt;
  const FakeWindow* w = Find(r->target);
  if (w == nullptr || !w->pixels.Contains(x, y)) return std::nullopt;
  return w->pixels.At(x, y);
}

void FakeDesktop::Flush(DcHandle dc) {
  if (Dc(dc, "Flush") != nullptr) ++flushes_;
}

// ---------------------------------------------------------------- tray and menu

bool FakeDesktop::AddIcon(WindowHandle owner, int32_t iconId, int32_t callbackMessage,
                          IconHandle icon) {
  // An unknown owner stops before the insertion, and try_emplace leaves an existing icon with the
  // same owner and id unchanged; both cases return false. The call is logged either way.
  const bool ok = Find(owner) != nullptr &&
                  icons_.try_emplace({owner.value, iconId}, ShownIcon{callbackMessage, icon, {}}).second;
  trayCalls_.push_back({TrayAction::Add, owner, iconId, callbackMessage, icon, {}, ok});
  return ok;
}

bool FakeDesktop::SetIconTip(WindowHandle owner, int32_t iconId, const std::string& tip) {
  auto it = icons_.find({owner.value, iconId});
  const std::string cut = CutToCodePoints(tip, 63);
  // The shortened tip is logged even if the icon doesn't exist, with the failure noted in the
  // entry.
  if (it != icons_.end()) it->second.tip = cut;
  trayCalls_.push_back({TrayAction::Modify, owner, iconId, 0, {}, cut, it != icons_.end()});
  return it != icons_.end();
}

bool FakeDesktop::ShowBalloon(WindowHandle owner, int32_t iconId, const std::string& title,
                              const std::string& text, BalloonIcon icon) {
  // A balloon needs an icon that was added before; without one it is still recorded, marked as not
  // shown.
  const bool ok = icons_.count({owner.value, iconId}) != 0;
  balloons_.push_back({owner, iconId, CutToCodePoints(title, kBalloonTitleChars),
                       CutToCodePoints(text, kBalloonTextChars), icon, ok});
  return ok;
}

bool FakeDesktop::DeleteIcon(WindowHandle owner, int32_t iconId) {
  const bool ok = icons_.erase({owner.value, iconId}) != 0;
  trayCalls_.push_back({TrayAction::Delete, owner, iconId, 0, {}, {}, ok});
  return ok;
}

// Answers at once with the next prepared choice instead of waiting for a user; 0 means that
// nothing was chosen.
int32_t FakeDesktop::PopupMenu(WindowHandle owner, const std::vector<MenuItem>& items) {
  int32_t chosen = 0;
  if (!menuChoices_.empty()) {
    const int32_t wanted = menuChoices_.front();
    // The choice is used up even if the menu doesn't offer it, so choices stay paired with popups.
    menuChoices_.pop_front();
    for (const MenuItem& item : items) {
      if (item.id == wanted && item.visible && !item.separator) chosen = wanted;
    }
  }
  menuPopups_.push_back({owner, cursor_, items, chosen});
  return chosen;
}

// ---------------------------------------------------------------- system

bool FakeDesktop::ShellOpen(WindowHandle owner, const std::string& target) {
  shellCalls_.push_back({owner, target});
  return shellOpenResult_;
}

bool FakeDesktop::FileExists(const std::string& path) {
  // A path with a colon, or one starting with two backslashes, is taken as absolute; others are
  // looked up below the current directory. The other file methods use the path as given.
  const bool absolute = path.find(':') != std::string::npos || path.rfind("\\\\", 0) == 0;
  std::lock_guard<std::mutex> lock(filesMutex_);
  return files_.count(Lower(absolute ? path : currentDirectory_ + "\\" + path)) != 0;
}

void FakeDesktop::AddFile(const std::string& path, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  // The key is in lower case, while the entry keeps the path as written so that FilesIn can return
  // the original spelling.
  files_[Lower(path)] = FakeFile{path, std::move(bytes)};
}

void FakeDesktop::AddFolder(const std::string& path) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  folders_.insert(Lower(path));
}

std::optional<std::vector<uint8_t>> FakeDesktop::FileBytes(const std::string& path) const {
  std::lock_guard<std::mutex> lock(filesMutex_);
  const auto it = files_.find(Lower(path));
  if (it == files_.end()) return std::nullopt;
  // Returns a copy made under the lock, so the caller's bytes don't change with later writes.
  return it->second.bytes;
}

void FakeDesktop::FailFileWrites(bool fail) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  failFileWrites_ = fail;
}

// Adds the loop's clock to the start time and carries upward. From 23:59:59.900, 250 ms give 1150:
// 150 ms remain, the carried second makes 60, the minute follows, and the hour goes from 24 to 0.
// No day is carried, and time spent in blockedMs_ is not included.
LocalTime FakeDesktop::Now() {
  LocalTime t = localTimeStart_;
  int64_t ms = t.millisecond + static_cast<int64_t>(loop_.Now());
  t.millisecond = static_cast<int32_t>(ms % 1000);
  int64_t seconds = t.second + ms / 1000;
  t.second = static_cast<int32_t>(seconds % 60);
  int64_t minutes = t.minute + seconds / 60;
  t.minute = static_cast<int32_t>(minutes % 60);
  t.hour = static_cast<int32_t>((t.hour + minutes / 60) % 24);
  return t;
}

bool FakeDesktop::CreateFolder(const std::string& path) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  // While writes fail, a folder that already exists still counts as success.
  if (failFileWrites_) return folders_.count(Lower(path)) != 0;
  folders_.insert(Lower(path));
  return true;
}

std::vector<std::string> FakeDesktop::FilesIn(const std::string& folder) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  std::vector<std::string> names;
  const std::string prefix = Lower(folder) + "\\";
  for (const auto& [key, file] : files_) {
    // Keeps only files directly in the folder: a further backslash after the prefix means a
    // subfolder. The folder must be given without a trailing backslash, since one is appended
    // above.
    if (key.rfind(prefix, 0) != 0 || key.find('\\', prefix.size()) != std::string::npos) continue;
    // Lower keeps the length, so the prefix can be cut from the original path by the same count.
    names.push_back(file.path.substr(prefix.size()));
  }
  return names;
}

bool FakeDesktop::RemoveFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  files_.erase(Lower(path));
  // Removing a file that doesn't exist also succeeds, and FailFileWrites has no effect here.
  return true;
}

bool FakeDesktop::WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  const size_t slash = path.find_last_of('\\');
  // The folder must have been added or created before; a path without a backslash has none and is
  // refused.
  if (failFileWrites_ || slash == std::string::npos || folders_.count(Lower(path.substr(0, slash))) == 0) return false;
  files_[Lower(path)] = FakeFile{path, bytes};
  return true;
}

bool FakeDesktop::RenameFile(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(filesMutex_);
  const auto it = files_.find(Lower(from));
  if (failFileWrites_ || it == files_.end()) return false;
  // The bytes are moved out and the old entry erased before the new one is stored, so a rename
  // that only changes upper and lower case works. An existing target is replaced.
  FakeFile file{to, std::move(it->second.bytes)};
  files_.erase(it);
  files_[Lower(to)] = std::move(file);
  return true;
}

int32_t FakeDesktop::Milliseconds() {
  // Adds as unsigned so that the sum wraps round instead of overflowing a signed value: one past
  // 2147483647 comes out as -2147483648. Time spent waiting in SendMessageWithin counts here,
  // unlike in Now().
  return static_cast<int32_t>(static_cast<uint32_t>(clockBase_) + static_cast<uint32_t>(loop_.Now()) +
                              static_cast<uint32_t>(blockedMs_));
}

}  // namespace platform::fake
