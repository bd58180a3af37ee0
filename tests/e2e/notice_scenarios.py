#!/usr/bin/env python3
"""What Vantelo tells the player at start-up, under Wine: Dovrel's address in Vantelo.ini names a
machine that is not found, and the table800.png beside Vantelo.exe is no table of the 800 layout.
Start-up goes on (the link settings window opens, no message box holds it up), and one balloon
from the tray icon says both. The screenshot of the balloon is kept in the output folder.

Runs inside an X display with WINEPREFIX set (see run_vantelo_e2e.sh). Exits non-zero when a check
fails.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

from dovrel_scenarios import Shot, geometry, wait_for
from vantelo_scenarios import TRAY_NAME, tray_window, visible_windows

LOCAL_PORT, REMOTE_PORT = 47340, 47341
failures = []
passes = []


def check(ok, what):
    print(("PASS " if ok else "FAIL ") + what, flush=True)
    (passes if ok else failures).append(what)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True, help="Vantelo.exe")
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    folder = os.path.join(out, "run", "notices")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(a.exe, os.path.join(folder, "Vantelo.exe"))
    with open(os.path.join(folder, "Vantelo.ini"), "w", newline="\r\n") as f:
        f.write(f"[DOVREL]\nRemoteIP=no-such-pc.invalid\nRemotePort={REMOTE_PORT}\nLocalPort={LOCAL_PORT}\n")
    subprocess.run(["convert", "-size", "40x20", "xc:green", os.path.join(folder, "table800.png")], check=True)

    before = {w for w, _, _ in visible_windows()}
    proc = subprocess.Popen(["wine", "Vantelo.exe"], cwd=folder, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    tray = wait_for(tray_window, 30)
    check(bool(tray), "Vantelo starts and its icon shows")
    link = wait_for(lambda: [w for w, name, p in visible_windows() if p == "vantelo.exe" and name == "连接设置"], 20)
    check(bool(link), "start-up goes on to the link settings window")

    def balloons():
        return [w for w, name, p in visible_windows()
                if p == "explorer.exe" and name != TRAY_NAME and w not in before]
    shown = wait_for(balloons, 15)
    shot = Shot(os.path.join(out, "notice-full.png"))
    if shown:
        x, y, w, h = geometry(shown[0])
        tx, ty, tw, th = geometry(tray) if tray else (0, 0, 0, 0)
        left, top = min(x, tx), min(y, ty)
        shot.crop(os.path.join(out, "vantelo-notice.png"), left, top, max(x + w, tx + tw) - left,
                  max(y + h, ty + th) - top)
        print(f"  the balloon: {w}x{h} at {x},{y}", flush=True)
    check(len(shown or []) == 1, f"one balloon from the tray icon tells both ({len(shown or [])} shown)")
    others = [name for w, name, p in visible_windows() if p == "vantelo.exe" and name not in ("连接设置", "")]
    check(not others, f"no message box or other window of Vantelo ({others})")
    time.sleep(1.0)
    check(proc.poll() is None, "Vantelo runs on")
    proc.kill()
    proc.wait(30)
    print(f"{len(passes)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
