#!/usr/bin/env bash
# Captures with nothing of Vantelo's in them: Vantelo.exe under Wine holds its triggers over the
# stand-in game, which paints only when asked and slowly, with the link settings window over the
# table, and while the game hangs for a while. Prints "N passed, N failed"; files stay in OUT_DIR.
# Usage: run_clean_capture_e2e.sh [VANTELO_EXE [OUT_DIR]]  (default: the builds; another
# Vantelo.exe, an older one say, runs the same checks against it)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(realpath "${1:-$root/build/win64/main/app/Vantelo.exe}")
out=$(realpath -m "${2:-$root/build/e2e-clean-capture}")
game=$(realpath "$root/build/win64/tools/standin-game/standin-game.exe")
probe=$(realpath "$root/build/win64/tests/e2e/probe/e2e-probe.exe")
cli=$(realpath "$root/build/native/tools/cli/vantelo-cli")
rm -rf "$out"
mkdir -p "$out"
# shellcheck source=scripts/wine_env.sh
source "$root/scripts/wine_env.sh"
wine_prepare_prefix
wine_session python3 "$here/clean_capture_scenarios.py" --exe "$exe" --game "$game" --probe "$probe" --cli "$cli" \
  --scene "$here/scenes/scene22_800.txt" --out "$out"
