#!/usr/bin/env bash
# Sourced by the Dovrel scenarios: a reusable Wine prefix under the build folder, set up as the
# programs need it without a window manager.
export WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
wine_prefix_ready() {
  local prefix=$1
  export WINEPREFIX=$prefix
  if [[ ! -f $prefix/.vantelo-ready ]]; then
    mkdir -p "$prefix"
    wineboot --init >/dev/null 2>&1
    # Without a window manager: frames drawn by Wine, focus only where it is given.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.vantelo-ready"
  fi
}
