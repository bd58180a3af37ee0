# Sourced by the scripts that run Windows programs: the Wine prefix inside the build folder, a
# virtual display with one lasting Wine server, and the end-to-end harness on Python's path.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# tests/e2e/harness.py: the scenarios beside it import it directly; the checks in package/ and the
# demo in scripts/ find it here, the one place that says where it lies.
export PYTHONPATH="$ROOT/tests/e2e${PYTHONPATH:+:$PYTHONPATH}"
export WINEPREFIX="$ROOT/build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No install prompts, and a crash exits at once (code 5) instead of opening a dialog that blocks.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

# Creates the prefix once (it is reused by later runs).
wine_prepare_prefix() {
  if [ -f "$WINEPREFIX/.vantelo-ready" ]; then
    wine_link_cjk_font
    return
  fi
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver -w
  # Without a window manager Wine would draw no frames, focus whatever lies under the pointer
  # and block about 2 s on every window close.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.vantelo-ready"
  wine_link_cjk_font
}

# Wine's own fonts have no Chinese glyphs: the dialog fonts fall back to a CJK font of the system
# (fonts-wqy-microhei), so the Chinese captions show in screenshots instead of empty boxes.
wine_link_cjk_font() {
  if [ -f "$WINEPREFIX/.vantelo-cjk" ]; then return; fi
  local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  for font in Tahoma "Microsoft Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2"; do
    wine reg add "$key" /v "$font" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
  done
  wineserver -w
  touch "$WINEPREFIX/.vantelo-cjk"
}

# Runs "$@" on a fresh virtual display with a Wine server of its own (scripts/wine_own_server.sh,
# which ends a stale one first) that lasts for the whole command. Address randomisation is off for
# everything in it: now and then it lays the kernel's own mappings over an address range that Wine
# reserves for itself, and that start dies before the program's first line ("failed to map the
# shared user data: c0000018", seen once under load).
wine_session() {
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" setarch "$(uname -m)" -R bash -c '
    bash "$0" || exit 1
    # Start the prefix services now, detached from the command'"'"'s output pipes: started by
    # a test instead, they would hold its pipes open and CTest would wait for them forever.
    wine cmd /c exit </dev/null >/dev/null 2>&1
    "$@"
    rc=$?
    wineserver -k
    exit $rc' "$ROOT/scripts/wine_own_server.sh" "$@"
}
