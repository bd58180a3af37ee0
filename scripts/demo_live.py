#!/usr/bin/env python3
"""The live part of the demo: the stand-in game and Vantelo.exe under Wine on a virtual display.
F1 over the table captures, the mouse aims, a held pocket key locks the aim; the game window is
photographed with Vantelo's drawing on it.

Runs inside wine_session (see demo.sh). Usage: demo_live.py VANTELO_EXE GAME_EXE SCENE WORK OUT_AIM OUT_POCKET
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from dovrel_scenarios import Shot, wait_for, xdo  # noqa: E402

LEFT, TOP, WIDTH, HEIGHT = 100, 300, 800, 436  # the game window on the screen, below the link window
AIM = (689, 159)  # window pixels: the cue ball at (300, 100) pots the red below the top-right pocket
CUE = (300, 100)


def drawn(shot):
    """Vantelo's white ring around the cue ball shows (radius 10 of the 800 layout)."""
    return all(shot.rgb(LEFT + CUE[0] + dx, TOP + CUE[1] + dy) == (255, 255, 255)
               for dx, dy in ((-10, 0), (10, 0), (0, -10), (0, 10)))


def photograph(path, ready, timeout=15.0):
    """The game window once `ready` holds for a screenshot (the game repaints itself every 100 ms
    and Vantelo draws again every 10 ms, so one screenshot may fall between the two)."""
    end = time.monotonic() + timeout
    while True:
        shot = Shot(path + ".full.png")
        if ready(shot) or time.monotonic() > end:
            break
        time.sleep(0.1)
    shot.crop(path, LEFT, TOP, WIDTH, HEIGHT)
    os.remove(path + ".full.png")
    return ready(shot)


def main():
    exe, game_exe, scene, work, out_aim, out_pocket = sys.argv[1:7]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copy(exe, os.path.join(work, "Vantelo.exe"))
    with open(os.path.join(work, "Vantelo.ini"), "w", newline="\r\n") as f:
        f.write("[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort=47399\nLocalPort=47398\n")
    log = os.path.join(work, "game.log")
    open(log, "w").close()
    game = subprocess.Popen(["wine", game_exe, "--width", "800", "--at", f"{LEFT},{TOP}", "--scene", scene,
                             "--repaint-ms", "100", "--log", log, "--quit-after-ms", "120000"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_for(lambda: "ready" in open(log).read(), 30):
        print("demo: the stand-in game did not start", file=sys.stderr)
        return 1
    vantelo = subprocess.Popen(["wine", "Vantelo.exe"], cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Vantelo is up once its link settings window shows.
    if not wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "vantelo.exe"],
                                           capture_output=True).returncode == 0, 30):
        print("demo: Vantelo did not start", file=sys.stderr)
        return 1
    time.sleep(1.0)
    ok = True
    # F1 with the mouse over the table: capture and recognition, then the aim follows the mouse.
    xdo("mousemove", LEFT + 400, TOP + 250)
    time.sleep(0.5)
    xdo("key", "F1")
    for i in range(1, 11):  # a short glide to the aim point
        xdo("mousemove", LEFT + 400 + (AIM[0] - 400) * i // 10, TOP + 250 + (AIM[1] - 250) * i // 10)
        time.sleep(0.05)
    time.sleep(0.5)
    ok &= photograph(out_aim, drawn)
    # Holding E (the top-right pocket) locks the cursor on the best aim seen; a small move away is
    # pulled back to it.
    xdo("keydown", "e")
    time.sleep(0.5)
    xdo("mousemove", LEFT + AIM[0] + 3, TOP + AIM[1] - 4)
    time.sleep(0.5)
    blue = lambda s: s.rgb(LEFT + 766 + 8, TOP + 32 - 9) == (0, 0, 255) or any(
        s.rgb(x, y) == (0, 0, 255) for x in range(LEFT + 740, LEFT + 800, 2) for y in range(TOP, TOP + 60, 2))
    ok &= photograph(out_pocket, lambda s: drawn(s) and blue(s))
    pos = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True).stdout.split()
    xdo("keyup", "e")
    xdo("key", "Escape")
    time.sleep(0.3)
    vantelo.kill()
    game.kill()
    x, y = int(pos[0].split(":")[1]) - LEFT, int(pos[1].split(":")[1]) - TOP
    print(f"cursor held at ({x}, {y})")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
