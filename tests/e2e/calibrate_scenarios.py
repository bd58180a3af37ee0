#!/usr/bin/env python3
"""Learning the empty table end to end: the stand-in game draws a table that is not ours (another
cloth colour and shading), Vantelo.exe with SaveCaptures=1 writes its captures of a frame as play
gives them (the rack first, the colours on their spots in most captures), vantelo-cli calibrate
learns the table from them, and Vantelo started again with the learned table beside it recognises
every ball of a new frame with the colours on their spots, as its ball list over the link shows.

Runs inside an X display with WINEPREFIX set (see run_table_e2e.sh). Screenshots and the
files of the run stay in the output folder. Exits non-zero when a check fails.
"""
import argparse
import os
import re
import subprocess
import sys
import time

from harness import (TABLE_800, Grab, Peer, Shot, check, cue_ring_shown, differing_pixels, install, lists_every_ball,
                     report, scene_files, start_game, start_vantelo, stop, trigger, variant_table, wait_for, xdo)

ORIGIN = (100, 50)  # the game window's client area on the screen
LOCAL_PORT, PEER_PORT = 47310, 47311
CAPTURES = 8  # the break-off twice, then six captures of play
CAPTURE_NAME = re.compile(r"^capture800-\d{8}-\d{6}-\d{3}\.png$")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True, help="Vantelo.exe")
    ap.add_argument("--game", required=True, help="standin-game.exe")
    ap.add_argument("--cli", required=True, help="the native vantelo-cli")
    ap.add_argument("--out", required=True)
    ap.add_argument("--scenes", type=int, default=CAPTURES, help="captures of the frame")
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    folder = install(os.path.join(out, "run", "vantelo"), a.exe,
                     "[SETTINGS]\nChkRemote=-1\n[DEBUG]\nSaveCaptures=1\n"
                     f"[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort={PEER_PORT}\nLocalPort={LOCAL_PORT}\n")

    table = variant_table(a.cli, out)
    scenes = scene_files(out, a.scenes, 2026)

    listener = Peer(PEER_PORT)
    vantelo, up = start_vantelo(folder)
    check(bool(up), "Vantelo starts with SaveCaptures=1")
    captures = os.path.join(folder, "captures")
    builtin_right = 0
    t0 = time.monotonic()
    for i, (path, balls) in enumerate(scenes[:-1]):
        proc, ready = start_game(a.game, os.path.join(out, f"game{i}.log"), ORIGIN, path, table=table)
        if not ready:
            check(False, f"the stand-in game shows scene {i}")
            stop(proc)
            continue
        listener.drain()
        trigger(ORIGIN, balls)
        written = wait_for(lambda: len(os.listdir(captures)) > i if os.path.isdir(captures) else False, 15)
        check(bool(written), f"scene {i}: the capture is written beside Vantelo.exe")
        # With the built-in table this cloth is all difference: no ball list, or a wrong one.
        got = listener.ball_list(1.0)
        if lists_every_ball(got, balls):
            builtin_right += 1
        if i == 0:
            Shot(os.path.join(out, "calibrate-capturing.png"))
        xdo("key", "Escape")
        stop(proc)
    stop(vantelo)
    print(f"capturing {a.scenes} scenes took {time.monotonic() - t0:.1f} s", flush=True)
    check(builtin_right == 0, f"control: with the built-in table Vantelo recognises none of the scenes "
                              f"({builtin_right} right)")

    names = sorted(os.listdir(captures)) if os.path.isdir(captures) else []
    # A button still down at the next poll captures again, so a trigger may leave two.
    check(len(names) >= a.scenes and all(CAPTURE_NAME.match(n) for n in names),
          f"every trigger left its capture, named by layout and time: {names}")
    learned = os.path.join(folder, "table800.png")
    report_png = os.path.join(out, "calibrate-report.png")
    run = subprocess.run([a.cli, "calibrate", *[os.path.join(captures, n) for n in names], "-o", learned,
                          "--report", report_png], capture_output=True, text=True)
    print(run.stdout + run.stderr, end="", flush=True)
    check(run.returncode == 0 and "the cloth showed in two of them or more at every pixel" in run.stdout,
          f"vantelo-cli calibrate learns the table, under the colours on their spots and the rack too "
          f"(exit {run.returncode})")
    diff = differing_pixels(learned, table)
    check(diff == 0, f"the learned table is the game's table, pixel for pixel ({diff} pixels differ)")

    # Vantelo again, now with the learned table beside it: a new scene is recognised.
    path, balls = scenes[-1]
    vantelo, up = start_vantelo(folder)
    check(bool(up), "Vantelo starts again with table800.png beside it")
    proc, ready = start_game(a.game, os.path.join(out, "game-new.log"), ORIGIN, path, table=table)
    check(ready, "the stand-in game shows a new scene")
    listener.drain()
    trigger(ORIGIN, balls)
    got = listener.ball_list(15)
    # For the picture: the aim that follows the list shows its ring around the cue ball.
    wait_for(lambda: cue_ring_shown(Grab(*ORIGIN, *TABLE_800), ORIGIN, balls[0][:2]), 5)
    Shot(os.path.join(out, "calibrate-recognised.png"))
    want_cue, want_balls = balls[0][:2], sorted(b[:2] for b in balls[1:])
    check(lists_every_ball(got, balls),
          f"Vantelo recognises every ball on the learned table, the colours on their spots among them: "
          f"got {got}, want {(want_cue, want_balls)}")
    xdo("key", "Escape")
    stop(proc)
    stop(vantelo)
    return report()


if __name__ == "__main__":
    sys.exit(main())
