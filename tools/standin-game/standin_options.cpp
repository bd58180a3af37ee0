/*
 * Turns the arguments into checked options and draws the table they describe. Balls from the
 * command line and from scene files pass through the same one-ball parser into one list, in the
 * order given. Checks that depend on the width, such as ball positions and the size of a table
 * picture, wait until all arguments are read. Errors come back as text, and options count only
 * when that text is empty. The drawing functions pick the layout from the width again and check
 * nothing themselves.
 */
#include "tools/standin-game/standin_options.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "artwork/ball_look.h"
#include "artwork/table_artwork.h"
#include "core/table_model.h"
#include "picture_files/image_file.h"

namespace standin {

namespace {

// The whole text must be a number: "12px", "", " 5" and "+5" fail, as does a value beyond 32 bits,
// while "-5" passes. `out` may change even on failure: "12px" leaves 12 in it.
bool ParseInt(const std::string& text, int32_t& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end;
}

// Dropping '\r' lets scene files with Windows line endings read like others.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

}  // namespace

bool ParseBallText(const std::string& text, artwork::SceneBall& ball) {
  const size_t c1 = text.find(',');
  const size_t c2 = c1 == std::string::npos ? std::string::npos : text.find(',', c1 + 1);
  if (c2 == std::string::npos) return false;
  int32_t x = 0, y = 0;
  // In "660, 150,yellow" the commas are at 3 and 8, so y is the 4 characters from 4, " 150",
  // trimmed to "150". Whether the point lies on the table is checked later, as the layout is not
  // known here.
  if (!ParseInt(Trim(text.substr(0, c1)), x) || !ParseInt(Trim(text.substr(c1 + 1, c2 - c1 - 1)), y)) return false;
  const auto style = artwork::BallStyleFromName(Trim(text.substr(c2 + 1)));
  if (!style) return false;
  ball = artwork::SceneBall{x, y, *style};
  return true;
}

// `error` is written only on failure, so it must come in empty. A text without balls also gives an
// empty list, so callers must test `error`, not the list.
std::vector<artwork::SceneBall> ParseSceneText(const std::string& text, std::string& error) {
  std::vector<artwork::SceneBall> balls;
  std::istringstream in(text);
  std::string line;
  // Blank and comment lines are counted too, so the number in an error matches the line in the
  // file.
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    line = Trim(line);
    if (line.empty()) continue;
    artwork::SceneBall ball;
    if (!ParseBallText(line, ball)) {
      error = "scene line " + std::to_string(number) + ": expected X,Y,COLOUR, got \"" + line + "\"";
      return {};
    }
    balls.push_back(ball);
  }
  return balls;
}

