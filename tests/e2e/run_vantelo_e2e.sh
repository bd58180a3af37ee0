#!/usr/bin/env bash
# Vantelo's end-to-end scenarios: Vantelo.exe under Wine in a virtual display, its tray icon, its
# single instance, a capture cycle against the stand-in game, and its exit; then the balloon in
# which start-up tells the player of a bad address and a refused table picture. Prints
# "N passed, N failed" for each; screenshots stay in OUT_DIR.
# Usage: run_vantelo_e2e.sh [VANTELO_EXE PROBE_EXE OUT_DIR [GAME_EXE [VANTELO_CLI [DOVREL_EXE]]]]
# (default: the win64 build, and the native vantelo-cli for the expected drawing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(realpath "${1:-$root/build/win64/main/app/Vantelo.exe}")
probe=$(realpath "${2:-$root/build/win64/tests/e2e/probe/e2e-probe.exe}")
out=$(realpath -m "${3:-$root/build/e2e-vantelo}")
game=$(realpath "${4:-$root/build/win64/tools/standin-game/standin-game.exe}")
cli=$(realpath "${5:-$root/build/native/tools/cli/vantelo-cli}")
dovrel=$(realpath "${6:-$root/build/win64/shadow/app/Dovrel.exe}")
rm -rf "$out"
mkdir -p "$out"
# shellcheck source=scripts/wine_env.sh
source "$root/scripts/wine_env.sh"
wine_prepare_prefix
status=0
wine_session python3 "$here/vantelo_scenarios.py" --exe "$exe" --probe "$probe" --out "$out" \
  --game "$game" --scene "$here/scenes/scene22_800.txt" --scene1024 "$here/scenes/scene22_1024.txt" --cli "$cli" \
  --breakoff "$here/scenes/breakoff_800.txt" --snookered "$here/scenes/snookered_800.txt" \
  --dovrel "$dovrel" || status=1
# What start-up tells the player, on a display of its own: a fresh notification area.
wine_session python3 "$here/notice_scenarios.py" --exe "$exe" --out "$out" || status=1
exit $status
