#pragma once
// The stand-in game's command line and scene files: which window it opens and which balls it
// shows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "artwork/ball_look.h"
#include "artwork/scene.h"
#include "core/image.h"

namespace standin {

/// What the stand-in game shows and how.
struct StandinOptions {
  std::string className = "AfxWnd42s";  ///< window class
  int32_t width = 800;                  ///< outer width: 800 or 1024 (the table layout)
  int32_t height = 0;                   ///< outer height; 0 = 600 for 800 wide, 768 for 1024
  int32_t x = 100;                      ///< outer left, screen pixels
  int32_t y = 50;                       ///< outer top, screen pixels
  bool framed = false;                  ///< caption and border (none by default)
  std::vector<artwork::SceneBall> balls;  ///< drawn in order on the table
  int32_t repaintMs = 0;                ///< repaint the whole window this often; 0 = only on WM_PAINT
  int32_t paintDelayMs = 0;             ///< every paint of something takes this long (a slow game)
  int32_t stallMs = 0;                  ///< a middle click stops the game answering this long
  int32_t quitAfterMs = 0;              ///< close after this many milliseconds; 0 = run until closed
  std::string logPath;                  ///< where clicks and keys are logged; empty = stdout
  std::string title = "Stand-in game";
  /// The empty table to draw instead of our artwork (a game that draws its table otherwise);
  /// empty = the built-in table of the layout.
  core::Image table;
  /// How the balls are drawn, as another game draws them; empty = crisp, the game's own.
  std::optional<artwork::BallLook> look;
  int32_t grain = 0;  ///< the felt's grain: each channel of each pixel moved by up to this many levels
};

/// The options of `args` (the arguments after the program name), or a one-line error.
struct ParseResult {
  StandinOptions options;
  std::string error;  ///< empty on success
};

/// Options:
///   --class NAME          window class (default AfxWnd42s; e.g. ThunderRT6FormDC)
///   --width 800|1024      outer width and table layout (default 800)
///   --height N            outer height (default 600 or 768)
///   --at X,Y              outer top-left corner on the screen (default 100,50)
///   --frame               a caption and border
///   --ball X,Y,COLOUR     one ball (white or cue, red, yellow, green, brown, blue, pink, black);
///                         repeatable
///   --scene FILE          balls from a file, one "X,Y,COLOUR" per line; '#' starts a comment
///   --repaint-ms N        repaint every N milliseconds as a real game does (default: never)
///   --paint-delay-ms N    every paint of something takes N milliseconds more, as a slow game's
///                         (default: 0)
///   --stall-ms N          a middle click on the window stops it answering messages for N
///                         milliseconds, as a game that hangs for a while (default: never)
///   --quit-after-ms N     close by itself after N milliseconds (default: when closed)
///   --log FILE            log clicks and keys there (default: standard output)
///   --title TEXT          window caption
///   --table FILE          the empty table from a picture (BMP or PNG of the layout's exact size)
///                         instead of the built-in one
///   --look NAME           the balls as another game draws them: crisp (the game's own, the
///                         default), soft, shadow or large (artwork::BallLookFromName)
///   --grain N             the table's felt with a grain of N levels (0 ... 64), as
///                         artwork::WithGrain gives it
/// Every ball must lie on the table picture of the layout.
ParseResult ParseStandinOptions(const std::vector<std::string>& args);

/// The empty table: the given one or the built-in one, with the felt's grain.
core::Image EmptyTable(const StandinOptions& options);
/// The picture of the table area: the empty table with the balls drawn on it in order, in the look
/// given.
core::Image TablePicture(const StandinOptions& options);

/// The balls of a scene text; `error` names the first bad line.
std::vector<artwork::SceneBall> ParseSceneText(const std::string& text, std::string& error);

/// One ball "X,Y,COLOUR"; false when malformed.
bool ParseBallText(const std::string& text, artwork::SceneBall& ball);

}  // namespace standin
