#include "main/capture/game_window.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <string_view>

namespace vantelo::capture {

namespace {
int32_t Saturated(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}
bool FitsInt16(int32_t v) { return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max(); }
}  // namespace

bool IsGameWindowClass(const std::string& className) {
  const std::string_view name = className;
  // Both prefixes are tested; either one suffices.
  const bool afxClass = name.starts_with("AfxWnd42");
  const bool thunderClass = name.starts_with("ThunderRT6");
  return afxClass || thunderClass;
}

GameWindowCapture::GameWindowCapture(const platform::Ports& ports, const settings::VanteloSettings& settings,
                                     OwnDrawingRecord& ownDrawing)
    : input_(ports.input),
      windows_(ports.windows),
      drawing_(ports.drawing),
      system_(ports.system),
      settings_(settings),
      ownDrawing_(ownDrawing) {}

std::optional<FoundGameWindow> GameWindowCapture::FindGameWindow() {
  const core::IntPoint cursor = input_.CursorPos();
  const platform::WindowHandle window = windows_.WindowAtPoint(cursor.x, cursor.y);
  if (!window || !IsGameWindowClass(windows_.ClassName(window))) return std::nullopt;
  const std::optional<platform::Rect> outer = windows_.OuterRect(window);
  if (!outer || !FitsInt16(outer->left) || !FitsInt16(outer->top)) return std::nullopt;

  // The handle and the origin are taken before the width test.
  gameWindow_ = window;
  gameWindowLeft_ = static_cast<int16_t>(outer->left);
  gameWindowTop_ = static_cast<int16_t>(outer->top);

  const std::optional<core::TableLayout> layout =
      core::LayoutForWidth(outer->Width(), settings_.Diameter, settings_.DiameterMax);
  if (!layout) return std::nullopt;
  return FoundGameWindow{window, gameWindowLeft_, gameWindowTop_, *layout};
}

CaptureVerdict GameWindowCapture::CopyTableImage(const core::TableLayout& layout, core::Image& PicDeskCap) {
  CaptureVerdict verdict;
  const std::optional<platform::Rect> client = windows_.ClientRectOnScreen(gameWindow_);
  const platform::Rect area = client ? platform::Rect{client->left, client->top, client->left + layout.LayoutWidth,
                                                      client->top + layout.LayoutHeight}
                                     : platform::Rect{};
  // Our windows step aside for the copy; another program's cannot be moved, only noted.
  std::vector<platform::WindowHandle> hidden;
  for (const platform::TopLevelWindow& w : WindowsOver(area)) {
    if (w.ours) {
      windows_.ShowWindowWithoutActivation(w.handle, false);
      hidden.push_back(w.handle);
    } else {
      verdict.foreignWindowOver = true;
    }
  }
  verdict.ownWindowsHidden = static_cast<int32_t>(hidden.size());

  core::Image copy;
  // What our drawing or a hidden window left stays on the screen until the game paints over it.
  if (ownDrawing_.MayShowOn(gameWindow_) || !hidden.empty()) {
    const Repaint repaint = RepaintAndCopy(layout, copy);
    verdict.copied = repaint == Repaint::Confirmed;
    verdict.ownPixelsMayShow = repaint == Repaint::Unconfirmed;
  } else {
    verdict.copied = CopyOnce(layout, copy);
  }
  // The window order as it stood at the copy.
  for (const platform::TopLevelWindow& w : WindowsOver(area)) {
    if (w.ours) {
      verdict.ownWindowOver = true;
    } else {
      verdict.foreignWindowOver = true;
    }
  }
  for (platform::WindowHandle w : hidden) windows_.ShowWindowWithoutActivation(w, true);

  if (!verdict.FreeOfOurs()) return verdict;
  ownDrawing_.Repainted(gameWindow_);
  // The copy is the whole picture: nothing of an earlier capture survives.
  PicDeskCap = std::move(copy);
  return verdict;
}

std::vector<platform::TopLevelWindow> GameWindowCapture::WindowsOver(const platform::Rect& area) {
  std::vector<platform::TopLevelWindow> over;
  const platform::WindowHandle own = windows_.TopLevelWindowOf(gameWindow_);
  if (!own || area.Width() <= 0 || area.Height() <= 0) return over;
  for (const platform::TopLevelWindow& w : windows_.TopLevelWindows()) {
    if (w.handle == own) break;
    const bool overlaps = w.outer.left < area.right && area.left < w.outer.right && w.outer.top < area.bottom &&
                          area.top < w.outer.bottom;
    if (w.visible && overlaps) over.push_back(w);
  }
  return over;
}

bool GameWindowCapture::CopyOnce(const core::TableLayout& layout, core::Image& out) {
  const platform::DcHandle dc = drawing_.GetClientDc(gameWindow_);
  if (!dc) return false;
  const bool copied = drawing_.CopyToImage(dc, 0, 0, layout.LayoutWidth, layout.LayoutHeight, out);
  drawing_.ReleaseClientDc(gameWindow_, dc);
  return copied;
}

GameWindowCapture::Repaint GameWindowCapture::RepaintAndCopy(const core::TableLayout& layout, core::Image& out) {
  const int32_t start = system_.Milliseconds();
  auto left = [&] {
    const auto spent = static_cast<int32_t>(static_cast<uint32_t>(system_.Milliseconds()) - static_cast<uint32_t>(start));
    return std::max(kRepaintBoundMs - spent, 0);
  };
  auto answers = [&](platform::WindowMessage message) {
    return windows_.SendMessageWithin(gameWindow_, message, left());
  };
  // The game's answer to the paint says it painted; the answer to the next message says its
  // thread went on to wait for messages, which under Wine is when a window's painting reaches the
  // screen. Even so the copy may come a moment early, so it counts once the next one matches.
  if (!windows_.InvalidateClientArea(gameWindow_) || !answers(platform::WindowMessage::Paint) ||
      !answers(platform::WindowMessage::Null)) {
    return Repaint::Unconfirmed;
  }
  if (!CopyOnce(layout, out)) return Repaint::NoCopy;
  for (int32_t i = 0; i < kConfirmingCopies; ++i) {
    core::Image again;
    if (!answers(platform::WindowMessage::Null)) return Repaint::Unconfirmed;
    if (!CopyOnce(layout, again)) return Repaint::NoCopy;
    const bool alike = again.pixels == out.pixels;
    out = std::move(again);
    if (alike) return Repaint::Confirmed;
  }
  return Repaint::Unconfirmed;
}

void GameWindowCapture::ScreenToGameWindow(core::IntPoint& point) const {
  point.x = Saturated(int64_t{point.x} - gameWindowLeft_);
  point.y = Saturated(int64_t{point.y} - gameWindowTop_);
}

void GameWindowCapture::GameWindowToScreen(core::IntPoint& point) const {
  point.x = Saturated(int64_t{point.x} + gameWindowLeft_);
  point.y = Saturated(int64_t{point.y} + gameWindowTop_);
}

}  // namespace vantelo::capture
