#!/usr/bin/env bash
# Vantelo learns the player's table by itself: Vantelo.exe under Wine, with no table file beside
# it, is triggered over the stand-in game drawing a table of another colour until it has written
# table800.png and recognises every ball. Prints "N passed, N failed"; files stay in OUT_DIR.
# Usage: run_learning_e2e.sh [VANTELO_EXE GAME_EXE VANTELO_CLI OUT_DIR]  (default: the builds)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(realpath "${1:-$root/build/win64/main/app/Vantelo.exe}")
game=$(realpath "${2:-$root/build/win64/tools/standin-game/standin-game.exe}")
cli=$(realpath "${3:-$root/build/native/tools/cli/vantelo-cli}")
out=$(realpath -m "${4:-$root/build/e2e-learning}")
rm -rf "$out"
mkdir -p "$out"
# shellcheck source=scripts/wine_env.sh
source "$root/scripts/wine_env.sh"
wine_prepare_prefix
wine_session python3 "$here/learning_scenarios.py" --exe "$exe" --game "$game" --cli "$cli" --out "$out"
