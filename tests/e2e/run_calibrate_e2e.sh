#!/usr/bin/env bash
# Learning the empty table end to end: Vantelo.exe with SaveCaptures=1 under Wine captures the
# stand-in game drawing a table of another colour, vantelo-cli calibrate learns it, and Vantelo
# then recognises the balls on it. Prints "N passed, N failed"; files stay in OUT_DIR.
# Usage: run_calibrate_e2e.sh [VANTELO_EXE GAME_EXE VANTELO_CLI OUT_DIR]  (default: the builds)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(realpath "${1:-$root/build/win64/main/app/Vantelo.exe}")
game=$(realpath "${2:-$root/build/win64/tools/standin-game/standin-game.exe}")
cli=$(realpath "${3:-$root/build/native/tools/cli/vantelo-cli}")
out=$(realpath -m "${4:-$root/build/e2e-calibrate}")
rm -rf "$out"
mkdir -p "$out"
# shellcheck source=scripts/wine_env.sh
source "$root/scripts/wine_env.sh"
wine_prepare_prefix
wine_session python3 "$here/calibrate_scenarios.py" --exe "$exe" --game "$game" --cli "$cli" --out "$out"
