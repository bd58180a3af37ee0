#!/usr/bin/env bash
# Balls drawn as other games draw them, end to end, under Wine: Vantelo.exe over the stand-in game
# showing each look of ball on a felt with grain, with the matching empty table beside it, then
# with none, learning the felt under soft shadowed balls (OUT_DIR). Prints "N passed, N failed";
# files stay in OUT_DIR.
# Usage: run_looks_e2e.sh [VANTELO_EXE GAME_EXE VANTELO_CLI OUT_DIR]  (default: the builds)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(realpath "${1:-$root/build/win64/main/app/Vantelo.exe}")
game=$(realpath "${2:-$root/build/win64/tools/standin-game/standin-game.exe}")
cli=$(realpath "${3:-$root/build/native/tools/cli/vantelo-cli}")
out=$(realpath -m "${4:-$root/build/e2e-looks}")
rm -rf "$out"
mkdir -p "$out"
# shellcheck source=scripts/wine_env.sh
source "$root/scripts/wine_env.sh"
wine_prepare_prefix
wine_session python3 "$here/looks_scenarios.py" --exe "$exe" --game "$game" --cli "$cli" --out "$out"
