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
import subprocess
import sys
import time

from aim_scenarios import Aim
from harness import (ICON_PIXELS, Grab, Shot, changed_pixels, check, click, cloth_pixels, differing_pixels, geometry,
                     grab_drawn, grab_when, holds, icon_centre, install, lasting, new_window, point, pop_tray_menu,
                     report, start_game, start_vantelo, stop, tray_icon, tray_window, visible_window_ids,
                     visible_windows, wait_for, xdo)

LOCAL_PORT, REMOTE_PORT = 47298, 47299
TIP = "Vantelo V1.1"
GAME = (100, 520, 800, 436)  # the game's table on the screen, below the link settings window and Dovrel's
# Seconds the notification area is watched after a second start: an icon it added would show by then.
SECOND_START_WATCH = 1.0


def drawn_tip(grab):
    """Whether a tooltip has been drawn: its text shows on its background."""
    return len({grab.rgb(x, y) for y in range(grab.top, grab.top + grab.h) for x in range(grab.left, grab.left + grab.w)}) > 2


def reference_tip(probe, text, out, name):
    """The probe's own tooltip with `text`, kept as `name`; (path, width, height) or None."""
    proc = subprocess.Popen(["wine", probe, "tooltip", "--text", text, "--at", "600,700", "--hold-ms", "6000"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    win = new_window("e2e-probe.exe", set(), 20)
    result = None
    if win:
        x, y, w, h = geometry(win)
        path = os.path.join(out, name)
        grab_drawn((x, y, w, h), drawn_tip).save(path)
        result = (path, w, h)
    proc.wait(30)
    return result


def capture_cycle(out):
    """The right button over the game captures and the aim is drawn on it; Escape ends it."""
    left, top, _, _ = GAME
    # Below the link settings window, which stays above all others.
    point(left + 600, top + 320)
    plain = grab_drawn(GAME)
    plain.save(os.path.join(out, "vantelo-game-before.png"))
    # The link settings window lies over the game until the click brings the game to the front.
    skip = [geometry(w) for w, name, p in visible_windows() if p == "vantelo.exe" and name]
    changed = lambda grab: changed_pixels(plain, grab, GAME, skip)
    click(3)
    # The game repaints itself every 100 ms and the aim draws again every 10 ms: a read may fall
    # between the two, so the screen is read until the aim shows.
    aiming = grab_when(GAME, lambda grab: changed(grab) >= 200, 15)
    aiming.save(os.path.join(out, "vantelo-game-aiming.png"))
    drawn = changed(aiming)
    check(drawn >= 200, f"the right button over the game starts an aim drawn on it ({drawn} pixels changed)")
    xdo("key", "Escape")
    # The aim is gone once no read shows it for 0.3 s.
    gone = lasting(lambda: changed(Grab(*GAME)) == 0, 0.3, 15)
    ended = Grab(*GAME)
    ended.save(os.path.join(out, "vantelo-game-after-escape.png"))
    left_over = changed(ended)
    check(gone is not None and left_over == 0,
          f"Escape ends the aim: the game shows its own table again ({left_over} pixels differ)")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--probe", required=True, help="e2e-probe.exe, for a reference tooltip")
    ap.add_argument("--out", required=True)
    ap.add_argument("--game", help="standin-game.exe: when given, a capture cycle runs against it")
    ap.add_argument("--scene", help="the scene file the game shows")
    ap.add_argument("--scene1024", help="a scene of the 1024 layout, for the trigger-to-frame measurement")
    ap.add_argument("--breakoff", help="the break-off scene of the 800 layout: the rack, for the ball list")
    ap.add_argument("--snookered", help="a scene of the 800 layout with the cue ball snookered on the reds")
    ap.add_argument("--dovrel", help="Dovrel.exe: when given with --cli, the scenario with Dovrel runs")
    ap.add_argument("--cli", help="native vantelo-cli: when given with --game, the aim scenarios run")
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    # The link listens and would send on 127.0.0.1 only (nothing is sent outside remote mode).
    folder = install(os.path.join(out, "run", "vantelo"), a.exe,
                     f"[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort={REMOTE_PORT}\nLocalPort={LOCAL_PORT}\n")

    game = None
    if a.game:
        game, ready = start_game(a.game, os.path.join(out, "game.log"), GAME[:2], a.scene, quit_after_ms=300000)
        check(ready, "the stand-in game starts")

    check(tray_window() is None, "no tray icon before the start")
    proc, tray = start_vantelo(folder)

    def give_up():
        for p in (proc, game):
            if p:
                stop(p)
        return report()
    check(bool(tray), "the notification area appears")
    if not tray:
        return give_up()
    box = geometry(tray)
    started, count, icon = tray_icon(box)
    check(count >= ICON_PIXELS, f"our icon shows in the notification area ({count} pixels of its cloth)")
    if icon is None:
        return give_up()
    started.save(os.path.join(out, "vantelo-tray.png"))
    ix, iy = icon_centre(icon)

    # The tip: hover over the icon; the tooltip must match a tooltip of the same text drawn by
    # the same control, and differ from one with another version.
    known = visible_window_ids()
    xdo("mousemove", ix, iy)
    tip = new_window("explorer.exe", known, 10)
    check(bool(tip), "hovering over the icon shows a tip")
    if tip:
        tx, ty, tw, th = geometry(tip)
        tip_path = os.path.join(out, "vantelo-tip.png")
        grab_drawn((tx, ty, tw, th), drawn_tip).save(tip_path)
        xdo("mousemove", 900, 900)
        wait_for(lambda: tip not in visible_window_ids(), 10)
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
    t0 = time.monotonic()
    try:
        second = subprocess.run(["wine", "Vantelo.exe"], cwd=folder, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=60).returncode
    except subprocess.TimeoutExpired:
        second = None
    check(second == 0, f"a second start exits with code 0 (got {second}, {time.monotonic() - t0:.1f} s)")
    windows_after = {w for w, _, p in visible_windows() if p == "vantelo.exe"}
    check(windows_after == windows_before, "the second start opened no window")
    one_icon = holds(lambda: geometry(tray) == box and cloth_pixels(Grab(*box), box)[0] == count,
                     SECOND_START_WATCH)
    Shot(os.path.join(out, "vantelo-second-start.png"))
    check(one_icon, "the notification area still holds one icon of ours")
    check(proc.poll() is None, "the first instance runs on")

    if game:
        capture_cycle(out)
    if game and a.cli:
        aim = Aim(out, a.probe, a.cli, GAME[:2], folder, box, (ix, iy))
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
            timed("shot advisor", aim.advisor)
            timed("fine steps and cursor keys", aim.fine_and_cursor_keys)
            timed("endings", aim.endings)
            timed("icon key", aim.icon_key)
            remote = timed("tray menu", aim.tray_menu)
            if remote and a.dovrel:
                timed("with Dovrel", aim.with_dovrel, a.dovrel, LOCAL_PORT, REMOTE_PORT, a.game, a.snookered)
            elif a.snookered:
                timed("snookered", aim.snookered, a.game, a.snookered)
            timed("first frames", aim.first_frames, a.game, a.scene1024)
            if remote and a.breakoff:
                timed("break-off", aim.break_off, a.game, a.breakoff, REMOTE_PORT)
            if remote:
                timed("long aim", aim.long_aim, LOCAL_PORT, REMOTE_PORT)
        print("  times: " + ", ".join(timings))

    # The exit item, the last of the menu that the right button pops up.
    popped = pop_tray_menu((ix, iy))
    check(bool(popped), "the right button pops the menu up")
    code = None
    if popped:
        (mx, my, mw, mh), grab = popped
        grab.save(os.path.join(out, "vantelo-menu.png"))
        point(mx + mw // 2, my + mh - 10)
        xdo("click", 1)
        try:
            code = proc.wait(20)
        except subprocess.TimeoutExpired:
            code = None
    check(code == 0, f"the exit item ends the program with code 0 (got {code})")

    def icon_left():
        still = tray_window()
        try:
            return cloth_pixels(Grab(*geometry(still)), geometry(still))[0] if still else 0
        except AttributeError:  # the notification area went while it was read
            return 0
    wait_for(lambda: icon_left() == 0, 10)
    Shot(os.path.join(out, "vantelo-exited.png"))
    left = icon_left()
    check(left == 0, f"the icon is gone ({left} pixels of its cloth remain)")
    check(not [w for w, _, p in visible_windows() if p == "vantelo.exe"], "no window of the program remains")
    stop(proc)
    if game:
        stop(game)
    return report()


if __name__ == "__main__":
    sys.exit(main())
