#pragma once
// Reading the picture-related arguments of the command line; bad input throws cli::UsageError.
#include <optional>
#include <string>
#include <vector>

#include "artwork/scene.h"
#include "core/image.h"
#include "core/table_model.h"

namespace cli {

/// Whole-pixel point "X,Y", e.g. "400,218".
struct PixelPoint {
  int32_t x = 0;
  int32_t y = 0;
};

/// Parses "X,Y" (two decimal integers); `what` names the option in the error.
PixelPoint ParsePoint(const std::string& text, const std::string& what);

/// An object ball of render-scene, "X,Y,COLOUR".
struct BallArgument {
  int32_t x = 0;                            ///< centre pixel
  int32_t y = 0;                            ///< centre pixel
  std::optional<artwork::BallStyle> style;  ///< COLOUR a ball's name: the game's own ball
  uint32_t colour = 0;                      ///< COLOUR a number: the colour scan reports for the ball
  /// The ball's place (every ball has the same shape).
  artwork::SceneBall Placed() const { return {x, y, style.value_or(artwork::BallStyle::Red)}; }
};

/// How render-scene's help names a ball's colour.
inline constexpr const char* kBallColourForms =
    "a ball name (red, yellow, green, brown, blue, pink, black, white) draws the game's ball; a number, "
    "0xBBGGRR with red in the low byte or the same in decimal, draws a shaded ball that scan reports in that "
    "colour, as it prints them (0x2A26A3 or 2762403 is the game's red); a colour no shaded ball shows "
    "(0x0000FF, say) gets the nearest one that does, with a note";

/// Parses "X,Y,COLOUR" with COLOUR a ball name or a colour number (kBallColourForms).
BallArgument ParseBall(const std::string& text);

/// The layout of --layout 800|1024 with the ball diameter `diameter`.
core::TableLayout LayoutOption(int32_t width, double diameter);

/// The ball diameter D: `given` when there is one (finite, not negative), else the starting
/// diameter the programs use without a settings file (21.8 or 27.9 pixels).
double DiameterOption(const std::optional<double>& given, bool largeLayout);
/// "default 21.8 for 800, 27.9 for 1024": the starting diameters, for the help of --diameter.
std::string DiameterDefaultsText();

/// Throws UsageError unless (x, y) lies in the layout's inner rectangle.
void RequireOnTable(const core::TableLayout& layout, int32_t x, int32_t y, const std::string& what);

/// Reads a BMP or PNG picture, or throws UsageError with the reason.
core::Image ReadPicture(const std::string& path);

/// Throws UsageError unless `path` ends in .bmp or .png.
void RequirePictureName(const std::string& path);

/// The file arguments with every name pattern ('*' and '?' in the file name, not the folder)
/// replaced by the files of its folder that match, sorted by name. The Windows command line
/// hands patterns over as typed, so the program expands them itself; a name that exists as
/// given is taken as it is. Throws UsageError for a pattern that matches no file. Names match
/// without regard to ASCII case on Windows, exactly elsewhere.
std::vector<std::string> ExpandFilePatterns(const std::vector<std::string>& args);

/// Writes the picture (format by extension), or throws UsageError with the reason.
void WritePicture(const std::string& path, const core::Image& picture);

}  // namespace cli
