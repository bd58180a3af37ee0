#!/usr/bin/env bash
# Dovrel's end-to-end scenarios: Dovrel.exe under Wine in a virtual display, driven over UDP on
# 127.0.0.1 and by synthetic input. Usage: run_dovrel_e2e.sh DOVREL_EXE VANTELO_CLI OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "$1") cli=$(realpath "$2") out=$(realpath -m "$3")
mkdir -p "$out"
source "$here/wine_env.sh"
wine_prefix_ready "$out/wineprefix"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
  wineserver -p 30
  status=0
  python3 "$1/dovrel_scenarios.py" --exe "$2" --cli "$3" --out "$4" || status=$?
  wineserver -k || true
  exit $status' _ "$here" "$exe" "$cli" "$out"
