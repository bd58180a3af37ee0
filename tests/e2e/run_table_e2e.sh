#!/usr/bin/env bash
# Learning the empty table end to end, under Wine, on the stand-in game drawing a table of another
# colour: by hand (Vantelo.exe with SaveCaptures=1 saves its captures, vantelo-cli calibrate learns
# the table from them, Vantelo then recognises the balls on it; OUT_DIR/calibrate) and by itself
# (Vantelo.exe with no table file beside it, triggered over play until it writes and uses
# table800.png; OUT_DIR/learning); then the balls as other games draw them on a felt with grain,
# Vantelo aiming on each look with that felt beside it and learning the felt under soft shadowed
# balls with none (OUT_DIR/looks). Prints "N passed, N failed" for each; files stay in OUT_DIR.
# Usage: run_table_e2e.sh [VANTELO_EXE GAME_EXE VANTELO_CLI OUT_DIR]  (default: the builds)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(realpath "${1:-$root/build/win64/main/app/Vantelo.exe}")
game=$(realpath "${2:-$root/build/win64/tools/standin-game/standin-game.exe}")
cli=$(realpath "${3:-$root/build/native/tools/cli/vantelo-cli}")
out=$(realpath -m "${4:-$root/build/e2e-table}")
rm -rf "$out"
mkdir -p "$out/calibrate" "$out/learning" "$out/looks"
# shellcheck source=scripts/wine_env.sh
source "$root/scripts/wine_env.sh"
wine_prepare_prefix
status=0
for scenario in calibrate learning looks; do
  wine_session python3 "$here/${scenario}_scenarios.py" --exe "$exe" --game "$game" --cli "$cli" \
    --out "$out/$scenario" || status=1
done
exit $status
