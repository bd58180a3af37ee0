/*
 * Turns the text of the picture commands' options into checked values, and answers bad input with
 * a UsageError. A ball is split at its last comma: the front goes through ParsePoint, which builds
 * on SplitCommas and ParseInt, and the rest is read as a colour. A parsed point still has to pass
 * RequireOnTable, which needs the layout made by LayoutOption. The picture helpers turn the error
 * texts of the file library into exceptions, and ExpandFilePatterns resolves wildcards with the
 * matcher here. The functions share no state.
 */
#include "tools/cli/picture_args.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "picture_files/image_file.h"
#include "settings/program_settings.h"
#include "text/utf8_text.h"
#include "tools/cli/arguments.h"
#include "tools/cli/command.h"

namespace cli {
namespace {

// Empty parts are kept, so that callers can count them: "300,,210" gives three parts, and an empty
// text gives one empty part.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// Accepts the whole text or nothing: "12px" stops short of the end, and a number beyond 32 bits
// sets an error. from_chars takes a leading minus but neither a plus sign nor spaces.
std::optional<int32_t> ParseInt(const std::string& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

bool SameChar(char a, char b) {
#ifdef _WIN32
  // tolower is undefined for negative values other than EOF, which a plain char above 127 can be;
  // hence the casts.
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
#else
  return a == b;
#endif
}

// '*' any run of characters, '?' any one; greedy with one point to come back to, which is enough
// for '*' since a later star only moves that point on.
bool MatchesPattern(const std::string& name, const std::string& pattern) {
  size_t n = 0, p = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    // A star in the pattern must not be taken as an ordinary character here, or a name that itself
    // contains '*' would use it up as a single match.
    if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && SameChar(pattern[p], name[n])))) {
      ++n, ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for nothing; its place and the current spot in the name are kept for
      // a retry.
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      // On a mismatch the last star swallows one more character and the rest is tried again. For
      // "aab.png" against "*b.png" it takes "a", then "aa", after which "b.png" fits.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // With the name used up only stars may remain, as they can match nothing: "shot" fits "shot*"
  // but not "shot?".
  return p == pattern.size();
}

}  // namespace

PixelPoint ParsePoint(const std::string& text, const std::string& what) {
  const std::vector<std::string> parts = SplitCommas(text);
  // The count is tested first, so parts[1] is read only when it exists.
  const std::optional<int32_t> x = parts.size() == 2 ? ParseInt(parts[0]) : std::nullopt;
  const std::optional<int32_t> y = parts.size() == 2 ? ParseInt(parts[1]) : std::nullopt;
  if (!x || !y) throw UsageError(what + " wants X,Y in whole pixels, not \"" + text + "\"");
  return {*x, *y};
}

BallArgument ParseBall(const std::string& text) {
  const size_t last = text.rfind(',');
  if (last == std::string::npos) throw UsageError("--ball wants X,Y,COLOUR, not \"" + text + "\"");
  const PixelPoint p = ParsePoint(text.substr(0, last), "--ball");
  const std::string colour = text.substr(last + 1);
  BallArgument ball{p.x, p.y, artwork::BallStyleFromName(colour), 0};
  if (!ball.style) {
    // A first letter marks a misspelt name, which gets the list of names as its answer. Anything
    // else, such as 0x0000FF, is left to ParseColour.
    const bool name = !colour.empty() && std::isalpha(static_cast<unsigned char>(colour[0])) != 0;
    if (name) {
      throw UsageError("--ball COLOUR '" + colour +
                       "' is no ball of the game; give red, yellow, green, brown, blue, pink, black or white, "
                       "or a colour as a number");
    }
    ball.colour = static_cast<uint32_t>(ParseColour(colour, "--ball COLOUR"));
  }
  return ball;
}

core::TableLayout LayoutOption(int32_t width, double diameter) {
  if (width == 800) return core::Layout800(diameter);
  if (width == 1024) return core::Layout1024(diameter);
  throw UsageError("--layout must be 800 or 1024, not " + std::to_string(width));
}

std::string DiameterDefaultsText() {
  // Taken from the settings' own defaults, as in DiameterOption, so the help text and the value
  // used cannot drift apart.
  constexpr settings::VanteloSettings kDefaults;
  return "default " + ShortestText(kDefaults.Diameter) + " for 800, " + ShortestText(kDefaults.DiameterMax) +
         " for 1024";
}

double DiameterOption(const std::optional<double>& given, bool largeLayout) {
  constexpr settings::VanteloSettings kDefaults;
  if (!given) return largeLayout ? kDefaults.DiameterMax : kDefaults.Diameter;
  // The finite test is needed beside the sign test, because a NaN compares false with < 0 and
  // would slip through.
  if (!std::isfinite(*given) || *given < 0) throw UsageError("--diameter must be a finite number of pixels, 0 or more");
  return *given;
}

void RequireOnTable(const core::TableLayout& layout, int32_t x, int32_t y, const std::string& what) {
  // The bounds are inclusive: a centre exactly on an inner edge is accepted.
  if (x < layout.InnerLeft || x > layout.InnerRight || y < layout.InnerTop || y > layout.InnerBottom) {
    throw UsageError(what + " " + std::to_string(x) + "," + std::to_string(y) +
                     " is off the table: a ball's centre lies within x " + std::to_string(layout.InnerLeft) +
                     "..." + std::to_string(layout.InnerRight) + ", y " + std::to_string(layout.InnerTop) + "..." +
                     std::to_string(layout.InnerBottom));
  }
}

core::Image ReadPicture(const std::string& path) {
  picture_files::ImageFileResult read = picture_files::ReadImageFile(path);
  if (!read.image) throw UsageError(read.error);
  return std::move(*read.image);
}

void RequirePictureName(const std::string& path) {
  if (!picture_files::IsSupportedImageName(path)) throw UsageError(path + ": the file name must end in .bmp or .png");
}

std::vector<std::string> ExpandFilePatterns(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    // The folder keeps its closing slash, so "shots/a*.png" splits into "shots/" and "a*.png", and
    // folder + name is a usable path again. Wildcards in the folder part are not expanded.
    const size_t slash = arg.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : arg.substr(0, slash + 1);
    const std::string pattern = arg.substr(folder.size());
    std::error_code ec;
    // An argument without wildcards passes through even if no such file exists; reading it reports
    // that. A file whose real name contains a wildcard character is taken literally.
    if (pattern.find_first_of("*?") == std::string::npos || std::filesystem::exists(text::PathFromUtf8(arg), ec)) {
      files.push_back(arg);
      continue;
    }
    std::vector<std::string> matches;
    // With the error code a missing or unreadable folder throws nothing here: the loop ends, and
    // the empty result gives the message below.
    for (std::filesystem::directory_iterator it(text::PathFromUtf8(folder.empty() ? "." : folder), ec), end;
         !ec && it != end; it.increment(ec)) {
      const std::string name = text::Utf8FromPath(it->path().filename());
      if (it->is_regular_file(ec) && MatchesPattern(name, pattern)) matches.push_back(folder + name);
    }
    if (matches.empty()) throw UsageError("no file matches " + arg);
    // Directory order is unspecified, so sorting makes the result repeatable. It covers one
    // argument's matches only; the arguments keep their order, and a file matched by two of them
    // appears twice.
    std::sort(matches.begin(), matches.end());
    files.insert(files.end(), matches.begin(), matches.end());
  }
  return files;
}

void WritePicture(const std::string& path, const core::Image& picture) {
  const std::string error = picture_files::WriteImageFile(path, picture);
  if (!error.empty()) throw UsageError(error);
}

}  // namespace cli
