// vantelo-cli predict: one shot prediction on a table given on the command line, as JSON.
#include <CLI/CLI.hpp>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/host.h"
#include "core/pocket_aiming.h"
#include "core/rounding.h"
#include "core/shot_simulation.h"
#include "core/table_model.h"
#include "tools/cli/arguments.h"
#include "tools/cli/command.h"
#include "tools/cli/picture_args.h"
#include "tools/cli/table_args.h"

namespace cli {
namespace {

// The parser writes into these fields through the options registered at the end of the file. The
// three strings stay text until RunPredict parses them, and an empty one there counts as an option
// that was not given.
struct PredictArgs {
  bool example = false;
  TableOptions table;
  std::string aim, direction, pocket;
};

// The built-in table: the cut shot of the worked example (cue ball at (200, 200) along 0 with
// 1000 of travel onto a ball at (300, 210)) and three balls off every path.
PredictArgs ExampleArgs() {
  // Values are text, so the example goes through the same parsing as typed options. The aim is
  // left empty: direction alone satisfies the check in RunPredict that exactly one of the two is
  // given.
  PredictArgs a;
  a.table.layout = "800";
  a.table.diameter = "20";
  a.table.cue = "200,200";
  a.table.balls = {"300,210,0x0000FF", "600,120,0x00FFFF", "150,350,0x00FF00", "720,100,0xFF00FF"};
  a.direction = "0";
  a.table.power = "1000";
  a.pocket = "bottom-right";
  return a;
}

// Indexed by the numeric value of core::Pocket: ParsePocket casts the index straight to the enum,
// so the order here must follow the enum's. "bottom-right", for one, becomes the value 5.
const char* const kPocketNames[core::kPocketCount] = {"top-left",    "top-middle",    "top-right",
                                                      "bottom-left", "bottom-middle", "bottom-right"};

core::Pocket ParsePocket(const std::string& text) {
  for (int p = 0; p < core::kPocketCount; ++p) {
    if (text == kPocketNames[p]) return static_cast<core::Pocket>(p);
  }
  throw UsageError("--pocket: '" + text +
                   "' is not a pocket (top-left, top-middle, top-right, bottom-left, "
                   "bottom-middle, bottom-right)");
}

std::string Pair(float x, float y) { return "[" + JsonSingle(x) + ", " + JsonSingle(y) + "]"; }

// (0, 0) marks a ball that the prediction left without a rest point.
bool HasRest(const core::BallRecord& b) { return b.RestX != 0 || b.RestY != 0; }

// Prints the whole array, used slots or not, so the list has kObjectBallSlots entries whatever the
// shot did. The counts are printed under keys of their own.
std::string HitList(const std::array<int16_t, core::kObjectBallSlots>& hits) {
  std::string s = "[";
  for (size_t i = 0; i < hits.size(); ++i) s += (i ? ", " : "") + std::to_string(hits[i]);
  return s + "]";
}

std::string BallJson(const core::BallRecord& b) {
  return "{\"number\": " + std::to_string(b.Number) + ", \"rest\": " + (HasRest(b) ? Pair(b.RestX, b.RestY) : "null") +
         ", \"power\": " + JsonSingle(b.Power) + ", \"struck\": " + (b.Struck ? "true" : "false") +
         ", \"direction\": " + JsonDouble(b.Direction) + "}";
}

// Checks the options, sets up the cue ball, runs the simulation and builds the JSON by hand in one
// string. Nothing is printed before the last line, so a UsageError on the way leaves stdout empty.
void RunPredict(const PredictArgs& args) {
  if (args.table.layout.empty()) throw UsageError("predict: --layout is required (or --example)");
  if (args.table.cue.empty()) throw UsageError("predict: --cue is required");
  // Equal emptiness covers both wrong cases: neither option given (true == true) and both given
  // (false == false).
  if (args.aim.empty() == args.direction.empty()) {
    throw UsageError("predict: give exactly one of --aim and --direction");
  }
  NumberTable parsed = ParseTable(args.table, "predict");
  // These refer into parsed, and cue in turn into table, so parsed must outlive them. Setting
  // cue.Direction and cue.Power below thereby changes the table that goes to the simulation.
  const core::TableLayout& layout = parsed.layout;
  core::BallTable& table = parsed.table;
  core::BallRecord& cue = table.Cue;

  if (!args.aim.empty()) {
    // As the live aim loop: the differences of the cursor and the cue ball as singles. The aim
    // point is a position like the ball centres, so a fractional one is a single too.
    const auto f = SplitFields(args.aim, 2, "--aim", "X,Y");
    const float x = ParseSingle(f[0], "--aim X");
    const float y = ParseSingle(f[1], "--aim Y");
    // With the cue ball at (200, 200) and --aim 300,200 the differences handed to AngleOf are 100
    // and 0.
    cue.Direction = core::AngleOf(core::ToSingle(static_cast<double>(x) - cue.X),
                                  core::ToSingle(static_cast<double>(y) - cue.Y));
  } else {
    cue.Direction = ParseDouble(args.direction, "--direction");
  }
  const Tuning tuning = ParseTuning(args.table);
  cue.Power = tuning.power;
  const double rebound = tuning.reboundRate;
  const double anglePower = tuning.anglePower;
  std::optional<core::Pocket> pocket;
  if (!args.pocket.empty()) pocket = ParsePocket(args.pocket);

  // Copied before SimulateShot runs: the top-level "direction" reports the shot as it was asked
  // for, whatever the run leaves in cue.Direction, which BallJson prints for the cue ball.
  const double direction = cue.Direction;
  core::ShotState shot;
  core::NullHost line;  // the segments are recorded instead
  std::vector<core::DrawnSegment> segments;
  // The values go in by position. rebound and anglePower are both doubles, so swapping them would
  // still compile.
  core::ShotContext ctx{layout, rebound, anglePower, table, shot, line, &segments};
  core::SimulateShot(ctx);

  std::string out = "{\n  \"segments\": [";
  for (size_t i = 0; i < segments.size(); ++i) {
    const core::DrawnSegment& s = segments[i];
    out += std::string(i ? "," : "") + "\n    {\"ball\": " + std::to_string(s.ball) +
           ", \"from\": " + Pair(s.x1, s.y1) + ", \"to\": " + Pair(s.x2, s.y2) +
           ", \"colour\": " + std::to_string(s.colour) + "}";
  }
  // Without segments the bracket closes at once and gives []; otherwise it goes on its own line
  // after the last entry.
  out += segments.empty() ? "],\n" : "\n  ],\n";
  out += "  \"cue_hits\": " + HitList(shot.CueHits) + ",\n";
  out += "  \"chain_hits\": " + HitList(shot.ChainHits) + ",\n";
  out += "  \"cue_hit_count\": " + std::to_string(shot.CueHitCount) + ",\n";
  out += "  \"chain_hit_count\": " + std::to_string(shot.ChainHitCount) + ",\n";
  out += "  \"moving_index\": " + std::to_string(shot.MovingIndex) + ",\n";
  out += "  \"direction\": " + JsonDouble(direction) + ",\n";
  // The cue ball comes first, so entry k + 1 of this list is table.Balls[k], while the hit lists
  // hold indices into table.Balls.
  out += "  \"balls\": [\n    " + BallJson(table.Cue);
  for (int i = 0; i <= table.HighestIndex; ++i) out += ",\n    " + BallJson(table.Balls[i]);
  out += "\n  ]";
  if (pocket) {
    core::AimState aim;
    aim.PocketFlags[static_cast<int>(*pocket)] = true;
    const core::Point16 marker = core::PocketMarkerPoint(layout, *pocket);
    const core::PointF target = core::PocketTargetPoint(layout, *pocket);
    std::string score = "null";
    const int16_t first = shot.CueHits[0];
    // A negative first entry means that the cue ball met no object ball. It must be tested before
    // it is used as an index. In that case, or when the ball has no rest point, the score stays
    // null.
    if (first >= 0 && HasRest(table.Balls[first])) {
      const core::BallRecord& b = table.Balls[first];
      score = std::to_string(core::PocketScore(layout, aim, core::RoundPixel16(b.RestX),
                                               core::RoundPixel16(b.RestY)));
    }
    out += ",\n  \"pocket\": {\"marker\": [" + std::to_string(marker.x) + ", " +
           std::to_string(marker.y) + "], \"target\": " + Pair(target.x, target.y) +
           ", \"score\": " + score + "}";
  }
  out += "\n}\n";
  std::fputs(out.c_str(), stdout);
}

// The options keep references to the fields and the callback runs only after this lambda has
// returned, so the arguments live in a shared_ptr that the callback holds.
const CommandRegistration kRegistration("predict", [](CLI::App& app, int&) {
  auto args = std::make_shared<PredictArgs>();
  CLI::App* cmd = app.add_subcommand("predict", "Predict one shot and print it as JSON");
  CLI::Option* example =
      cmd->add_flag("--example", args->example, "Use the built-in example table");
  std::vector<CLI::Option*> table = AddTableOptions(*cmd, args->table);
  table.push_back(cmd->add_option("--aim", args->aim, "cursor X,Y that sets the direction"));
  table.push_back(cmd->add_option("--direction", args->direction, "shot direction, radians"));
  for (CLI::Option* o : AddTuningOptions(*cmd, args->table)) table.push_back(o);
  table.push_back(cmd->add_option("--pocket", args->pocket, "score the first object ball for this pocket"));
  // Makes the parser reject --example together with an option gathered in table. A new option has
  // to be pushed there too, or it would be accepted and then ignored, since the example replaces
  // the parsed arguments whole.
  for (CLI::Option* o : table) example->excludes(o);
  cmd->callback([args] { RunPredict(args->example ? ExampleArgs() : *args); });
});

}  // namespace
}  // namespace cli
