#pragma once
// The game window: found under the cursor by its class and width, copied into the capture
// picture with nothing of ours on it, and the conversions between screen pixels and window
// pixels.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/image.h"
#include "core/table_model.h"
#include "main/capture/own_drawing.h"
#include "platform/ports/ports.h"
#include "settings/program_settings.h"

namespace vantelo::capture {

/// True for the class names of a game window: the first 8 characters are "AfxWnd42" or the
/// first 10 are "ThunderRT6" (exact case; a shorter name does not match).
bool IsGameWindowClass(const std::string& className);

/// How long a capture waits, all told, for the game to repaint and answer before it gives up.
inline constexpr int32_t kRepaintBoundMs = 250;
/// Copies after the first that a repaint may take to show two alike.
inline constexpr int32_t kConfirmingCopies = 2;

/// What one copy of the table shows besides the game's own pixels, judged from the window order
/// at the copy and from our own drawing.
struct CaptureVerdict {
  bool copied = false;             ///< a copy of the game window's pixels was made and counts
  bool ownPixelsMayShow = false;   ///< our drawing, or what a window of ours hidden for the copy
                                   ///< left on the screen, may show: the game's repaint was not confirmed
  bool ownWindowOver = false;      ///< a window of ours lay over the table at the copy
  bool foreignWindowOver = false;  ///< a window of another program lay over the table at the copy
  int32_t ownWindowsHidden = 0;    ///< windows of ours hidden for the copy and shown again after it

  /// A copy was made and nothing of ours shows in it (another program's window may): it may be
  /// scanned. A copy that could not be made is no capture: it would read as an empty table.
  bool FreeOfOurs() const { return copied && !ownPixelsMayShow && !ownWindowOver; }
  /// The game's own pixels and nothing else.
  bool Clean() const { return FreeOfOurs() && !foreignWindowOver; }
};

/// A game window found under the cursor.
struct FoundGameWindow {
  platform::WindowHandle window;
  int16_t left = 0;          ///< its outer corner, screen pixels
  int16_t top = 0;           ///< its outer corner, screen pixels
  core::TableLayout layout;  ///< the layout of its width, with the diameter setting in force
};

/// Owns the game window of the latest class match and its origin. The ports, the settings and
/// the record of our drawing belong to the caller and outlive this object.
class GameWindowCapture {
 public:
  GameWindowCapture(const platform::Ports& ports, const settings::VanteloSettings& settings,
                    OwnDrawingRecord& ownDrawing);

  /// The window under the cursor when it is a game window of width 800 or 1024, with its layout,
  /// which the caller makes the active one; GameWindow and its origin name it from then on. A
  /// matching class of another width gives nothing but replaces GameWindow and the origin. A
  /// corner outside the 16-bit range is no game window: nothing changes.
  std::optional<FoundGameWindow> FindGameWindow();

  /// Copies the table area of GameWindow's client area (the size of `layout`, the active one,
  /// from its corner) with one bit-block copy, making sure that nothing of ours is in it: our windows over the table
  /// are hidden for the copy and shown again without activation, and whenever our drawing may
  /// be on the window or a window of ours uncovered it, the game is asked to repaint and the
  /// copy counts only once a second copy after its answer shows the same (within
  /// kRepaintBoundMs of waiting). A game that does not answer in time is never waited for
  /// longer. When the verdict is FreeOfOurs, `PicDeskCap` holds the copy and nothing else;
  /// otherwise (no copy, or one that may show ours) it is left as it was.
  CaptureVerdict CopyTableImage(const core::TableLayout& layout, core::Image& PicDeskCap);

  /// Screen pixels to window pixels and back, in place. Results that would leave the 32-bit
  /// range saturate.
  void ScreenToGameWindow(core::IntPoint& point) const;
  void GameWindowToScreen(core::IntPoint& point) const;

  platform::WindowHandle GameWindow() const { return gameWindow_; }
  int16_t GameWindowLeft() const { return gameWindowLeft_; }
  int16_t GameWindowTop() const { return gameWindowTop_; }

 private:
  enum class Repaint { Confirmed, Unconfirmed, NoCopy };
  /// Visible top-level windows above the game window's own that overlap `area` (screen pixels).
  std::vector<platform::TopLevelWindow> WindowsOver(const platform::Rect& area);
  bool CopyOnce(const core::TableLayout& layout, core::Image& out);
  /// Asks the game to repaint, then copies until two copies after its answers are alike.
  Repaint RepaintAndCopy(const core::TableLayout& layout, core::Image& out);

  platform::Input& input_;
  platform::WindowService& windows_;
  platform::Drawing& drawing_;
  platform::System& system_;
  const settings::VanteloSettings& settings_;
  OwnDrawingRecord& ownDrawing_;
  platform::WindowHandle gameWindow_;  ///< zero until the first class match
  int16_t gameWindowLeft_ = 0;         ///< screen pixels
  int16_t gameWindowTop_ = 0;          ///< screen pixels
};

}  // namespace vantelo::capture