ParseResult ParseStandinOptions(const std::vector<std::string>& args) {
  ParseResult r;
  StandinOptions& o = r.options;
  // Returns a copy of the result with the message set; options read so far stay in it.
  auto fail = [&r](std::string message) {
    r.error = std::move(message);
    return r;
  };
  std::string tablePath;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    const std::string value = hasValue ? args[i + 1] : std::string();
    if (a == "--frame") {
      o.framed = true;
      continue;
    }
    // A name listed here needs its own branch below, because the last branch takes whatever is
    // left as the title.
    if (a != "--class" && a != "--width" && a != "--height" && a != "--at" && a != "--ball" && a != "--scene" &&
        a != "--repaint-ms" && a != "--paint-delay-ms" && a != "--stall-ms" && a != "--quit-after-ms" &&
        a != "--log" && a != "--title" && a != "--table" && a != "--look" && a != "--grain") {
      return fail("unknown option " + a);
    }
    if (!hasValue) return fail(a + " needs a value");
    // The value is taken as it stands, even if it looks like an option: "--title --frame" sets the
    // title to "--frame".
    ++i;
    if (a == "--class") {
      if (value.empty() || value.size() > 255) return fail("--class needs a name of 1 to 255 characters");
      o.className = value;
    } else if (a == "--width") {
      if (!ParseInt(value, o.width) || (o.width != 800 && o.width != 1024)) return fail("--width must be 800 or 1024");
    } else if (a == "--height") {
      if (!ParseInt(value, o.height) || o.height < 100 || o.height > 4000) return fail("--height must be 100 to 4000");
    } else if (a == "--at") {
      // The parts are not trimmed, so "100, 50" is refused here although --ball accepts such a
      // space.
      const size_t comma = value.find(',');
      if (comma == std::string::npos || !ParseInt(value.substr(0, comma), o.x) ||
          !ParseInt(value.substr(comma + 1), o.y)) {
        return fail("--at needs X,Y");
      }
    } else if (a == "--ball") {
      artwork::SceneBall ball;
      if (!ParseBallText(value, ball)) return fail("--ball needs X,Y,COLOUR, got \"" + value + "\"");
      o.balls.push_back(ball);
    } else if (a == "--scene") {
      std::ifstream file(value, std::ios::binary);
      if (!file) return fail("cannot read the scene file " + value);
      std::ostringstream text;
      text << file.rdbuf();
      std::string error;
      const auto balls = ParseSceneText(text.str(), error);
      if (!error.empty()) return fail(error);
      // Appended, so --ball and --scene can be mixed and repeated.
      o.balls.insert(o.balls.end(), balls.begin(), balls.end());
    } else if (a == "--repaint-ms") {
      if (!ParseInt(value, o.repaintMs) || o.repaintMs < 0 || o.repaintMs > 60000) {
        return fail("--repaint-ms must be 0 to 60000");
      }
    } else if (a == "--paint-delay-ms" || a == "--stall-ms") {
      int32_t& ms = a == "--paint-delay-ms" ? o.paintDelayMs : o.stallMs;
      if (!ParseInt(value, ms) || ms < 0 || ms > 60000) return fail(a + " must be 0 to 60000");
    } else if (a == "--quit-after-ms") {
      if (!ParseInt(value, o.quitAfterMs) || o.quitAfterMs < 0) return fail("--quit-after-ms must be 0 or more");
    } else if (a == "--log") {
      o.logPath = value;
    } else if (a == "--table") {
      // Only noted here, since a later --width may still change the size the picture must have.
      tablePath = value;
    } else if (a == "--look") {
      o.look = artwork::BallLookFromName(value);
      // An empty look stands for crisp, so only the name tells crisp from an unknown look.
      if (!o.look && value != "crisp") return fail("--look must be crisp, soft, shadow or large");
    } else if (a == "--grain") {
      if (!ParseInt(value, o.grain) || o.grain < 0 || o.grain > 64) return fail("--grain must be 0 to 64");
    } else {
      o.title = value;
    }
  }
  // --height refuses anything below 100, so 0 can only mean that it was not given.
  if (o.height == 0) o.height = o.width == 800 ? 600 : 768;
  const core::TableLayout layout = o.width == 800 ? core::Layout800(0) : core::Layout1024(0);
  for (const artwork::SceneBall& b : o.balls) {
    // Tests the ball's point alone: x equal to the layout's width is already outside.
    if (b.x < 0 || b.y < 0 || b.x >= layout.LayoutWidth || b.y >= layout.LayoutHeight) {
      return fail("ball at " + std::to_string(b.x) + "," + std::to_string(b.y) + " lies off the table picture");
    }
  }
  if (!tablePath.empty()) {
    picture_files::ImageFileResult read = picture_files::ReadImageFile(tablePath);
    if (!read.image) return fail("--table: " + read.error);
    if (read.image->width != layout.LayoutWidth || read.image->height != layout.LayoutHeight) {
      return fail("--table: the picture is " + std::to_string(read.image->width) + " x " +
                  std::to_string(read.image->height) + ", the layout needs " + std::to_string(layout.LayoutWidth) +
                  " x " + std::to_string(layout.LayoutHeight));
    }
    o.table = std::move(*read.image);
  }
  return r;
}

core::Image EmptyTable(const StandinOptions& options) {
  const core::TableLayout layout = options.width == 800 ? core::Layout800(0) : core::Layout1024(0);
  // No pixels means that no --table was given. The grain is applied to either table.
  return artwork::WithGrain(options.table.pixels.empty() ? artwork::DrawTable(layout) : options.table, options.grain);
}

core::Image TablePicture(const StandinOptions& options) {
  const core::TableLayout layout = options.width == 800 ? core::Layout800(0) : core::Layout1024(0);
  const core::Image table = EmptyTable(options);
  // A second copy, because DrawBall also takes the table without balls, which must stay unchanged
  // while the picture fills up.
  core::Image picture = table;
  if (options.look) {
    artwork::DrawLookBalls(picture, layout, options.balls, *options.look);
    return picture;
  }
  for (const artwork::SceneBall& b : options.balls) artwork::DrawBall(picture, table, layout, b.x, b.y, b.style);
  return picture;
}

}  // namespace standin
