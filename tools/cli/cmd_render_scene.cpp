// vantelo-cli render-scene: draws balls on the built-in table, as the game would show them.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <vector>

#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "tools/cli/arguments.h"
#include "tools/cli/command.h"
#include "tools/cli/picture_args.h"
#include "tools/cli/shaded_ball.h"

namespace cli {
namespace {

struct RenderSceneOptions {
  int32_t layout = 0;
  std::string cue;
  std::vector<std::string> balls;
  std::string out;
};

// Arguments are checked before anything is drawn and the file is written last, so a usage error in
// them leaves no picture behind.
void RunRenderScene(const RenderSceneOptions& o) {
  const core::TableLayout layout = LayoutOption(o.layout, 0);
  RequirePictureName(o.out);
  const PixelPoint cue = ParsePoint(o.cue, "--cue");
  RequireOnTable(layout, cue.x, cue.y, "--cue");
  // Starts with the cue ball, so that object balls are tested against it too. Each new ball is
  // compared with those before it: the second --ball against the cue ball and the first --ball.
  std::vector<artwork::SceneBall> placed{{cue.x, cue.y, artwork::BallStyle::Cue}};
  std::vector<BallArgument> balls;
  for (const std::string& text : o.balls) {
    const BallArgument ball = ParseBall(text);
    RequireOnTable(layout, ball.x, ball.y, "--ball");
    for (const artwork::SceneBall& other : placed) {
      if (artwork::BallsOverlap(layout, other, ball.Placed())) {
        throw UsageError("--ball " + text + " overlaps the ball at " + std::to_string(other.x) + "," +
                         std::to_string(other.y) + "; balls on a table cannot overlap");
      }
    }
    placed.push_back(ball.Placed());
    // Kept in the order of o.balls, since the note below uses the same index to quote the
    // argument; the colour number needed for shading is also read from here.
    balls.push_back(ball);
  }
  // As artwork::RenderScene draws a scene, with the balls of a colour number shaded to show it.
  const core::Image table = artwork::DrawTable(layout);
  // A copy to draw on; table stays the empty table that the draw calls also receive.
  core::Image picture = table;
  artwork::DrawBall(picture, table, layout, cue.x, cue.y, artwork::BallStyle::Cue);
  for (size_t i = 0; i < balls.size(); ++i) {
    const BallArgument& ball = balls[i];
    if (ball.style) {
      artwork::DrawBall(picture, table, layout, ball.x, ball.y, *ball.style);
      continue;
    }
    const ShadedBall drawn = DrawBallSeenAs(picture, table, layout, ball.x, ball.y, ball.colour);
    // The nearest shade is still drawn and the picture still written; the mismatch gives a note on
    // stderr and leaves the exit code alone.
    if (drawn.shows != ball.colour) {
      std::fprintf(stderr,
                   "vantelo-cli: note: --ball %s: found no shaded ball that scan sees as 0x%06X; drawn as the "
                   "nearest, 0x%06X (%u)\n",
                   o.balls[i].c_str(), static_cast<unsigned>(ball.colour), static_cast<unsigned>(drawn.shows),
                   static_cast<unsigned>(drawn.shows));
    }
  }
  WritePicture(o.out, picture);
}

const CommandRegistration kRenderScene("render-scene", [](CLI::App& app, int&) {
  auto o = std::make_shared<RenderSceneOptions>();
  CLI::App* cmd = app.add_subcommand("render-scene", "Draw the cue ball and object balls on the built-in table");
  cmd->add_option("--layout", o->layout, "800 or 1024")->required();
  cmd->add_option("--cue", o->cue, "centre of the cue ball, X,Y")->required();
  // Without allow_extra_args(false) the vector option would take the following words as more
  // balls; with it, each --ball takes one value and is repeated for more.
  cmd->add_option("--ball", o->balls, std::string("an object ball X,Y,COLOUR; repeatable. COLOUR: ") + kBallColourForms)
      ->allow_extra_args(false);
  cmd->add_option("--out", o->out, "output file, .bmp or .png")->required();
  cmd->callback([o] { RunRenderScene(*o); });
});

}  // namespace
}  // namespace cli
