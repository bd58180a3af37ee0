#!/usr/bin/env bash
# Vantelo (with the stand-in game) and Dovrel on two machines, and a third that forges: each a
# network namespace of its own made here, joined by a virtual network in a fourth namespace (a
# bridge and a veth pair to each machine) with addresses of its own, 10.77.0.1 to .3. Each
# machine that runs Wine has a prefix and a server of its own, since a Wine server's sockets live
# in the namespace it was started in; one display serves all. Every datagram stays inside these
# namespaces, and they are removed at the end whatever happens. Needs root (ip netns). Prints
# "N passed, N failed"; logs and pictures stay in OUT_DIR.
# Usage: run_two_machines_e2e.sh [OUT_DIR]  (the win64 build, and the native vantelo-cli)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(realpath -m "${1:-$root/build/e2e-two-machines}")
vantelo=$root/build/win64/main/app/Vantelo.exe
dovrel=$root/build/win64/shadow/app/Dovrel.exe
game=$root/build/win64/tools/standin-game/standin-game.exe
cli=$root/build/native/tools/cli/vantelo-cli
# Making network namespaces needs root: a user who may use sudo runs the rest as root, and gets
# the files it writes back at the end.
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then exec sudo -n -E bash "$0" "$@"; fi
  echo "run_two_machines_e2e.sh: making network namespaces needs root (or sudo)"
  echo "0 passed, 1 failed"
  exit 1
fi
rm -rf "$out"
mkdir -p "$out"
# shellcheck source=scripts/wine_env.sh
source "$root/scripts/wine_env.sh"
wine_prepare_prefix

tag="vt2m$$"
lan="$tag-lan"
declare -A ns=([vantelo]="$tag-v" [dovrel]="$tag-d" [forger]="$tag-f")
declare -A addr=([vantelo]=10.77.0.1 [dovrel]=10.77.0.2 [forger]=10.77.0.3)
declare -A prefix=([vantelo]="$root/build/wineprefix-vantelo-machine" [dovrel]="$root/build/wineprefix-dovrel-machine")

cleanup() {
  # The Wine servers end their programs; a namespace's name goes, and with its last process the
  # namespace itself.
  for m in vantelo dovrel; do
    if [ -d "${prefix[$m]}" ]; then WINEPREFIX="${prefix[$m]}" wineserver -k 2>/dev/null || true; fi
  done
  for n in "${ns[@]}" "$lan"; do ip netns del "$n" 2>/dev/null || true; done
  if [ -n "${SUDO_UID:-}" ]; then chown -R "$SUDO_UID:$SUDO_GID" "$out" "${prefix[@]}" 2>/dev/null || true; fi
}
trap cleanup EXIT

ip netns add "$lan"
ip -n "$lan" link set lo up
ip -n "$lan" link add br0 type bridge
ip -n "$lan" link set br0 up
for m in vantelo dovrel forger; do
  ip netns add "${ns[$m]}"
  ip -n "${ns[$m]}" link set lo up
  # The machine's end is eth0; the LAN's end, on the bridge, is named after it (v0, d0, f0).
  ip -n "$lan" link add "${m:0:1}0" type veth peer name eth0 netns "${ns[$m]}"
  ip -n "$lan" link set "${m:0:1}0" master br0 up
  ip -n "${ns[$m]}" addr add "${addr[$m]}/24" dev eth0
  ip -n "${ns[$m]}" link set eth0 up
done

# A prefix per machine, copied from the prepared one; a server per machine, in its namespace.
for m in vantelo dovrel; do
  rm -rf "${prefix[$m]}"
  # Owned by whoever runs Wine here: Wine refuses a prefix that another user owns.
  cp -a --no-preserve=ownership "$WINEPREFIX" "${prefix[$m]}"
done
export TWO_MACHINES_SERVERS="${ns[vantelo]}=${prefix[vantelo]} ${ns[dovrel]}=${prefix[dovrel]}"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" setarch "$(uname -m)" -R bash -c '
  for pair in $TWO_MACHINES_SERVERS; do
    ip netns exec "${pair%%=*}" env WINEPREFIX="${pair#*=}" bash "$0" 60 || exit 1
    ip netns exec "${pair%%=*}" env WINEPREFIX="${pair#*=}" wine cmd /c exit </dev/null >/dev/null 2>&1
  done
  "$@"
  rc=$?
  for pair in $TWO_MACHINES_SERVERS; do WINEPREFIX="${pair#*=}" wineserver -k 2>/dev/null; done
  exit $rc' "$root/scripts/wine_own_server.sh" \
  python3 "$here/two_machines_scenarios.py" --vantelo "$vantelo" --dovrel "$dovrel" --game "$game" --cli "$cli" \
  --out "$out" --ns-vantelo "${ns[vantelo]}" --ns-dovrel "${ns[dovrel]}" --ns-forger "${ns[forger]}" \
  --ns-lan "$lan" --prefix-vantelo "${prefix[vantelo]}" --prefix-dovrel "${prefix[dovrel]}" \
  --addr-vantelo "${addr[vantelo]}" --addr-dovrel "${addr[dovrel]}" 2>&1 | tee "$out/two-machines.log" ||
  status=1
exit $status
