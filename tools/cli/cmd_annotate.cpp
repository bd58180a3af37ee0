// vantelo-cli annotate: recognises the balls of a capture and draws on it what the main program
// draws on the game window for an aim at a given point.
#include <CLI/CLI.hpp>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "artwork/legend.h"
#include "artwork/picture_pen.h"
#include "core/ball_markers.h"
#include "core/geometry.h"
#include "core/host.h"
#include "core/pocket_aiming.h"
#include "core/rounding.h"
#include "core/shot_simulation.h"
#include "picture_files/image_file.h"
#include "settings/program_settings.h"
#include "tools/cli/command.h"
#include "tools/cli/picture_args.h"
#include "tools/cli/recognise.h"

namespace cli {
namespace {

// Registers the annotate subcommand, whose callback checks the arguments, recognises the balls,
// simulates the aimed shot and writes the marked picture as PNG. The table and shot state are
// shared by every stage: a first simulation fills them without drawing, the markers are drawn from
// that result, and a second simulation draws the paths. The summary then reads what was left in
// them, so the order of these stages matters. Standard output carries a single JSON line, and
// warnings go to standard error. The names below must stay in the order of core::Pocket, because a
// name's index is cast to that enum.
constexpr std::array<std::string_view, core::kPocketCount> kPocketNames{
    "top-left", "top-middle", "top-right", "bottom-left", "bottom-middle", "bottom-right"};

core::Pocket ParsePocket(const std::string& name) {
  for (size_t i = 0; i < kPocketNames.size(); ++i) {
    if (kPocketNames[i] == name) return static_cast<core::Pocket>(i);
  }
  // Matching is exact and case-sensitive: "bottom-left" is found at index 3, while "Bottom-Left"
  // ends up here.
  throw UsageError("--pocket \"" + name +
                   "\" is none of top-left, top-middle, top-right, bottom-left, bottom-middle, bottom-right");
}

// An optional left empty means that its option was not given, which is different from an empty
// text.
struct AnnotateOptions {
  std::string capture;
  std::string aim;
  std::optional<std::string> pocket;
  std::optional<std::string> reference;
  std::optional<double> diameter;
  std::string out;
  bool legend = false;
};

// The pocket name and the output name are checked before recognition starts, so a mistake in
// either ends the command before any picture is written. A poor fit or a recognition warning is
// only reported, and the run goes on.
void RunAnnotate(const AnnotateOptions& o) {
  const PixelPoint aimPoint = ParsePoint(o.aim, "--aim");
  const std::optional<core::Pocket> pocket = o.pocket ? std::optional(ParsePocket(*o.pocket)) : std::nullopt;
  if (!picture_files::IsPngName(o.out)) throw UsageError(o.out + ": annotate writes a PNG; the name must end in .png");
  Recognition r = RecogniseFile(o.capture, o.reference, o.diameter);
  if (!r.warning.empty()) std::fprintf(stderr, "vantelo-cli: %s\n", r.warning.c_str());
  if (!r.fit.fits) std::fprintf(stderr, "vantelo-cli: %s\n", r.fit.advice.c_str());

  const settings::ShotTuning tuning;
  // A reference, not a copy: both simulations and the summary work on the table inside the
  // recognition result.
  core::BallTable& table = r.table;
  core::ShotState shot;
  core::AimState aim;
  aim.CursorPos = {aimPoint.x, aimPoint.y};
  const bool aiming = table.Cue.OnTable && core::InAimArea(r.layout, aimPoint.x, aimPoint.y);
  // Each prediction starts from the aim: the cue ball's direction towards the cursor, full power
  // (no press of the button yet).
  const auto aimCue = [&] {
    // The offset runs from the cue ball to the cursor: a ball at (400, 300) and a cursor at (500,
    // 300) give (100, 0).
    table.Cue.Direction = core::AngleOf(static_cast<float>(aimPoint.x - table.Cue.X),
                                        static_cast<float>(aimPoint.y - table.Cue.Y));
    table.Cue.Power = tuning.FullPower;
  };
  // The prediction runs once unseen before the visible tick, as the live loop's markers show the
  // Struck flags of the previous tick's prediction. Pocket keys are not read here: the chosen
  // pocket is set directly.
  core::NullHost unseen;
  if (aiming) {
    aimCue();
    core::ShotContext first{r.layout, tuning.ReboundRate, tuning.AnglePower, table, shot, unseen};
    core::SimulateShot(first);
  }

  artwork::PicturePen pen(r.capture);
  core::DrawBallMarkers(r.layout, table, shot, pen);
  if (pocket) {
    // The flag index is the enum value. The same aim state is passed to PocketScore further down,
    // so the flag set here also chooses the pocket that is scored.
    aim.PocketFlags[static_cast<size_t>(*pocket)] = true;
    aim.PocketSearchActive = true;
    core::PocketContext pockets{r.layout, settings::PocketKeys(settings::KeyCodes{}), aim, table, shot, unseen, pen};
    core::DrawPocketMarker(pockets);
  }
  if (aiming) {
    // The aim is set afresh so that this run does not depend on the direction or power left by the
    // first one.
    aimCue();
    core::ShotContext visible{r.layout, tuning.ReboundRate, tuning.AnglePower, table, shot, pen};
    core::SimulateShot(visible);
  }
  if (o.legend) {
    const std::vector<artwork::LegendEntry> entries{
        {artwork::LegendMark::Line, core::kWhite, "CUE BALL PATH"},
        {artwork::LegendMark::Line, 0x1812C6, "OBJECT BALL PATHS"},
        {artwork::LegendMark::Ring, core::kWhite, "FIRST HIT"},
        {artwork::LegendMark::Ring, core::kYellow, "OTHER HITS"},
        {artwork::LegendMark::Ring, 0x808080, "NOT HIT"},
        {artwork::LegendMark::Dot, static_cast<uint32_t>(core::kPocketMarkerColour), "POCKET"},
    };
    WritePicture(o.out, artwork::WithLegend(r.capture, entries));
  } else {
    WritePicture(o.out, r.capture);
  }

  if (!table.Cue.OnTable) {
    std::fprintf(stderr, "vantelo-cli: no cue ball found: the main program would not start an aim\n");
  } else if (!aiming) {
    std::fprintf(stderr, "vantelo-cli: --aim %d,%d lies outside the aim area: markers only, no prediction\n",
                 aimPoint.x, aimPoint.y);
  }
  nlohmann::ordered_json summary;
  summary["out"] = o.out;
  summary["cue_on_table"] = table.Cue.OnTable;
  summary["highest_index"] = table.HighestIndex;
  summary["predicted"] = aiming;
  // A negative index means that no object ball was hit; the rest point and score keys are then
  // left out altogether.
  const int16_t first = shot.CueHits[0];
  summary["first_object_ball"] = first;
  if (aiming && first >= 0) {
    // A first object ball still rolling when the prediction's steps run out has no rest point
    // ((0, 0)), and so nothing to score.
    const core::BallRecord& f = table.Balls[static_cast<size_t>(first)];
    const bool rests = f.RestX != 0 || f.RestY != 0;
    // The braces build a two-element array [x, y]; a default-constructed value is written as null,
    // so the key stays present for a ball without a rest point.
    summary["first_object_ball_rest"] = rests ? nlohmann::ordered_json{f.RestX, f.RestY} : nlohmann::ordered_json();
    if (pocket) {
      // Parentheses keep the score a plain value, where braces could wrap it in an array.
      summary["pocket_score"] =
          rests ? nlohmann::ordered_json(core::PocketScore(r.layout, aim, core::RoundPixel16(f.RestX), core::RoundPixel16(f.RestY)))
                : nlohmann::ordered_json();
    }
  }
  std::printf("%s\n", summary.dump().c_str());
}

const CommandRegistration kAnnotate("annotate", [](CLI::App& app, int&) {
  // The options are bound by reference and filled during parsing, after this function has
  // returned. Shared ownership, held by the callback's copy of the pointer, keeps them alive until
  // then.
  auto o = std::make_shared<AnnotateOptions>();
  CLI::App* cmd = app.add_subcommand(
      "annotate", "Recognise the balls of a capture and draw the main program's markers and predicted shot on it (PNG)");
  cmd->add_option("CAPTURE", o->capture, "the captured game window (BMP or PNG, 800 or 1024 wide)")->required();
  cmd->add_option("--aim", o->aim, "the cursor, X,Y in window pixels")->required();
  cmd->add_option("--pocket", o->pocket,
                  "mark a pocket and score the shot for it: top-left, top-middle, top-right, bottom-left, "
                  "bottom-middle, bottom-right");
  cmd->add_option("--reference", o->reference, "picture of the empty table (as for scan)");
  cmd->add_option("--diameter", o->diameter, "ball diameter D in pixels (" + DiameterDefaultsText() + ")");
  cmd->add_option("--out", o->out, "output PNG")->required();
  cmd->add_flag("--legend", o->legend, "add a strip below the table that says what the colours and rings mean");
  cmd->callback([o] { RunAnnotate(*o); });
});

}  // namespace
}  // namespace cli
