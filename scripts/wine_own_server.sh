#!/usr/bin/env bash
# Starts a Wine server of its own for $WINEPREFIX that lasts $1 seconds (30 unless given).
# A server for the same prefix that still runs (left by a run that was killed, or started in
# another network namespace) makes "wineserver -p" fail with status 2, and every Wine process
# started after would join it: its sockets would live in that server's network namespace, and a
# listener beside the new processes would hear nothing. Such a server is ended first, and this
# says so; one that will not go fails (status 1).
set -uo pipefail
persist=${1:-30}
rc=0
wineserver -p "$persist" 2>/dev/null || rc=$?
[ $rc -eq 0 ] && exit 0
if [ $rc -ne 2 ]; then
  echo "wine_session: wineserver -p failed with status $rc" >&2
  exit 1
fi
echo "wine_session: a Wine server for $WINEPREFIX was still running; ended it" >&2
wineserver -k
for _ in 1 2 3 4 5 6 7 8 9 10; do
  wineserver -p "$persist" 2>/dev/null && exit 0
  sleep 0.5
done
echo "wine_session: the Wine server for $WINEPREFIX does not end; not starting" >&2
exit 1
