#!/usr/bin/env bash
# Dovrel's end-to-end scenarios: Dovrel.exe under Wine in a virtual display, driven over UDP on
# 127.0.0.1 and by synthetic input. Prints "N passed, N failed"; screenshots stay in OUT_DIR.
# Usage: run_dovrel_e2e.sh [DOVREL_EXE VANTELO_CLI OUT_DIR VANTELO_CLI_EXE]
# (default: the win64 and native builds)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(realpath "${1:-$root/build/win64/shadow/app/Dovrel.exe}")
cli=$(realpath "${2:-$root/build/native/tools/cli/vantelo-cli}")
out=$(realpath -m "${3:-$root/build/e2e-dovrel}")
wincli=$(realpath "${4:-$root/build/win64/tools/cli/vantelo-cli.exe}")
rm -rf "$out"
mkdir -p "$out"
# shellcheck source=scripts/wine_env.sh
source "$root/scripts/wine_env.sh"
wine_prepare_prefix
status=0
wine_session python3 "$here/dovrel_scenarios.py" --exe "$exe" --cli "$cli" --out "$out" || status=1
# Folders named in characters outside the ANSI code page, and machine names in RemoteIP.
wine_session python3 "$here/startup_scenarios.py" --dovrel "$exe" --cli "$cli" --win-cli "$wincli" --out "$out" ||
  status=1
exit $status
