#!/usr/bin/env bash
# The main job on built-in defaults: the stand-in game shows a frame of play and Vantelo.exe, beside
# it under Wine on a virtual display, captures it on F1, draws the aim on it as the mouse moves and
# locks the aim with a pocket key; vantelo-cli draws the same aim on the frame with a legend. Says
# in a few lines what it did.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p out
scripts/deps.sh native
cmake --preset native >out/demo-build.log
cmake --build --preset native --target vantelo-cli >>out/demo-build.log
cli=build/native/tools/cli/vantelo-cli

# A frame in play on the 800 layout: colours on their spots, reds around the pink and the black,
# the cue ball lined up to pot the red below the top-right pocket.
$cli render-scene --layout 800 --cue 300,100 \
  --ball 179,154,green --ball 179,218,brown --ball 179,282,yellow --ball 400,218,blue \
  --ball 588,218,pink --ball 708,218,black --ball 625,190,red --ball 625,246,red --ball 652,200,red \
  --ball 662,240,red --ball 668,280,red --ball 700,140,red --ball 470,330,red --ball 735,330,red \
  --out out/demo-scene.png
$cli scan out/demo-scene.png >out/demo-scan.json
$cli annotate out/demo-scene.png --aim 689,159 --pocket top-right --legend --out out/demo-annotated.png \
  >out/demo-annotate.json

# The same frame in the stand-in game, with Vantelo.exe beside it under Wine.
scripts/deps.sh all
# shellcheck source=scripts/wine_env.sh
source scripts/wine_env.sh
if [ ! -f build/win64/CMakeCache.txt ]; then cmake --preset win64 >>out/demo-build.log; fi
cmake --build --preset win64 --target Vantelo standin-game >>out/demo-build.log
wine_prepare_prefix
{
  echo "300,100,white"
  for b in 179,154,green 179,218,brown 179,282,yellow 400,218,blue 588,218,pink 708,218,black 625,190,red \
    625,246,red 652,200,red 662,240,red 668,280,red 700,140,red 470,330,red 735,330,red; do echo "$b"; done
} >out/demo-scene.txt
wine_session python3 scripts/demo_live.py build/win64/main/app/Vantelo.exe \
  build/win64/tools/standin-game/standin-game.exe out/demo-scene.txt build/demo out/demo-aim.png \
  out/demo-pocket.png >out/demo-live.log
held=$(sed -n 's/^cursor held at (\(.*\))$/\1/p' out/demo-live.log)

balls=$(sed -n 's/.*"highest_index": \(-\{0,1\}[0-9]*\).*/\1/p' out/demo-scan.json)
score=$(sed -n 's/.*"pocket_score":\([0-9]*\).*/\1/p' out/demo-annotate.json)
cat <<TEXT
Ran the stand-in game with this frame and Vantelo.exe under Wine: F1 over the table captured it,
the mouse moved to (689, 159) and Vantelo drew its aim on the game window: out/demo-aim.png.
Holding E (top-right pocket) locked the cursor at (${held:-?}): out/demo-pocket.png.
Drew a frame of play on the 800 x 436 table (out/demo-scene.png), recognised the cue ball and
$((balls + 1)) object balls in it by comparing it with the empty table, and predicted the shot for the
cursor at (689, 159) with the top-right pocket chosen: out/demo-annotated.png.
In the picture: the white line is the cue ball's path, each struck ball's path is drawn in its
own colour, the white ring marks the first ball struck, yellow rings other balls struck, rings in
a ball's own colour balls not struck, and the blue dot the chosen pocket (pocket score
${score:-none}; 18 or less pots the ball). The JSON behind it: out/demo-scan.json, out/demo-annotate.json.
TEXT
