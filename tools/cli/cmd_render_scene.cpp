// vantelo-cli render-scene: draws balls on the built-in table, as the game would show them.
#include <CLI/CLI.hpp>
#include <vector>

#include "artwork/scene.h"
#include "tools/cli/arguments.h"
#include "tools/cli/command.h"
#include "tools/cli/picture_args.h"

namespace cli {
namespace {

struct RenderSceneOptions {
  int32_t layout = 0;
  std::string cue;
  std::vector<std::string> balls;
  std::string out;
};

void RunRenderScene(const RenderSceneOptions& o) {
  const core::TableLayout layout = LayoutOption(o.layout, 0);
  RequirePictureName(o.out);
  std::vector<artwork::SceneBall> scene;
  const PixelPoint cue = ParsePoint(o.cue, "--cue");
  RequireOnTable(layout, cue.x, cue.y, "--cue");
  scene.push_back({cue.x, cue.y, artwork::BallStyle::Cue});
  for (const std::string& text : o.balls) {
    const artwork::SceneBall ball = ParseBall(text);
    RequireOnTable(layout, ball.x, ball.y, "--ball");
    for (const artwork::SceneBall& other : scene) {
      if (artwork::BallsOverlap(layout, other, ball)) {
        throw UsageError("--ball " + text + " overlaps the ball at " + std::to_string(other.x) + "," +
                         std::to_string(other.y) + "; balls on a table cannot overlap");
      }
    }
    scene.push_back(ball);
  }
  WritePicture(o.out, artwork::RenderScene(layout, scene));
}

const CommandRegistration kRenderScene("render-scene", [](CLI::App& app, int&) {
  auto o = std::make_shared<RenderSceneOptions>();
  CLI::App* cmd = app.add_subcommand("render-scene", "Draw the cue ball and object balls on the built-in table");
  cmd->add_option("--layout", o->layout, "800 or 1024")->required();
  cmd->add_option("--cue", o->cue, "centre of the cue ball, X,Y")->required();
  cmd->add_option("--ball", o->balls, std::string("an object ball X,Y,COLOUR; repeatable. COLOUR: ") + kColourForms)
      ->allow_extra_args(false);
  cmd->add_option("--out", o->out, "output file, .bmp or .png")->required();
  cmd->callback([o] { RunRenderScene(*o); });
});

}  // namespace
}  // namespace cli
