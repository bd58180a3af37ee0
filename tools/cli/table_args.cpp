/*
 * Declares the options that describe a table and a shot, and turns their texts into numbers once
 * the command line has been read. CLI11 only stores text in TableOptions; ParseTable and
 * ParseTuning do the conversion afterwards, so a malformed number ends as a UsageError naming its
 * option. Every ball passes the same check against the layout's picture before it is placed.
 */
#include "tools/cli/table_args.h"

#include <CLI/CLI.hpp>
#include <optional>

#include "tools/cli/arguments.h"
#include "tools/cli/command.h"
#include "tools/cli/picture_args.h"

namespace cli {

// The options write into `o` when the command line is parsed, so it must outlive that parse.
std::vector<CLI::Option*> AddTableOptions(CLI::App& cmd, TableOptions& o) {
  return {
      cmd.add_option("--layout", o.layout, "800 or 1024"),
      cmd.add_option("--diameter", o.diameter,
                     "ball diameter D, pixels (" + DiameterDefaultsText() + ", as the programs start)"),
      cmd.add_option("--cue", o.cue, "cue ball centre X,Y"),
      cmd.add_option("--ball", o.balls, std::string("object ball X,Y,COLOUR; repeatable. COLOUR: ") + kColourForms)
          ->take_all()
          ->allow_extra_args(false),
  };
}

std::vector<CLI::Option*> AddTuningOptions(CLI::App& cmd, TableOptions& o) {
  // A fresh object supplies the help texts, so they show the defaults whatever `o` holds.
  const TableOptions defaults;
  return {
      cmd.add_option("--power", o.power, "travel of the shot, pixels (" + defaults.power + ")"),
      cmd.add_option("--rebound", o.rebound, "ReboundRate (" + defaults.rebound + ")"),
      cmd.add_option("--angle-power", o.anglePower, "AnglePower (" + defaults.anglePower + ")"),
  };
}

NumberTable ParseTable(const TableOptions& o, const std::string& command) {
  if (o.cue.empty()) throw UsageError(command + ": --cue is required");
  // An empty diameter text means the option was not given. The default diameter depends on the
  // layout, so its text is compared here, before ParseLayout reads it.
  const core::TableLayout layout = ParseLayout(
      o.layout, DiameterOption(o.diameter.empty() ? std::nullopt : std::optional(ParseDouble(o.diameter, "--diameter")),
                               o.layout == "1024"));
  // Checked before the loop, which indexes the fixed slots of table.Balls without a check of its
  // own.
  if (o.balls.size() > static_cast<size_t>(core::kObjectBallSlots)) {
    throw UsageError(command + ": at most 21 object balls, got " + std::to_string(o.balls.size()));
  }
  NumberTable t{layout, {}};
  core::BallTable& table = t.table;
  const auto cueFields = SplitFields(o.cue, 2, "--cue", "X,Y");
  const float cueX = ParseSingle(cueFields[0], "--cue X"), cueY = ParseSingle(cueFields[1], "--cue Y");
  RequireInPicture(layout, cueX, cueY, "--cue");
  core::PlaceBall(table.Cue, core::kCueNumber, cueX, cueY, core::kWhite);
  for (const std::string& text : o.balls) {
    const auto f = SplitFields(text, 3, "--ball", "X,Y,COLOUR");
    const float x = ParseSingle(f[0], "--ball X"), y = ParseSingle(f[1], "--ball Y");
    const int32_t colour = ParseColour(f[2], "--ball COLOUR");
    RequireInPicture(layout, x, y, "--ball");
    // Raised before use, so a ball's number equals its slot.
    ++table.HighestIndex;
    core::PlaceBall(table.Balls[static_cast<size_t>(table.HighestIndex)], table.HighestIndex, x, y, colour);
  }
  return t;
}

Tuning ParseTuning(const TableOptions& o) {
  Tuning t;
  t.power = ParseSingle(o.power, "--power");
  if (t.power < 0) throw UsageError("--power: '" + o.power + "' is negative; the travel of a shot is 0 or more pixels");
  t.reboundRate = ParseDouble(o.rebound, "--rebound");
  t.anglePower = ParseDouble(o.anglePower, "--angle-power");
  return t;
}

}  // namespace cli
