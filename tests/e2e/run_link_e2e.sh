#!/usr/bin/env bash
# Vantelo's link settings window and socket under Wine on a virtual display, on the real adapters:
# captions, sizes and tab order, the masked key box, Save writing Vantelo.ini, the messages over
# 127.0.0.1 without and with a link key, and a reload after close. Prints "N passed, N failed";
# the log and the screenshot stay in OUT_DIR.
# Usage: run_link_e2e.sh [PROGRAM OUT_DIR]  (default: the win64 build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(realpath "${1:-$root/build/win64/tests/e2e/link_window/e2e-link-window.exe}")
out=$(realpath -m "${2:-$root/build/e2e-link}")
rm -rf "$out"
mkdir -p "$out"
# The program reads and writes Vantelo.ini next to itself.
cp "$exe" "$out/"
printf '[DOVREL]\r\nRemoteIP=127.0.0.1\r\nRemotePort=41901\r\nLocalPort=41900\r\n' >"$out/Vantelo.ini"
# shellcheck source=scripts/wine_env.sh
source "$root/scripts/wine_env.sh"
wine_prepare_prefix
status=0
(cd "$out" && wine_session bash -c 'timeout 120 wine ./e2e-link-window.exe --remote-port 41901 \
  --local-port 41900 --save-port 41902 --shot link-window.bmp 2>&1 | tr -d "\r" >link-window.log;
  exit ${PIPESTATUS[0]}') || status=1
sed 's/^/    /' "$out/link-window.log"
# The file on disk, read from outside the program.
if ! tr -d '\r' <"$out/Vantelo.ini" | grep -qx 'RemotePort=41902'; then
  echo "    Vantelo.ini holds no RemotePort=41902"
  status=1
fi
if [ -f "$out/link-window.bmp" ]; then
  convert "$out/link-window.bmp" -crop 560x140+160+160 "$out/link-window.png" 2>/dev/null || true
fi
if [ $status -eq 0 ]; then
  echo "PASS link-settings-window"
  echo "1 passed, 0 failed"
else
  echo "FAIL link-settings-window (see $out/link-window.log)"
  echo "0 passed, 1 failed"
fi
exit $status
