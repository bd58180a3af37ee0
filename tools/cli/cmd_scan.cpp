// vantelo-cli scan: recognises the balls of a captured game window and prints them as JSON.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "linkmsg/link_codec.h"
#include "recognition/disc_fit.h"
#include "settings/program_settings.h"
#include "tools/cli/command.h"
#include "tools/cli/picture_args.h"
#include "tools/cli/recognise.h"

namespace cli {
namespace {

// Recognised centres are whole pixels; they print as integers.
nlohmann::ordered_json Coordinate(float v) {
  // The JSON type follows the value: 300.0f becomes the integer 300, while 300.5f stays a number
  // with a fraction.
  if (std::floor(v) == v) return static_cast<int64_t>(v);
  return v;
}

// The optionals keep "not given" apart from a given value, so that RecogniseFile can choose the
// defaults itself.
struct ScanOptions {
  std::string capture;
  std::optional<std::string> reference;
  std::optional<double> diameter;
};

// Keeps the two streams apart: warnings and advice go to stderr, and stdout gets the one JSON
// document at the very end. A reference that does not fit is reported in both and does not stop
// the scan.
void RunScan(const ScanOptions& o) {
  const Recognition r = RecogniseFile(o.capture, o.reference, o.diameter);
  if (!r.warning.empty()) std::fprintf(stderr, "vantelo-cli: %s\n", r.warning.c_str());
  if (!r.fit.fits) std::fprintf(stderr, "vantelo-cli: %s\n", r.fit.advice.c_str());
  nlohmann::ordered_json out;
  out["layout"] = r.layout.LayoutWidth;
  // A braced list whose elements are all pairs beginning with a string becomes a JSON object, and
  // ordered_json keeps the keys in the order written here.
  out["cue"] = {{"on_table", r.table.Cue.OnTable}, {"x", Coordinate(r.table.Cue.X)}, {"y", Coordinate(r.table.Cue.Y)}};
  // The key is present only for a cue ball on the table; a reader of the JSON must expect it to be
  // missing otherwise.
  if (r.table.Cue.OnTable) out["cue"]["pass"] = static_cast<int>(r.passes.cue);
  out["highest_index"] = r.table.HighestIndex;
  out["balls"] = nlohmann::ordered_json::array();
  // HighestIndex is the last index in use, not a count, hence the <=. At -1 the array stays empty.
  // passes.balls runs parallel to table.Balls, so one index serves both.
  for (int i = 0; i <= r.table.HighestIndex; ++i) {
    const core::BallRecord& b = r.table.Balls[static_cast<size_t>(i)];
    out["balls"].push_back({{"number", b.Number},
                            {"x", Coordinate(b.X)},
                            {"y", Coordinate(b.Y)},
                            {"colour", b.Colour},
                            {"pass", static_cast<int>(r.passes.balls[static_cast<size_t>(i)])}});
  }
  out["message"] = linkmsg::BuildBallList(r.table, r.layout.IsLargeLayout);
  // The size the balls are drawn at, when the disc fit measured every ball: a tenth of a pixel
  // says all a setting needs.
  const bool otherSize = recognition::BallsOfAnotherSize(r.layout, r.passes);
  // A seenDiameter of 0 or less means no measured size and prints null. Otherwise it is rounded to
  // tenths: 19.26 becomes 192.6, then 193, then 19.3.
  out["ball_size"] = {{"seen_diameter", r.passes.seenDiameter > 0 ? nlohmann::ordered_json(std::round(r.passes.seenDiameter * 10) / 10)
                                                                  : nlohmann::ordered_json()},
                      {"diameter", r.layout.BallDiameter},
                      {"other", otherSize}};
  if (otherSize) {
    char text[400];
    // Copied into strings so that %s below gets terminated text.
    const std::string vantelo(settings::kVanteloDiameterKeys.Of(r.layout)), dovrel(settings::kDovrelDiameterKeys.Of(r.layout));
    // snprintf cuts the text off at the buffer's size rather than overrun it, so a longer wording
    // needs a larger buffer. The same text serves the JSON and stderr.
    std::snprintf(text, sizeof text,
                  "the balls are drawn about %.1f pixels across, not %.1f: scan with --diameter %.1f, and set %s=%.1f under "
                  "[DEBUG] in Vantelo.ini (%s in Dovrel.ini) so that the aim meets the balls",
                  r.passes.seenDiameter, r.layout.BallDiameter, r.passes.seenDiameter, vantelo.c_str(), r.passes.seenDiameter,
                  dovrel.c_str());
    out["ball_size"]["advice"] = text;
    std::fprintf(stderr, "vantelo-cli: %s\n", text);
  }
  out["reference"] = {{"fits", r.fit.fits},
                      {"differing_pixels", r.fit.differingPixels},
                      {"ball_pixels_at_most", r.fit.ballPixels}};
  if (!r.fit.fits) out["reference"]["advice"] = r.fit.advice;
  std::printf("%s\n", out.dump(2).c_str());
}

const CommandRegistration kScan("scan", [](CLI::App& app, int&) {
  auto options = std::make_shared<ScanOptions>();
  CLI::App* cmd = app.add_subcommand(
      "scan",
      "Recognise the balls of a captured game window (BMP or PNG, 800 or 1024 wide); prints JSON. Each ball's "
      "\"pass\" says which pass found it: 1 the ring test, 2 the second pass, which finds the balls that touch "
      "others on several sides (the rack), 3 the disc fit, which finds balls drawn otherwise (soft edges, "
      "shadows, another size)");
  cmd->add_option("CAPTURE", options->capture, "the captured game window")->required();
  cmd->add_option("--reference", options->reference,
                  "picture of the empty table (default: table800/table1024 .bmp or .png beside the program, "
                  "else the built-in table)");
  cmd->add_option("--diameter", options->diameter,
                  "ball diameter D in pixels, used to skip points near found balls (" + DiameterDefaultsText() + ")");
  // The exit code parameter is left unnamed and untouched, so a poorly fitting reference or balls
  // of another size still count as success. Scripts have to look at "fits" and "other" in the
  // JSON.
  cmd->callback([options] { RunScan(*options); });
});

}  // namespace
}  // namespace cli
