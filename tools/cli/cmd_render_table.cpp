// vantelo-cli render-table: writes the built-in picture of the empty table of a layout.
#include <CLI/CLI.hpp>

#include "artwork/ball_look.h"
#include "artwork/table_artwork.h"
#include "tools/cli/command.h"
#include "tools/cli/picture_args.h"

namespace cli {
namespace {

// Shared between the parser, which fills the fields, and the callback, which runs after the
// registering lambda has returned; hence the shared_ptr below.
struct RenderTableOptions {
  int32_t layout = 0;
  bool grey = false;
  int32_t grain = 0;
  std::string out;
};

const CommandRegistration kRenderTable("render-table", [](CLI::App& app, int&) {
  auto o = std::make_shared<RenderTableOptions>();
  CLI::App* cmd = app.add_subcommand("render-table", "Write the built-in empty table of a layout (BMP or PNG)");
  cmd->add_option("--layout", o->layout, "800 or 1024")->required();
  cmd->add_flag("--grey", o->grey, "the grey table of the shadow display");
  cmd->add_option("--grain", o->grain, "felt with grain: each channel of each pixel moved by up to N levels (0 ... 64)")
      ->check(CLI::Range(0, 64));
  cmd->add_option("--out", o->out, "output file, .bmp or .png")->required();
  // Width and file name are checked before anything is drawn, so a wrong extension fails without
  // work done. The grain is applied to whichever table was chosen, grey or not.
  cmd->callback([o] {
    const core::TableLayout layout = LayoutOption(o->layout, 0);
    RequirePictureName(o->out);
    WritePicture(o->out, artwork::WithGrain(o->grey ? artwork::DrawGreyTable(layout) : artwork::DrawTable(layout), o->grain));
  });
});

}  // namespace
}  // namespace cli
