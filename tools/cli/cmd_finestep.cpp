// vantelo-cli finestep: the fine-tuning step of the Z and X keys for one cursor position, as JSON.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "core/fine_step.h"
#include "core/rounding.h"
#include "core/table_model.h"
#include "tools/cli/arguments.h"
#include "tools/cli/command.h"

namespace cli {
namespace {

// The values stay text so that an empty string can stand for an option that was not given, and so
// that parsing errors can name the option.
struct FineStepArgs {
  std::string layout, cue, cursor, radius;
  bool clockwise = false, counterClockwise = false;
};

void RunFineStep(const FineStepArgs& args) {
  if (args.layout.empty()) throw UsageError("finestep: --layout is required");
  if (args.cue.empty()) throw UsageError("finestep: --cue is required");
  if (args.cursor.empty()) throw UsageError("finestep: --cursor is required");
  if (args.radius.empty()) throw UsageError("finestep: --radius is required");
  // Equal flags mean both or neither. The parser already excludes both together, so in practice
  // this catches a command line without a direction.
  if (args.clockwise == args.counterClockwise) {
    throw UsageError("finestep: give exactly one of --clockwise and --counter-clockwise");
  }
  const core::TableLayout layout = ParseLayout(args.layout, 0);
  // The cue ball's centre is a single-precision position, rounded half to even as the key timer
  // rounds it; the cursor is whole pixels.
  const auto cueFields = SplitFields(args.cue, 2, "--cue", "X,Y");
  const float cueX = ParseSingle(cueFields[0], "--cue X");
  const float cueY = ParseSingle(cueFields[1], "--cue Y");
  // Keeps the cue ball inside the picture, so its rounded centre fits the 16-bit pixel type used
  // below.
  RequireInPicture(layout, cueX, cueY, "--cue");
  const auto cursorFields = SplitFields(args.cursor, 2, "--cursor", "X,Y");
  // The limits are those of int16_t, so the cast loses nothing. Unlike the cue ball, the cursor
  // may lie outside the picture, even at negative positions.
  const auto px = static_cast<int16_t>(ParseWhole(cursorFields[0], "--cursor X", -32768, 32767));
  const auto py = static_cast<int16_t>(ParseWhole(cursorFields[1], "--cursor Y", -32768, 32767));
  const auto r = static_cast<int16_t>(ParseWhole(args.radius, "--radius", 0, 32767));
  // Rounding half to even takes a cue X of 200.5 to 200 and one of 201.5 to 202.
  const core::IntPoint q = core::FindFineStep(layout, px, py, core::RoundPixel16(cueX),
                                              core::RoundPixel16(cueY), r, args.clockwise);
  std::printf("{\"x\": %d, \"y\": %d}\n", static_cast<int>(q.x), static_cast<int>(q.y));
}

const CommandRegistration kRegistration("finestep", [](CLI::App& app, int&) {
  auto args = std::make_shared<FineStepArgs>();
  CLI::App* cmd = app.add_subcommand("finestep", "Find the fine-tuning step from a cursor position");
  cmd->add_option("--layout", args->layout, "800 or 1024");
  cmd->add_option("--cue", args->cue, "cue ball centre X,Y");
  cmd->add_option("--cursor", args->cursor, "cursor X,Y in window pixels");
  cmd->add_option("--radius", args->radius, "search radius R, pixels (50 for a tap, 2 held)");
  CLI::Option* cw = cmd->add_flag("--clockwise", args->clockwise, "turn clockwise (the Z key)");
  CLI::Option* ccw =
      cmd->add_flag("--counter-clockwise", args->counterClockwise, "turn counter-clockwise (X)");
  // Refuses both flags during parsing; RunFineStep still has to check that one was given.
  cw->excludes(ccw);
  cmd->callback([args] { RunFineStep(*args); });
});

}  // namespace
}  // namespace cli
