#!/usr/bin/env python3
"""What Vantelo tells the player at start-up, under Wine: Dovrel's address in Vantelo.ini names a
machine that is not found, and the table800.png beside Vantelo.exe is no table of the 800 layout.
Start-up goes on (the link settings window opens, no message box holds it up), and one balloon
from the tray icon says both. The screenshot of the balloon is kept in the output folder.

Then the same with table pictures that promise more than they hold: a table800.bmp whose header
claims 800 x 436000 pixels and holds none, and a table1024.bmp cut after half its rows. Both are
refused with the balloon, and at no cost: Vantelo's peak memory stays that of the first start.

Runs inside an X display with WINEPREFIX set (see run_vantelo_e2e.sh). Exits non-zero when a check
fails.
"""
import argparse
import os
import struct
import subprocess
import sys

from harness import (LINK_TITLE, Shot, balloons, check, geometry, holds, install, report, start_vantelo, stop,
                     visible_window_ids, visible_windows, wait_for)

LOCAL_PORT, REMOTE_PORT = 47340, 47341
RUNS_ON = 1.0  # seconds Vantelo is watched running on after start-up has told the player


def vantelo_peak_kib():
    """The peak resident memory of the running Vantelo.exe, KiB (0 when it is not found)."""
    out = subprocess.run(["ps", "-eo", "pid,args"], capture_output=True, text=True).stdout
    peak = 0
    for line in out.splitlines()[1:]:
        pid, _, args = line.strip().partition(" ")
        if "Vantelo.exe" not in args:
            continue
        try:
            status = open(f"/proc/{pid}/status").read()
        except OSError:
            continue
        for field in status.splitlines():
            if field.startswith("VmHWM:"):
                peak = max(peak, int(field.split()[1]))
    return peak


def bmp_bytes(width, height):
    """A 24-bit bottom-up BMP of one colour."""
    row = (width * 3 + 3) & ~3
    data = bytes([60, 110, 30] * width + [0] * (row - width * 3)) * height
    header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 54 + len(data), 0, 0, 54, 40, width, height, 1, 24, 0,
                         len(data), 2835, 2835, 0, 0)
    return header + data


def start_up(a, out, name, tables):
    """Starts Vantelo with `tables` (file name: bytes) beside it; returns its peak memory, KiB."""
    folder = install(os.path.join(out, "run", name), a.exe,
                     f"[DOVREL]\nRemoteIP=no-such-pc.invalid\nRemotePort={REMOTE_PORT}\nLocalPort={LOCAL_PORT}\n")
    for file, data in tables.items():
        with open(os.path.join(folder, file), "wb") as f:
            f.write(data)

    before = visible_window_ids()
    proc, tray = start_vantelo(folder)
    check(bool(tray), f"{name}: Vantelo starts and its icon shows")
    link = wait_for(lambda: [w for w, title, p in visible_windows() if p == "vantelo.exe" and title == LINK_TITLE], 20)
    check(bool(link), f"{name}: start-up goes on to the link settings window")
    shown = wait_for(lambda: balloons(before), 15)
    shot = Shot(os.path.join(out, f"{name}-full.png"))
    if shown:
        x, y, w, h = geometry(shown[0])
        tx, ty, tw, th = geometry(tray) if tray else (0, 0, 0, 0)
        left, top = min(x, tx), min(y, ty)
        shot.crop(os.path.join(out, f"{name}.png"), left, top, max(x + w, tx + tw) - left,
                  max(y + h, ty + th) - top)
        print(f"  the balloon: {w}x{h} at {x},{y}", flush=True)
    check(len(shown or []) == 1, f"{name}: one balloon from the tray icon tells it all ({len(shown or [])} shown)")
    others = [title for w, title, p in visible_windows() if p == "vantelo.exe" and title not in (LINK_TITLE, "")]
    check(not others, f"{name}: no message box or other window of Vantelo ({others})")
    check(holds(lambda: proc.poll() is None, RUNS_ON), f"{name}: Vantelo runs on")
    peak = vantelo_peak_kib()
    stop(proc)
    # The balloon disappears with the icon; the next start needs a fresh one.
    wait_for(lambda: not balloons(before), 10)
    return peak


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True, help="Vantelo.exe")
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    small = os.path.join(out, "small-table.png")
    subprocess.run(["convert", "-size", "40x20", "xc:green", small], check=True)
    first = start_up(a, out, "vantelo-notice", {"table800.png": open(small, "rb").read()})

    tall = bmp_bytes(800, 436)[:54]
    tall = tall[:22] + struct.pack("<i", 436000) + tall[26:]
    whole = bmp_bytes(1024, 559)
    cut = whole[:54 + (len(whole) - 54) // 2]
    peak = start_up(a, out, "vantelo-notice-cut-short", {"table800.bmp": tall, "table1024.bmp": cut})
    print(f"  peak memory of Vantelo: {first} KiB with a small table picture, {peak} KiB with the two that promise "
          f"more than they hold", flush=True)
    check(0 < peak < first + 20 * 1024,
          f"a table800.bmp that claims 800 x 436000 pixels and a table1024.bmp cut short cost no memory at start-up "
          f"(peak {peak // 1024} MiB, {first // 1024} MiB with a small picture)")
    return report()


if __name__ == "__main__":
    sys.exit(main())
