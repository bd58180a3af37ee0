// vantelo-cli calibrate: learns the picture of the empty table from captures of one layout.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/table_model.h"
#include "picture_files/image_file.h"
#include "recognition/reference_picture.h"
#include "recognition/table_learning.h"
#include "settings/program_settings.h"
#include "text/utf8_text.h"
#include "tools/cli/command.h"
#include "tools/cli/picture_args.h"

namespace cli {
namespace {

// Turns captures of one table layout into a picture of that table without balls. The callback
// registered at the end hands the parsed options to RunCalibrate, which expands the file patterns,
// lets CheckCaptures settle the layout and the readable files, learns from those, writes the
// picture and then prints what came of it. Only paths pass from checking to learning, so the
// learner's loader reads each picture it asks for from disk again. Captures that CheckCaptures
// refuses stop the run before anything is written, while a table with gaps is written and told
// apart by the exit code.
struct CalibrateOptions {
  std::vector<std::string> captures;
  std::string out;
  // When absent, no second picture is written and the messages leave out their colour hints.
  std::optional<std::string> report;
};

std::string SizeText(const core::Image& picture) {
  return std::to_string(picture.width) + " x " + std::to_string(picture.height);
}

std::string FewestText() { return std::to_string(recognition::kFewestLearningCaptures); }

struct CheckedCaptures {
  core::TableLayout layout;
  std::vector<std::string> readable;  ///< the captures to learn from, in the order given
  size_t leftOut = 0;                 ///< captures that could not be read
};

// Reads every capture once to check it before learning: one layout, exactly its size. A capture
// that cannot be read (one cut short when Vantelo was ended while writing it, say) is left out
// with a note, as long as enough remain; one of another size is the player's mistake and stops.
CheckedCaptures CheckCaptures(const std::vector<std::string>& captures) {
  // Counts the names given, before any file is opened. With a minimum of 3, four names of which
  // two are unreadable pass here and are refused after the loop as "2 of 4".
  if (captures.size() < recognition::kFewestLearningCaptures) {
    throw UsageError("calibrate needs at least " + FewestText() + " captures with the balls in different places, got " +
                     std::to_string(captures.size()));
  }
  CheckedCaptures checked;
  // Empty until the first readable capture sets it; unreadable ones before that have no say in the
  // layout.
  std::optional<core::TableLayout> layout;
  std::string first;
  for (const std::string& path : captures) {
    picture_files::ImageFileResult read = picture_files::ReadImageFile(path);
    if (!read.image) {
      std::fprintf(stderr, "vantelo-cli: note: left out: %s\n", read.error.c_str());
      ++checked.leftOut;
      continue;
    }
    const core::Image& picture = *read.image;
    if (!layout) {
      // The ball diameters come from default settings, as this command takes no diameter option.
      constexpr settings::VanteloSettings kDefaults;
      layout = core::LayoutForWidth(picture.width, kDefaults.Diameter, kDefaults.DiameterMax);
      // The lookup goes by width alone, so the height needs its own test: 800 x 600 is refused
      // here. The empty case must come first, because the right-hand side dereferences layout.
      if (!layout || picture.height != layout->LayoutHeight) {
        throw UsageError(path + " is " + SizeText(picture) +
                         " pixels, which is no layout: captures of the game are 800 x 436 or 1024 x 559");
      }
      first = path;
    } else if (picture.width != layout->LayoutWidth || picture.height != layout->LayoutHeight) {
      // A capture that would be valid alone still stops the run: 1024 x 559 after 800 x 436 ends
      // here, and the message names the capture that set the layout.
      throw UsageError("mixed sizes: " + first + " is " + std::to_string(layout->LayoutWidth) + " x " +
                       std::to_string(layout->LayoutHeight) + ", " + path + " is " + SizeText(picture) +
                       "; calibrate one layout at a time");
    }
    // Keeps the path and lets the decoded picture go at the end of the pass, so memory does not
    // grow with the number of captures.
    checked.readable.push_back(path);
  }
  if (checked.readable.size() < recognition::kFewestLearningCaptures) {
    throw UsageError("calibrate needs at least " + FewestText() + " captures that can be read, got " +
                     std::to_string(checked.readable.size()) + " of " + std::to_string(captures.size()));
  }
  // Set by now: enough captures were readable, and the first of them filled it.
  checked.layout = *layout;
  return checked;
}

// The names under which the programs pick the table up, and what would stand in its way.
void NoteWhereItGoes(const std::string& out, const core::TableLayout& layout) {
  const std::string stem = recognition::ReferenceFileStem(layout);
  const std::filesystem::path path = text::PathFromUtf8(out);
  const std::string name = text::Utf8FromPath(path.filename());
  // The comparison is exact, including case, so "Table800.png" gets the note too. It is only a
  // note; the exit code stays as it was.
  if (name != stem + ".png" && name != stem + ".bmp") {
    std::fprintf(stderr, "vantelo-cli: note: Vantelo and vantelo-cli pick up %s.png (or .bmp) beside their executable\n",
                 stem.c_str());
  } else if (std::error_code ec; name == stem + ".png" &&
                                 std::filesystem::exists(path.parent_path() / (stem + ".bmp"), ec)) {
    // Reached only when the output is the .png. A failed lookup goes into ec and counts as no
    // .bmp, so it neither throws nor prints.
    std::fprintf(stderr, "vantelo-cli: note: %s.bmp in the same folder is taken before %s.png; remove it\n",
                 stem.c_str(), stem.c_str());
  }
}

// The mask drops the top byte, so the text always has six digits: 0xFF0000FF gives 0x0000FF.
std::string HexColour(uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", colour & 0xFFFFFFu);
  return text;
}

// The exit code when some area of the table never showed its cloth twice.
constexpr int kIncomplete = 3;

void RunCalibrate(const CalibrateOptions& o, int& exitCode) {
  // Both output names are checked before the captures are read, so a refused name costs no
  // learning time.
  RequirePictureName(o.out);
  if (o.report) RequirePictureName(*o.report);
  const CheckedCaptures checked = CheckCaptures(ExpandFilePatterns(o.captures));
  const std::vector<std::string>& captures = checked.readable;
  const core::TableLayout& layout = checked.layout;
  // The loader holds captures by reference, so checked must outlive this call. Its indices count
  // the readable captures, not the names given.
  const recognition::LearnedTable learned = recognition::LearnEmptyTable(
      layout, captures.size(), [&](size_t i) { return std::make_shared<const core::Image>(ReadPicture(captures[i])); });
  WritePicture(o.out, learned.table);
  if (o.report) WritePicture(*o.report, recognition::LearningReport(learned));

  const std::string marks = o.report ? " (cyan in " + *o.report + ")" : "";
  std::string from = std::to_string(captures.size()) + " captures";
  // Six names with one unreadable give "5 captures, leaving out 1 that could not be read".
  if (checked.leftOut > 0) from += ", leaving out " + std::to_string(checked.leftOut) + " that could not be read";
  if (learned.unknown.empty()) {
    std::printf("%s: the empty table of the %d layout, learned from %s: the cloth showed in two of them "
                "or more at every pixel\n",
                o.out.c_str(), layout.LayoutWidth, from.c_str());
    if (learned.ballLeftCount > 0) {
      std::printf("%lld pixels where balls stood in most captures were learned from those in which they had left%s\n",
                  static_cast<long long>(learned.ballLeftCount), marks.c_str());
    }
  } else {
    const size_t n = learned.unknown.size();
    // The temporary string behind the magenta hint lives until the whole printf call ends, so its
    // c_str() must stay inside the argument list.
    std::printf("%s: written from %s, but in %zu area%s the cloth showed in fewer than two of them; the "
                "picture keeps what stood there%s, and recognition would miss a ball there:\n",
                o.out.c_str(), from.c_str(), n, n == 1 ? "" : "s",
                o.report ? (" (magenta in " + *o.report + ")").c_str() : "");
    for (const recognition::UnknownArea& a : learned.unknown) {
      std::printf("unknown area at %d,%d, %d x %d pixels, colour %s: add a capture with that ball off its spot (or "
                  "the balls there elsewhere) and calibrate again\n",
                  a.x, a.y, a.width, a.height, HexColour(a.colour).c_str());
    }
    // The only place that changes the exit code; after a complete table the caller's value stands.
    exitCode = kIncomplete;
  }
  NoteWhereItGoes(o.out, layout);
}

// The options are shared because CLI11 fills them during parsing, after this function has
// returned; the callback's copy of the pointer keeps them alive until then. exitCode is captured
// by reference and must outlive the parse as well.
const CommandRegistration kCalibrate("calibrate", [](CLI::App& app, int& exitCode) {
  auto o = std::make_shared<CalibrateOptions>();
  CLI::App* cmd = app.add_subcommand(
      "calibrate",
      "Learn the picture of the empty table from captures of one layout (Vantelo's SaveCaptures), as play gives "
      "them: per pixel the colour most of them show, and where a ball stood in most of them (a colour on its spot, "
      "the rack) the cloth that the captures in which it had left show. Where the cloth showed in fewer than two "
      "captures the picture is still written, each such area is printed with its place, size and colour, and the "
      "exit code is 3: add a capture with that ball off its spot");
  cmd->add_option("CAPTURE", o->captures,
                  "captures of one layout, at least 3 (BMP or PNG, 800 x 436 or 1024 x 559); a name may hold * and ?")
      ->required();
  cmd->add_option("-o,--out", o->out,
                  "the learned table, .png or .bmp; Vantelo and vantelo-cli pick up table800.png or table1024.png "
                  "beside their executable")
      ->required();
  cmd->add_option("--report", o->report,
                  "also write a picture of what was learned: the areas where the cloth showed in fewer than two "
                  "captures in magenta, the pixels learned from the captures in which a ball had left in cyan");
  cmd->callback([o, &exitCode] { RunCalibrate(*o, exitCode); });
});

}  // namespace
}  // namespace cli
