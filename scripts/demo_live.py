#!/usr/bin/env python3
"""The live part of the demo: the stand-in game and Vantelo.exe under Wine on a virtual display.
F1 over the table captures, the mouse aims, a held pocket key locks the aim; the game window is
photographed with Vantelo's drawing on it.

Runs inside wine_session (see demo.sh), which also puts the end-to-end harness on PYTHONPATH.
Usage: demo_live.py VANTELO_EXE GAME_EXE SCENE WORK OUT_AIM OUT_POCKET
"""
import os
import sys
import time

from harness import (BLUE, DRAG_STEP, DRAG_STEPS, Grab, cue_ring_shown, cursor, grab_when, install, link_window, point,
                     start_game, start_vantelo, stop, wait_for, xdo)

LEFT, TOP, WIDTH, HEIGHT = 100, 300, 800, 436  # the game window on the screen, below the link window
AIM = (689, 159)  # window pixels: the cue ball at (300, 100) pots the red below the top-right pocket
CUE = (300, 100)


def drawn(shot):
    """Vantelo's white ring around the cue ball shows (radius 10 of the 800 layout)."""
    return cue_ring_shown(shot, (LEFT, TOP), CUE)


def marker(shot):
    """The blue pocket marker of the top-right pocket shows."""
    return shot.rgb(LEFT + 766 + 8, TOP + 32 - 9) == BLUE or any(
        shot.rgb(x, y) == BLUE for x in range(LEFT + 740, LEFT + 800, 2) for y in range(TOP, TOP + 60, 2))


def photograph(path, ready, timeout=15.0):
    """The game window kept as `path` once `ready` holds for a grab of it (the game repaints itself
    every 100 ms and Vantelo draws again every 10 ms, so one grab may fall between the two), else
    the last grab; whether it held."""
    grab = grab_when((LEFT, TOP, WIDTH, HEIGHT), ready, timeout, every=0.1)
    grab.save(path)
    return ready(grab)


def main():
    exe, game_exe, scene, work, out_aim, out_pocket = sys.argv[1:7]
    install(work, exe, "[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort=47399\nLocalPort=47398\n")
    game, shown = start_game(game_exe, os.path.join(work, "game.log"), (LEFT, TOP), scene)
    if not shown:
        print("demo: the stand-in game did not start", file=sys.stderr)
        return 1
    vantelo, _ = start_vantelo(work)
    # Vantelo is up once its link settings window shows.
    if not wait_for(link_window, 30):
        print("demo: Vantelo did not start", file=sys.stderr)
        return 1
    ok = True
    # F1 with the mouse over the table: capture and recognition, then the aim follows the mouse.
    point(LEFT + 400, TOP + 250)
    xdo("key", "F1")
    for i in range(1, DRAG_STEPS + 1):  # a short glide to the aim point
        xdo("mousemove", LEFT + 400 + (AIM[0] - 400) * i // DRAG_STEPS, TOP + 250 + (AIM[1] - 250) * i // DRAG_STEPS)
        time.sleep(DRAG_STEP)
    ok &= photograph(out_aim, drawn)
    # Holding E (the top-right pocket) locks the cursor on the best aim seen; a small move away is
    # pulled back to it.
    xdo("keydown", "e")
    wait_for(lambda: marker(Grab(LEFT, TOP, WIDTH, HEIGHT)), 5)
    moved_to = (LEFT + AIM[0] + 3, TOP + AIM[1] - 4)
    xdo("mousemove", *moved_to)
    wait_for(lambda: cursor() != moved_to, 5)
    ok &= photograph(out_pocket, lambda s: drawn(s) and marker(s))
    x, y = cursor()
    xdo("keyup", "e")
    xdo("key", "Escape")
    stop(vantelo)
    stop(game)
    print(f"cursor held at ({x - LEFT}, {y - TOP})")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
