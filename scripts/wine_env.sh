# Sourced by the scripts that run Windows programs: the Wine prefix inside the build folder and a
# virtual display with one lasting Wine server.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="$ROOT/build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No install prompts, and a crash exits at once (code 5) instead of opening a dialog that blocks.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

# Creates the prefix once (it is reused by later runs).
wine_prepare_prefix() {
  if [ -f "$WINEPREFIX/.vantelo-ready" ]; then return; fi
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver -w
  # Without a window manager Wine would draw no frames, focus whatever lies under the pointer
  # and block about 2 s on every window close.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.vantelo-ready"
}

# Runs "$@" on a fresh virtual display with a Wine server that lasts for the whole command.
wine_session() {
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
    wineserver -p 30
    # Start the prefix services now, detached from the command'"'"'s output pipes: started by
    # a test instead, they would hold its pipes open and CTest would wait for them forever.
    wine cmd /c exit </dev/null >/dev/null 2>&1
    "$@"
    rc=$?
    wineserver -k
    exit $rc' bash "$@"
}
