#!/usr/bin/env bash
# The main job on built-in defaults: draws a frame of play on our table artwork, recognises its
# balls as Vantelo does and draws the aim on it, then says in a few lines what it did.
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

balls=$(sed -n 's/.*"highest_index": \(-\{0,1\}[0-9]*\).*/\1/p' out/demo-scan.json)
score=$(sed -n 's/.*"pocket_score":\([0-9]*\).*/\1/p' out/demo-annotate.json)
cat <<TEXT
Drew a frame of play on the 800 x 436 table (out/demo-scene.png), recognised the cue ball and
$((balls + 1)) object balls in it by comparing it with the empty table, and predicted the shot for the
cursor at (689, 159) with the top-right pocket chosen: out/demo-annotated.png.
In the picture: the white line is the cue ball's path, each struck ball's path is drawn in its
own colour, the white ring marks the first ball struck, yellow rings other balls struck, rings in
a ball's own colour balls not struck, and the blue dot the chosen pocket (pocket score
${score:-none}; 18 or less pots the ball). The JSON behind it: out/demo-scan.json, out/demo-annotate.json.
TEXT
