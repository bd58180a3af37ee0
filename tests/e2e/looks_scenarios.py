#!/usr/bin/env python3
"""Balls drawn as other games draw them, under Wine: the stand-in game shows its table with a felt of
coarse grain and its balls in each look it offers (crisp, the game's own; soft, an edge blended with
the cloth; shadow, a soft shadow down and right; large, a pixel larger in radius).

First Vantelo.exe with the matching empty table beside it (table800.png, the grainy felt as
vantelo-cli render-table draws it) is triggered over each look: it aims, and the ball list it
sends over the link is the one vantelo-cli scan finds in the same picture, every ball of the scene
within a pixel of its centre; for the larger balls a balloon says that they are drawn larger than
the diameter setting. Then Vantelo.exe with no table file beside it is triggered over a frame of
play with soft shadowed balls on that felt until it writes table800.png, equal to the game's
table; the next trigger over a new frame sends that frame's exact ball list.

Vantelo.ini sets the link only (remote mode and the address of this script's listener). Runs
inside an X display with WINEPREFIX set (see run_table_e2e.sh). Screenshots and logs stay in the
output folder. Exits non-zero when a check fails.
"""
import argparse
import json
import os
import subprocess
import sys
import time

from harness import (Peer, SCENES, Shot, ball_points, balloons, balloons_gone, capture_datagrams, check,
                     differing_pixels, drag, geometry, install, link_window, read_scene, report, scene_files,
                     start_game, start_vantelo, stop, trigger, visible_window_ids, wait_for, xdo)

ORIGIN = (100, 50)  # the game window's client area on the screen
LOCAL_PORT, PEER_PORT = 47360, 47361
GRAIN = 25  # levels each channel of the felt may stray either way
LOOKS = ("crisp", "soft", "shadow", "large")
LEARNING_LOOK = "shadow"
PLAY = 8         # captures of play: the break-off twice, then six; the last completes the learning
LEARN_WAIT = 60  # seconds the learning may take on a busy machine


def scanned(cli, out, name, balls, look, table):
    """The ball list that vantelo-cli scan finds in the scene `balls` drawn in `look` on the grainy
    felt, against `table`, as ball_points gives it; and scan's JSON."""
    picture = os.path.join(out, f"{name}.png")
    cue = balls[0]
    args = [cli, "render-scene", "--layout", "800", "--look", look, "--grain", str(GRAIN), "--cue", f"{cue[0]},{cue[1]}"]
    for x, y, colour in balls[1:]:
        args += ["--ball", f"{x},{y},{colour}"]
    subprocess.run(args + ["--out", picture], check=True)
    result = json.loads(subprocess.run([cli, "scan", picture, "--reference", table], check=True, capture_output=True,
                                       text=True).stdout)
    return ball_points(result["message"]), result


def near_every_ball(got, balls):
    """Whether a ball list holds the cue ball of `balls` and every other ball, each within a pixel
    of its centre."""
    if got is None or len(got[1]) != len(balls) - 1:
        return False
    near = lambda a, b: abs(a[0] - b[0]) <= 1 and abs(a[1] - b[1]) <= 1
    return near(got[0], balls[0]) and all(sum(near(p, b) for p in got[1]) == 1 for b in balls[1:])


def ini():
    return (f"[SETTINGS]\nChkRemote=-1\n[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort={PEER_PORT}\n"
            f"LocalPort={LOCAL_PORT}\n")


def started(folder, what):
    """Vantelo.exe of `folder` started, its link settings window moved off the table: (process, the
    windows shown before it, to tell its balloons by)."""
    before = visible_window_ids()
    vantelo, up = start_vantelo(folder)
    check(bool(up), f"Vantelo starts {what}")
    link = wait_for(link_window, 20)
    if link:
        check(bool(drag(link, (920, 560))), "the link settings window is moved off the table")
    return vantelo, before


