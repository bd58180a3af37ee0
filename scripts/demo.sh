#!/usr/bin/env bash
# The main job on built-in defaults: predicts a shot on the built-in example table, then draws a
# built-in scene on our table artwork, recognises its balls and draws the aim on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh native
cmake --preset native >/dev/null
cmake --build --preset native --target vantelo-cli
cli=build/native/tools/cli/vantelo-cli
$cli predict --example

# A frame in play on the 800 layout: colours on their spots, reds around the pink and the black,
# the cue ball lined up to pot the red below the top-right pocket.
mkdir -p out
$cli render-scene --layout 800 --cue 300,100 \
  --ball 179,154,green --ball 179,218,brown --ball 179,282,yellow --ball 400,218,blue \
  --ball 588,218,pink --ball 708,218,black --ball 625,190,red --ball 625,246,red --ball 652,200,red \
  --ball 662,240,red --ball 668,280,red --ball 700,140,red --ball 470,330,red --ball 735,330,red \
  --out out/demo-scene.png
$cli scan out/demo-scene.png
$cli annotate out/demo-scene.png --aim 689,159 --pocket top-right --out out/demo-annotated.png
echo "Scene: out/demo-scene.png; recognised balls and predicted shot: out/demo-annotated.png"
