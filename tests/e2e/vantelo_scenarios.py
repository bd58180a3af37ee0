#!/usr/bin/env python3
"""Vantelo.exe as a real process under Wine: the tray icon with its tip, one instance only, a
capture cycle against the stand-in game, and the exit item that ends the program and takes the
icon away.

Runs inside an X display with WINEPREFIX set (see run_vantelo_e2e.sh). Without a system tray on
the display, Wine shows the notification area as a small "Wine System Tray" window. Screenshots
are kept in the output folder. Exits non-zero when a check fails.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

from aim_scenarios import Aim
from dovrel_scenarios import Shot, geometry, wait_for, xdo

TRAY_NAME = "Wine System Tray"
LOCAL_PORT, REMOTE_PORT = 47298, 47299
TIP = "Vantelo V1.1"
CLOTH = (0x0B, 0x6B, 0x2E)  # the cloth of our icon (scripts/make_icons.sh)
failures = []
passes = []


def check(ok, what):
    print(("PASS " if ok else "FAIL ") + what, flush=True)
    (passes if ok else failures).append(what)


def visible_windows():
    """Visible X windows as (id, name, program) — the program is the X class Wine gives them."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "."], capture_output=True,
                         text=True).stdout.split()
    out = []
    for w in ids:
        name = subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True).stdout.strip()
        cls = subprocess.run(["xprop", "-id", w, "WM_CLASS"], capture_output=True, text=True).stdout
        program = cls.split('"')[1].lower() if '"' in cls else ""
        out.append((w, name, program))
    return out


def visible_windows_ids():
    return {w for w, _, _ in visible_windows()}


def tray_window():
    found = [w for w, name, _ in visible_windows() if name == TRAY_NAME]
    return found[0] if found else None


def cloth_pixels(shot, box):
    """Pixels of our icon's cloth colour inside box = (x, y, w, h), and their bounding box."""
    x0, y0, w, h = box
    points = []
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            r, g, b = shot.rgb(x, y)
            if abs(r - CLOTH[0]) <= 24 and abs(g - CLOTH[1]) <= 24 and abs(b - CLOTH[2]) <= 24:
                points.append((x, y))
    if not points:
        return 0, None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return len(points), (min(xs), min(ys), max(xs), max(ys))


def new_window(program, known, timeout):
    """A visible window of `program` that is not among `known`, within `timeout` seconds."""
    def find():
        fresh = [w for w, _, p in visible_windows() if p == program and w not in known]
        return fresh[0] if fresh else None
    return wait_for(find, timeout)


def differing_pixels(a, b):
    """How many pixels differ between two pictures of the same size; None for different sizes."""
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    try:
        return int(float(r.stderr.split()[0]))
    except (ValueError, IndexError):
        return None


