// vantelo-cli render-scene: draws balls on the built-in table, as the game would show them.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <vector>

#include "artwork/ball_look.h"
#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "tools/cli/arguments.h"
#include "tools/cli/command.h"
#include "tools/cli/picture_args.h"
#include "tools/cli/shaded_ball.h"

namespace cli {
namespace {

// Holds the options as typed. Points, balls and the look stay text until RunRenderScene parses
// them, so that its messages can quote what the user wrote.
struct RenderSceneOptions {
  int32_t layout = 0;
  std::string cue;
  std::vector<std::string> balls;
  std::string look = "crisp";
  int32_t grain = 0;
  std::string out;
};

// The checks here throw before WritePicture is reached, so a rejected command line leaves the
// output file untouched.
void RunRenderScene(const RenderSceneOptions& o) {
  const core::TableLayout layout = LayoutOption(o.layout, 0);
  RequirePictureName(o.out);
  const PixelPoint cue = ParsePoint(o.cue, "--cue");
  RequireOnTable(layout, cue.x, cue.y, "--cue");
  // placed starts with the cue ball and gathers all balls for the overlap test, while balls holds
  // the object balls alone. balls[i] therefore belongs to o.balls[i] and to placed[i + 1].
  std::vector<artwork::SceneBall> placed{{cue.x, cue.y, artwork::BallStyle::Cue}};
  std::vector<BallArgument> balls;
  for (const std::string& text : o.balls) {
    const BallArgument ball = ParseBall(text);
    RequireOnTable(layout, ball.x, ball.y, "--ball");
    // Comparing with the balls placed so far is enough to cover all pairs: the first object ball
    // meets the cue ball, the second meets the cue ball and the first.
    for (const artwork::SceneBall& other : placed) {
      if (artwork::BallsOverlap(layout, other, ball.Placed())) {
        throw UsageError("--ball " + text + " overlaps the ball at " + std::to_string(other.x) + "," +
                         std::to_string(other.y) + "; balls on a table cannot overlap");
      }
    }
    placed.push_back(ball.Placed());
    balls.push_back(ball);
  }
  // The grain goes on before the balls, so it changes the felt and not the balls drawn over it.
  // table stays free of balls and is passed along with the picture for the drawing calls below.
  const core::Image table = artwork::WithGrain(artwork::DrawTable(layout), o.grain);
  core::Image picture = table;
  // A name that BallLookFromName knows is drawn and written in this branch. Whatever gets past it
  // must be "crisp", or the check after it throws.
  if (const std::optional<artwork::BallLook> look = artwork::BallLookFromName(o.look)) {
    for (const BallArgument& ball : balls) {
      // A ball given by a colour number has no style, and DrawLookBalls works from the styles in
      // placed.
      if (!ball.style) throw UsageError("--look " + o.look + " draws the game's balls only: give each --ball a colour's name");
    }
    artwork::DrawLookBalls(picture, layout, placed, *look);
    WritePicture(o.out, picture);
    return;
  }
  if (o.look != "crisp") throw UsageError("--look " + o.look + ": crisp, soft, shadow or large");
  // As artwork::RenderScene draws a scene, with the balls of a colour number shaded to show it.
  artwork::DrawBall(picture, table, layout, cue.x, cue.y, artwork::BallStyle::Cue);
  for (size_t i = 0; i < balls.size(); ++i) {
    const BallArgument& ball = balls[i];
    if (ball.style) {
      artwork::DrawBall(picture, table, layout, ball.x, ball.y, *ball.style);
      continue;
    }
    const ShadedBall drawn = DrawBallSeenAs(picture, table, layout, ball.x, ball.y, ball.colour);
    // A colour that no shaded ball reproduces gives a note on stderr and not an error: the nearest
    // one is already in the picture, which is still written.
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
  // allow_extra_args(false) limits one --ball to one value, so two balls need the option twice:
  // --ball 300,210,red --ball 600,120,yellow.
  cmd->add_option("--ball", o->balls, std::string("an object ball X,Y,COLOUR; repeatable. COLOUR: ") + kBallColourForms)
      ->allow_extra_args(false);
  cmd->add_option("--look", o->look,
                  "how the balls are drawn: crisp (the game's own, by default), soft (an edge blended with the cloth), "
                  "shadow (a soft shadow down and right) or large (a pixel larger in radius), as other games draw them");
  cmd->add_option("--grain", o->grain, "felt with grain: each channel of each pixel moved by up to N levels (0 ... 64)")
      ->check(CLI::Range(0, 64));
  cmd->add_option("--out", o->out, "output file, .bmp or .png")->required();
  cmd->callback([o] { RunRenderScene(*o); });
});

}  // namespace
}  // namespace cli
