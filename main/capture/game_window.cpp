#include "main/capture/game_window.h"

#include <algorithm>
#include <limits>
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

GameWindowCapture::GameWindowCapture(platform::Input& input, platform::WindowService& windows,
                                     platform::Drawing& drawing, core::TableLayout& activeLayout,
                                     const settings::VanteloSettings& settings)
    : input_(input), windows_(windows), drawing_(drawing), layout_(activeLayout), settings_(settings) {}

bool GameWindowCapture::FindGameWindow() {
  const core::IntPoint cursor = input_.CursorPos();
  const platform::WindowHandle window = windows_.WindowAtPoint(cursor.x, cursor.y);
  if (!window || !IsGameWindowClass(windows_.ClassName(window))) return false;
  const std::optional<platform::Rect> outer = windows_.OuterRect(window);
  if (!outer || !FitsInt16(outer->left) || !FitsInt16(outer->top)) return false;

  // The handle and the origin are taken before the width test.
  gameWindow_ = window;
  gameWindowLeft_ = static_cast<int16_t>(outer->left);
  gameWindowTop_ = static_cast<int16_t>(outer->top);

  const std::optional<core::TableLayout> layout =
      core::LayoutForWidth(outer->Width(), settings_.Diameter, settings_.DiameterMax);
  if (!layout) return false;
  layout_ = *layout;
  return true;
}

void GameWindowCapture::CopyTableImage(core::Image& PicDeskCap) {
  // Nothing of an earlier capture survives, even when the copy below fails.
  PicDeskCap = core::Image(layout_.LayoutWidth, layout_.LayoutHeight, 0);
  const platform::DcHandle dc = drawing_.GetClientDc(gameWindow_);
  if (!dc) return;
  drawing_.CopyToImage(dc, 0, 0, layout_.LayoutWidth, layout_.LayoutHeight, PicDeskCap);
  drawing_.ReleaseClientDc(gameWindow_, dc);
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
