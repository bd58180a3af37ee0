#!/usr/bin/env python3
"""Learning the empty table end to end: the stand-in game draws a table that is not ours (another
cloth colour and shading), Vantelo.exe with SaveCaptures=1 writes its captures of a frame as play
gives them (the rack first, the colours on their spots in most captures), vantelo-cli calibrate
learns the table from them, and Vantelo started again with the learned table beside it recognises
every ball of a new frame with the colours on their spots, as its ball list over the link shows.

Runs inside an X display with WINEPREFIX set (see run_calibrate_e2e.sh). Screenshots and the
files of the run stay in the output folder. Exits non-zero when a check fails.
"""
import argparse
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import time

from dovrel_scenarios import Shot, geometry, wait_for, xdo
from vantelo_scenarios import tray_window, visible_windows

LEFT, TOP = 100, 50          # the game window's client area on the screen
WIDTH, HEIGHT = 800, 436     # the 800 layout's capture
LOCAL_PORT, PEER_PORT = 47310, 47311
HERE = os.path.dirname(os.path.abspath(__file__))
BREAK_OFF = os.path.join(HERE, "scenes", "breakoff_800.txt")
SPOT_COLOURS = ["yellow", "green", "brown", "blue", "pink", "black"]
CAPTURES = 8  # the break-off twice, then six captures of play
CAPTURE_NAME = re.compile(r"^capture800-\d{8}-\d{6}-\d{3}\.png$")
failures = []
passes = []


def check(ok, what):
    print(("PASS " if ok else "FAIL ") + what, flush=True)
    (passes if ok else failures).append(what)


def read_scene(path):
    balls = []
    for line in open(path):
        if line.strip() and not line.startswith("#"):
            x, y, colour = line.strip().split(",")
            balls.append((int(x), int(y), colour))
    return balls


def frame_of_play(captures, seed):
    """Scenes as a frame gives them: the break-off in the first two (the cue ball moved in the
    second), then the cue ball and fewer reds elsewhere at every capture, each colour on its spot
    but in two of the captures after the break-off, where it stands elsewhere. Scene `captures` is
    a new one with every colour on its spot."""
    rnd = random.Random(seed)
    rack = read_scene(BREAK_OFF)
    spots = {c: (x, y) for x, y, c in rack if c in SPOT_COLOURS}
    away = {c: {2 + (k % 6), 2 + ((k + 3) % 6)} for k, c in enumerate(SPOT_COLOURS)}
    scenes = [rack, [(rack[0][0] - 25, rack[0][1] + 20, "white")] + rack[1:]]
    for i in range(2, captures + 1):
        balls = [(x, y, c) for c, (x, y) in spots.items() if i == captures or i not in away[c]]
        placed = [(x, y) for x, y in spots.values()]
        def elsewhere(colour, tries=10000):
            for _ in range(tries):
                x, y = rnd.randint(45, 755), rnd.randint(45, 392)
                if all((x - px) ** 2 + (y - py) ** 2 > 32 ** 2 for px, py in placed):
                    placed.append((x, y))
                    return (x, y, colour)
            raise RuntimeError(f"scene {i}: no place for the {colour} ball 32 pixels clear of "
                               f"{len(placed)} others in {tries} tries")
        balls.insert(0, elsewhere("white"))
        balls += [elsewhere(c) for c in SPOT_COLOURS if i != captures and i in away[c]]
        balls += [elsewhere("red") for _ in range(14 - i)]
        scenes.append(balls)
    return scenes


def write_scene(path, balls):
    with open(path, "w") as f:
        f.writelines(f"{x},{y},{c}\n" for x, y, c in balls)


class Listener:
    """Dovrel's address: the datagrams Vantelo sends in remote mode."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", PEER_PORT))

    def ball_list(self, timeout):
        """The next ball list "[VLN]..." within `timeout` seconds, as (cue, [(x, y)...]), or None."""
        end = time.monotonic() + timeout
        while (left := end - time.monotonic()) > 0:
            self.sock.settimeout(left)
            try:
                text = self.sock.recv(8192).decode("ascii", "replace")
            except socket.timeout:
                return None
            if text.startswith("[VLN]"):
                fields = re.findall(r"\[(-?\d+),(-?\d+)(?:,\d+)?\]", text)
                points = [(int(x), int(y)) for x, y in fields]
                return (points[0], points[1:]) if points else None
        return None

    def drain(self, most=1000):
        """Reads what has arrived, until 0.05 s pass without a datagram or `most` were read."""
        self.sock.settimeout(0.05)
        try:
            for _ in range(most):
                self.sock.recv(8192)
        except socket.timeout:
            pass


def start_vantelo(folder):
    proc = subprocess.Popen(["wine", "Vantelo.exe"], cwd=folder, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    return proc, bool(wait_for(tray_window, 30))


def start_game(exe, table, scene_file, log):
    open(log, "w").close()
    proc = subprocess.Popen(["wine", exe, "--width", "800", "--at", f"{LEFT},{TOP}", "--table", table,
                             "--scene", scene_file, "--repaint-ms", "100", "--log", log, "--quit-after-ms", "120000"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ready = wait_for(lambda: any(line.startswith("ready") for line in open(log)), 30)
    return proc, bool(ready)


def stop(proc):
    if proc.poll() is None:
        proc.kill()
    proc.wait(30)


def free_point(balls):
    """A point of the table away from the balls and below Vantelo's windows, in screen pixels."""
    ours = [geometry(w) for w, name, p in visible_windows() if p == "vantelo.exe" and name]
    for y in range(380, 40, -20):
        for x in range(700, 60, -40):
            sx, sy = LEFT + x, TOP + y
            if any(abs(x - bx) < 30 and abs(y - by) < 30 for bx, by, _ in balls):
                continue
            if any(wx <= sx < wx + ww and wy <= sy < wy + wh for wx, wy, ww, wh in ours):
                continue
            return sx, sy
    return LEFT + 400, TOP + 400


