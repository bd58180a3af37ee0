#pragma once
// The table given as numbers on the command line (predict, pots): layout, diameter, cue ball,
// object balls, and the tuning of the prediction. Bad input throws cli::UsageError.
#include <string>
#include <vector>

#include "core/table_model.h"
#include "settings/program_settings.h"
#include "tools/cli/arguments.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace cli {

/// The options as given, still text; the tuning starts as the programs' defaults.
struct TableOptions {
  std::string layout, diameter, cue;
  std::vector<std::string> balls;
  std::string power = ShortestText(settings::ShotTuning{}.FullPower);
  std::string rebound = ShortestText(settings::ShotTuning{}.ReboundRate);
  std::string anglePower = ShortestText(settings::ShotTuning{}.AnglePower);
};

/// A parsed table with its layout.
struct NumberTable {
  core::TableLayout layout;
  core::BallTable table;  ///< the cue ball OnTable; object balls numbered in the order given
};

/// The tuning of the prediction.
struct Tuning {
  float power = 0;          ///< travel of the shot, pixels; never negative
  double reboundRate = 0;   ///< ReboundRate
  double anglePower = 0;    ///< AnglePower
};

/// Adds --layout, --diameter, --cue and --ball to `cmd`; returns them, for exclusions.
std::vector<CLI::Option*> AddTableOptions(CLI::App& cmd, TableOptions& o);
/// Adds --power, --rebound and --angle-power to `cmd`; returns them.
std::vector<CLI::Option*> AddTuningOptions(CLI::App& cmd, TableOptions& o);

/// The table of --layout, --diameter, --cue and --ball; `command` names the command in errors.
/// --layout and --cue are required; at most 21 balls; every centre lies in the picture.
NumberTable ParseTable(const TableOptions& o, const std::string& command);

/// The tuning of --power, --rebound and --angle-power.
Tuning ParseTuning(const TableOptions& o);

}  // namespace cli