def each_look(a, out, listener, felt):
    """Vantelo with the felt beside it, triggered over every look."""
    folder = install(os.path.join(out, "run", "looks"), a.exe, ini())
    subprocess.run(["cp", felt, os.path.join(folder, "table800.png")], check=True)
    scene = os.path.join(SCENES, "scene22_800.txt")
    balls = read_scene(scene)
    vantelo, before = started(folder, "with the grainy felt's table beside it")
    for look in LOOKS:
        game, ready = start_game(a.game, os.path.join(out, f"game-{look}.log"), ORIGIN, scene,
                                 options=("--look", look, "--grain", str(GRAIN)))
        check(ready, f"{look}: the stand-in game shows its balls on the grainy felt")
        want, scan = scanned(a.cli, out, f"scene-{look}", balls, look, felt)
        listener.drain()
        trigger(ORIGIN, balls)
        got = listener.ball_list(15)
        Shot(os.path.join(out, f"aim-{look}.png"))
        check(got == want, f"{look}: the ball list is the one vantelo-cli scan finds: got {got}, want {want}")
        check(near_every_ball(got, balls), f"{look}: it holds every ball of the scene within a pixel of its centre")
        if look == "large":
            told = wait_for(lambda: balloons(before), 15)
            if told:
                x, y, w, h = geometry(told[0])
                Shot(os.path.join(out, "ball-size-notice-full.png")).crop(os.path.join(out, "vantelo-ball-size.png"), x, y, w, h)
            check(bool(told) and scan["ball_size"]["other"],
                  f"{look}: a balloon says the balls are drawn larger than the setting, about "
                  f"{scan['ball_size']['seen_diameter']} pixels across")
            check(balloons_gone(before), "the balloon goes again")
        xdo("key", "Escape")
        stop(game)
    stop(vantelo)


def learns(a, out, listener, felt):
    """Vantelo with no table file beside it, triggered over a frame of play of soft shadowed balls
    on the grainy felt."""
    folder = install(os.path.join(out, "run", "learning"), a.exe, ini())
    learned = os.path.join(folder, "table800.png")
    scenes = scene_files(out, PLAY, 2031)
    vantelo, before = started(folder, "with no table file beside it")
    options = ("--look", LEARNING_LOOK, "--grain", str(GRAIN))
    t0 = time.monotonic()
    for i, (path, balls) in enumerate(scenes[:PLAY]):
        game, ready = start_game(a.game, os.path.join(out, f"play{i}.log"), ORIGIN, path, options=options)
        check(ready, f"play {i}: the stand-in game shows soft shadowed balls on the grainy felt")
        listener.drain()
        trigger(ORIGIN, balls)
        check("[END]" in capture_datagrams(listener), f"play {i}: Vantelo captures the game")
        if i == 0:
            check(bool(wait_for(lambda: balloons(before), 15)), "a balloon says Vantelo learns the game's table")
            check(balloons_gone(before), "the balloon goes again")
        xdo("key", "Escape")
        stop(game)
    appeared = wait_for(lambda: os.path.exists(learned), LEARN_WAIT)
    print(f"  table800.png after {PLAY} triggers, {time.monotonic() - t0:.1f} s after the first", flush=True)
    check(bool(appeared), f"table800.png appears beside Vantelo.exe after {PLAY} triggers")
    diff = differing_pixels(learned, felt) if appeared else None
    check(diff == 0, f"the learned table is the game's grainy felt, pixel for pixel ({diff} pixels differ)")
    if wait_for(lambda: balloons(before), 15):
        check(balloons_gone(before), "the balloon that the table was learned goes again")

    path, balls = scenes[PLAY]
    game, ready = start_game(a.game, os.path.join(out, "play-new.log"), ORIGIN, path, options=options)
    check(ready, "the stand-in game shows a new frame")
    want, _ = scanned(a.cli, out, "scene-new", balls, LEARNING_LOOK, felt)
    listener.drain()
    trigger(ORIGIN, balls)
    got = listener.ball_list(15)
    Shot(os.path.join(out, "learned-aim.png"))
    check(got == want and near_every_ball(got, balls),
          f"on the learned table the next trigger sends the frame's exact ball list: got {got}, want {want}")
    xdo("key", "Escape")
    stop(game)
    stop(vantelo)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True, help="Vantelo.exe")
    ap.add_argument("--game", required=True, help="standin-game.exe")
    ap.add_argument("--cli", required=True, help="the native vantelo-cli")
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    felt = os.path.join(out, "felt800.png")
    subprocess.run([a.cli, "render-table", "--layout", "800", "--grain", str(GRAIN), "--out", felt], check=True)
    listener = Peer(PEER_PORT)
    each_look(a, out, listener, felt)
    learns(a, out, listener, felt)
    return report()


if __name__ == "__main__":
    sys.exit(main())