def trigger(balls):
    """The right button over the game: Vantelo captures it."""
    xdo("mousemove", *free_point(balls))
    time.sleep(0.3)
    xdo("click", 3)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True, help="Vantelo.exe")
    ap.add_argument("--game", required=True, help="standin-game.exe")
    ap.add_argument("--cli", required=True, help="the native vantelo-cli")
    ap.add_argument("--out", required=True)
    ap.add_argument("--scenes", type=int, default=CAPTURES, help="captures of the frame")
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    folder = os.path.join(out, "run", "vantelo")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(a.exe, os.path.join(folder, "Vantelo.exe"))
    with open(os.path.join(folder, "Vantelo.ini"), "w", newline="\r\n") as f:
        f.write("[SETTINGS]\nChkRemote=-1\n[DEBUG]\nSaveCaptures=1\n"
                f"[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort={PEER_PORT}\nLocalPort={LOCAL_PORT}\n")

    # A table the programs never draw: our cloth turned to another colour and shaded from left to
    # right by ImageMagick.
    builtin, table = os.path.join(out, "table-builtin.png"), os.path.join(out, "table-variant.png")
    subprocess.run([a.cli, "render-table", "--layout", "800", "--out", builtin], check=True)
    subprocess.run(["convert", builtin, "-modulate", "100,80,160",
                    "(", "-size", f"{HEIGHT}x{WIDTH}", "gradient:white-gray70", "-rotate", "90", ")",
                    "-compose", "multiply", "-composite", f"PNG24:{table}"], check=True)
    scenes = []
    for i, balls in enumerate(frame_of_play(a.scenes, 2026)):
        path = os.path.join(out, f"scene{i}.txt")
        write_scene(path, balls)
        scenes.append((path, balls))

    listener = Listener()
    vantelo, up = start_vantelo(folder)
    check(up, "Vantelo starts with SaveCaptures=1")
    captures = os.path.join(folder, "captures")
    builtin_right = 0
    t0 = time.monotonic()
    for i, (path, balls) in enumerate(scenes[:-1]):
        game, ready = start_game(a.game, table, path, os.path.join(out, f"game{i}.log"))
        if not ready:
            check(False, f"the stand-in game shows scene {i}")
            stop(game)
            continue
        listener.drain()
        trigger(balls)
        written = wait_for(lambda: len(os.listdir(captures)) > i if os.path.isdir(captures) else False, 15)
        check(bool(written), f"scene {i}: the capture is written beside Vantelo.exe")
        # With the built-in table this cloth is all difference: no ball list, or a wrong one.
        got = listener.ball_list(1.0)
        if got and got[0] == balls[0][:2] and sorted(got[1]) == sorted(b[:2] for b in balls[1:]):
            builtin_right += 1
        if i == 0:
            Shot(os.path.join(out, "calibrate-capturing.png"))
        xdo("key", "Escape")
        stop(game)
    stop(vantelo)
    print(f"capturing {a.scenes} scenes took {time.monotonic() - t0:.1f} s", flush=True)
    check(builtin_right == 0, f"control: with the built-in table Vantelo recognises none of the scenes "
                              f"({builtin_right} right)")

    names = sorted(os.listdir(captures)) if os.path.isdir(captures) else []
    # A button still down at the next poll captures again, so a trigger may leave two.
    check(len(names) >= a.scenes and all(CAPTURE_NAME.match(n) for n in names),
          f"every trigger left its capture, named by layout and time: {names}")
    learned = os.path.join(folder, "table800.png")
    report = os.path.join(out, "calibrate-report.png")
    run = subprocess.run([a.cli, "calibrate", *[os.path.join(captures, n) for n in names], "-o", learned,
                          "--report", report], capture_output=True, text=True)
    print(run.stdout + run.stderr, end="", flush=True)
    check(run.returncode == 0 and "the cloth showed in two of them or more at every pixel" in run.stdout,
          f"vantelo-cli calibrate learns the table, under the colours on their spots and the rack too "
          f"(exit {run.returncode})")
    diff = subprocess.run(["compare", "-metric", "AE", learned, table, "null:"], capture_output=True, text=True)
    check(diff.stderr.strip() == "0", f"the learned table is the game's table, pixel for pixel ({diff.stderr.strip()} "
                                      "pixels differ)")

    # Vantelo again, now with the learned table beside it: a new scene is recognised.
    path, balls = scenes[-1]
    vantelo, up = start_vantelo(folder)
    check(up, "Vantelo starts again with table800.png beside it")
    game, ready = start_game(a.game, table, path, os.path.join(out, "game-new.log"))
    check(ready, "the stand-in game shows a new scene")
    listener.drain()
    trigger(balls)
    got = listener.ball_list(15)
    time.sleep(0.5)
    Shot(os.path.join(out, "calibrate-recognised.png"))
    want_cue, want_balls = balls[0][:2], sorted(b[:2] for b in balls[1:])
    check(got is not None and got[0] == want_cue and sorted(got[1]) == want_balls,
          f"Vantelo recognises every ball on the learned table, the colours on their spots among them: "
          f"got {got}, want {(want_cue, want_balls)}")
    xdo("key", "Escape")
    stop(game)
    stop(vantelo)
    print(f"{len(passes)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
