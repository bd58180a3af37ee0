#!/usr/bin/env bash
# End-to-end scenarios under Wine on a virtual display: the stand-in game and our capture and
# drawing code as real Windows processes, then Dovrel and Vantelo. Prints "N passed, N failed";
# logs and screenshots are kept in build/e2e, build/e2e-dovrel, build/e2e-link, build/e2e-vantelo,
# build/e2e-clean-capture, build/e2e-two-machines and build/e2e-table.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/wine_env.sh
source scripts/wine_env.sh
if [ ! -f build/win64/CMakeCache.txt ]; then cmake --preset win64 >/dev/null; fi
cmake --build --preset win64 --target e2e-probe standin-game e2e-link-window >/dev/null
wine_prepare_prefix
rm -rf build/e2e
mkdir -p build/e2e
status=0
wine_session bash tests/e2e/scenarios.sh || status=1

# Dovrel as a real process, driven over UDP and by synthetic input.
cmake --build --preset win64 --target Dovrel vantelo-cli >/dev/null
cmake --build --preset native --target vantelo-cli >/dev/null
bash tests/e2e/run_dovrel_e2e.sh || status=1

# Vantelo's link settings window and socket on the real adapters.
bash tests/e2e/run_link_e2e.sh || status=1

# Vantelo as a real process: its tray icon and tip, one instance, a capture, the exit item.
cmake --build --preset win64 --target Vantelo >/dev/null
bash tests/e2e/run_vantelo_e2e.sh || status=1

# Held triggers over a game that paints only when asked, our link window over it, the game hung:
# every capture holds the game's own pixels only.
bash tests/e2e/run_clean_capture_e2e.sh || status=1

# Vantelo and Dovrel on two machines (network namespaces), with and without a link key, and a
# third that forges and replays.
bash tests/e2e/run_two_machines_e2e.sh || status=1

# Learning the empty table: by hand (captures saved by Vantelo, vantelo-cli calibrate, Vantelo on
# the result), and by itself (Vantelo triggered over play writes and uses table800.png); balls as
# other games draw them on a felt with grain, aimed on and learned under.
bash tests/e2e/run_table_e2e.sh || status=1
exit $status