def reference_tip(probe, text, out, name):
    """The probe's own tooltip with `text`, cropped to `name`; (path, width, height) or None."""
    proc = subprocess.Popen(["wine", probe, "tooltip", "--text", text, "--at", "600,700", "--hold-ms", "6000"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    win = new_window("e2e-probe.exe", set(), 20)
    result = None
    if win:
        time.sleep(0.5)
        x, y, w, h = geometry(win)
        path = os.path.join(out, name)
        Shot(os.path.join(out, "tip-reference-full.png")).crop(path, x, y, w, h)
        result = (path, w, h)
    proc.wait(30)
    return result


def game_pixels_changed(a, b, left, top, width, height, skip):
    """Pixels of the game window's table area that differ between two screenshots, leaving out
    the rectangles in `skip` (x, y, w, h)."""
    def skipped(x, y):
        return any(sx <= x < sx + sw and sy <= y < sy + sh for sx, sy, sw, sh in skip)
    changed = 0
    for y in range(top, top + height):
        for x in range(left, left + width):
            if a.rgb(x, y) != b.rgb(x, y) and not skipped(x, y):
                changed += 1
    return changed


def start_game(exe, scene, out):
    """The stand-in game's 800 table at (100, 520), below the link settings window and Dovrel's,
    repainting itself; (process, ready?)."""
    log = os.path.join(out, "game.log")
    open(log, "w").close()
    proc = subprocess.Popen(["wine", exe, "--width", "800", "--at", "100,520", "--scene", scene, "--repaint-ms", "100",
                             "--log", log, "--quit-after-ms", "300000"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ready = wait_for(lambda: any(line.startswith("ready") for line in open(log)), 30)
    return proc, bool(ready)


def capture_cycle(out):
    """The right button over the game captures and the aim is drawn on it; Escape ends it."""
    left, top, width, height = 100, 520, 800, 436
    # Below the link settings window, which stays above all others.
    xdo("mousemove", left + 600, top + 320)
    time.sleep(1.0)
    plain = Shot(os.path.join(out, "vantelo-game-before.png"))
    # The link settings window lies over the game until the click brings the game to the front.
    skip = [geometry(w) for w, name, p in visible_windows() if p == "vantelo.exe" and name]
    xdo("mousedown", 3)
    time.sleep(0.3)
    xdo("mouseup", 3)
    time.sleep(1.5)
    # The game repaints itself every 100 ms and the aim draws again every 10 ms: a screenshot
    # may fall between the two, so a few are taken.
    for _ in range(5):
        aiming = Shot(os.path.join(out, "vantelo-game-aiming.png"))
        drawn = game_pixels_changed(plain, aiming, left, top, width, height, skip)
        if drawn >= 200:
            break
    check(drawn >= 200, f"the right button over the game starts an aim drawn on it ({drawn} pixels changed)")
    xdo("key", "Escape")
    time.sleep(1.5)
    ended = Shot(os.path.join(out, "vantelo-game-after-escape.png"))
    left_over = game_pixels_changed(plain, ended, left, top, width, height, skip)
    check(left_over == 0, f"Escape ends the aim: the game shows its own table again ({left_over} pixels differ)")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--probe", required=True, help="e2e-probe.exe, for a reference tooltip")
    ap.add_argument("--out", required=True)
    ap.add_argument("--game", help="standin-game.exe: when given, a capture cycle runs against it")
    ap.add_argument("--scene", help="the scene file the game shows")
    ap.add_argument("--scene1024", help="a scene of the 1024 layout, for the trigger-to-frame measurement")
    ap.add_argument("--breakoff", help="the break-off scene of the 800 layout: the rack, for the ball list")
    ap.add_argument("--dovrel", help="Dovrel.exe: when given with --cli, the scenario with Dovrel runs")
    ap.add_argument("--cli", help="native vantelo-cli: when given with --game, the aim scenarios run")
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    folder = os.path.join(out, "run", "vantelo")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(a.exe, os.path.join(folder, "Vantelo.exe"))
    # The link listens and would send on 127.0.0.1 only (nothing is sent outside remote mode).
    with open(os.path.join(folder, "Vantelo.ini"), "w", newline="\r\n") as f:
        f.write(f"[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort={REMOTE_PORT}\nLocalPort={LOCAL_PORT}\n")

    game = None
    if a.game:
        game, ready = start_game(a.game, a.scene, out)
        check(ready, "the stand-in game starts")

    check(tray_window() is None, "no tray icon before the start")
    proc = subprocess.Popen(["wine", "Vantelo.exe"], cwd=folder, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    tray = wait_for(tray_window, 30)
    check(bool(tray), "the notification area appears")
    if not tray:
        proc.kill()
        if game:
            game.kill()
        print(f"{len(passes)} passed, {len(failures)} failed")
        return 1
    box = geometry(tray)
    started = wait_for(lambda: (lambda s: s if cloth_pixels(s, box)[0] >= 20 else None)(
        Shot(os.path.join(out, "vantelo-started.png"))), 15)
    count, icon = cloth_pixels(started, box) if started else (0, None)
    check(count >= 20, f"our icon shows in the notification area ({count} pixels of its cloth)")
    if icon is None:
        proc.kill()
        if game:
            game.kill()
        print(f"{len(passes)} passed, {len(failures)} failed")
        return 1
    started.crop(os.path.join(out, "vantelo-tray.png"), *box)
    ix, iy = (icon[0] + icon[2]) // 2, (icon[1] + icon[3]) // 2

    # The tip: hover over the icon; the tooltip must match a tooltip of the same text drawn by
    # the same control, and differ from one with another version.
    known = {w for w, _, _ in visible_windows()}
    xdo("mousemove", ix, iy)
    tip = new_window("explorer.exe", known, 10)
    check(bool(tip), "hovering over the icon shows a tip")
    if tip:
        time.sleep(0.5)
        tx, ty, tw, th = geometry(tip)
        tip_path = os.path.join(out, "vantelo-tip.png")
        Shot(os.path.join(out, "vantelo-tip-full.png")).crop(tip_path, tx, ty, tw, th)
        xdo("mousemove", 900, 900)
        time.sleep(0.5)
        same = reference_tip(a.probe, TIP, out, "tip-reference.png")
        other = reference_tip(a.probe, "Vantelo V1.2", out, "tip-control.png")
        if same and other:
            diff_same = differing_pixels(tip_path, same[0])
            diff_other = differing_pixels(tip_path, other[0])
            check((tw, th) == same[1:] and diff_same == 0,
                  f'the tip reads "{TIP}" ({tw}x{th} vs {same[1]}x{same[2]}, {diff_same} pixels differ)')
            check(diff_other not in (None, 0), f"control: a tip with another text differs ({diff_other} pixels)")
        else:
            check(False, "the probe shows its reference tooltips")

    # A second start ends at once and silently; the first runs on with its one icon.
    windows_before = {w for w, _, p in visible_windows() if p == "vantelo.exe"}
    t0 = time.time()
    try:
        second = subprocess.run(["wine", "Vantelo.exe"], cwd=folder, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=60).returncode
    except subprocess.TimeoutExpired:
        second = None
    check(second == 0, f"a second start exits with code 0 (got {second}, {time.time() - t0:.1f} s)")
    time.sleep(1.0)
    after_second = Shot(os.path.join(out, "vantelo-second-start.png"))
    windows_after = {w for w, _, p in visible_windows() if p == "vantelo.exe"}
    check(windows_after == windows_before, "the second start opened no window")
    check(geometry(tray) == box and cloth_pixels(after_second, box)[0] == count,
          "the notification area still holds one icon of ours")
    check(proc.poll() is None, "the first instance runs on")

    if game:
        capture_cycle(out)
    if game and a.cli:
        aim = Aim(check, out, a.probe, a.cli, (100, 520), folder, box, (ix, iy), cloth_pixels)
        timings = []
        def timed(name, step, *args):
            t0 = time.monotonic()
            result = step(*args)
            timings.append(f"{name} {time.monotonic() - t0:.0f} s")
            return result
        if timed("scan", aim.prepare):
            timed("triggers", aim.triggers)
            timed("pocket lock", aim.pocket_lock)
            timed("potting map", aim.pot_map)
            timed("fine steps and cursor keys", aim.fine_and_cursor_keys)
            timed("endings", aim.endings)
            timed("icon key", aim.icon_key)
            remote = timed("tray menu", aim.tray_menu, visible_windows_ids, new_window)
            if remote and a.dovrel:
                timed("with Dovrel", aim.with_dovrel, a.dovrel, LOCAL_PORT, REMOTE_PORT)
            timed("first frames", aim.first_frames, a.game, a.scene1024)
            if remote and a.breakoff:
                timed("break-off", aim.break_off, a.game, a.breakoff, REMOTE_PORT)
            if remote:
                timed("long aim", aim.long_aim, LOCAL_PORT, REMOTE_PORT)
        print("  times: " + ", ".join(timings))

    # The exit item, the last of the menu that the right button pops up.
    known = {w for w, _, _ in visible_windows()}
    xdo("mousemove", ix, iy)
    time.sleep(0.3)
    xdo("click", 3)
    menu = new_window("vantelo.exe", known, 10)
    check(bool(menu), "the right button pops the menu up")
    code = None
    if menu:
        time.sleep(0.5)
        mx, my, mw, mh = geometry(menu)
        Shot(os.path.join(out, "vantelo-menu-full.png")).crop(os.path.join(out, "vantelo-menu.png"), mx, my, mw, mh)
        xdo("mousemove", mx + mw // 2, my + mh - 10)
        time.sleep(0.3)
        xdo("click", 1)
        try:
            code = proc.wait(20)
        except subprocess.TimeoutExpired:
            code = None
    check(code == 0, f"the exit item ends the program with code 0 (got {code})")
    time.sleep(1.0)
    ended = Shot(os.path.join(out, "vantelo-exited.png"))
    still = tray_window()
    left = cloth_pixels(ended, geometry(still))[0] if still else 0
    check(left == 0, f"the icon is gone ({left} pixels of its cloth remain)")
    check(not [w for w, _, p in visible_windows() if p == "vantelo.exe"], "no window of the program remains")
    if proc.poll() is None:
        proc.kill()
    if game:
        game.kill()
        game.wait()
    print(f"{len(passes)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
