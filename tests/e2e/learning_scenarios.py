#!/usr/bin/env python3
"""Vantelo learns the player's table by itself, under Wine: the stand-in game draws a table that is
not ours, Vantelo.exe starts with no table file beside it and the learning at its default, and is
triggered over the frames of play (the rack first, the colours on their spots in most). A balloon
says that the table picture does not fit and that Vantelo learns it; table800.png then appears
beside Vantelo.exe, equal to the game's table, and the next trigger's ball list over the link
holds every ball of the frame. A capture taken with the link window over the table is left out:
taken when it would have completed the learning, no file comes of it, and once the file exists
it is not changed by such a capture.

Vantelo.ini sets the link only (remote mode and the address of this script's listener), so that
the ball lists can be read. Runs inside an X display with WINEPREFIX set (see run_table_e2e.sh).
Screenshots and logs stay in the output folder. Exits non-zero when a check fails.
"""
import argparse
import os
import sys
import time

from harness import (Peer, Shot, TABLE_800, balloons, balloons_gone, capture_datagrams, check, differing_pixels, drag,
                     geometry, holds, install, link_window, lists_every_ball, overlaps, report, scene_files,
                     start_game, start_vantelo, stop, trigger, variant_table, visible_window_ids, wait_for, xdo)

ORIGIN = (100, 50)  # the game window's client area on the screen
TABLE = (*ORIGIN, *TABLE_800)
LOCAL_PORT, PEER_PORT = 47350, 47351
PLAY = 8        # captures of play: the break-off twice, then six; the last completes the learning
LEARN_WAIT = 60  # seconds the learning may take on a busy machine
# Seconds the learned file is watched after a capture that must not change it: the capture that
# completes the learning has the file written about a second and a half after its trigger here.
KEPT_WATCH = 2.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True, help="Vantelo.exe")
    ap.add_argument("--game", required=True, help="standin-game.exe")
    ap.add_argument("--cli", required=True, help="the native vantelo-cli")
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    folder = install(os.path.join(out, "run", "vantelo"), a.exe,
                     f"[SETTINGS]\nChkRemote=-1\n[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort={PEER_PORT}\n"
                     f"LocalPort={LOCAL_PORT}\n")
    learned = os.path.join(folder, "table800.png")

    table = variant_table(a.cli, out)
    scenes = scene_files(out, PLAY, 2027)

    listener = Peer(PEER_PORT)
    before = visible_window_ids()
    vantelo, up = start_vantelo(folder)
    check(bool(up), "Vantelo starts with no table file beside it")

    # The link window opens over the game's table; a player moves it aside to see the table.
    link = wait_for(link_window, 20)
    check(bool(link), "the link settings window opens")
    if link:
        check(bool(drag(link, (920, 560))), "the link settings window is moved off the table")

    game = None
    t0 = time.monotonic()
    for i, (path, balls) in enumerate(scenes[:PLAY - 1]):
        game, ready = start_game(a.game, os.path.join(out, f"game{i}.log"), ORIGIN, path, table=table)
        if not ready:
            check(False, f"the stand-in game shows scene {i}")
            stop(game)
            continue
        listener.drain()
        trigger(ORIGIN, balls)
        got = capture_datagrams(listener)
        check("[END]" in got, f"scene {i}: Vantelo captures the game")
        if i == 0:
            shown = wait_for(lambda: balloons(before), 15)
            shot = Shot(os.path.join(out, "learning-notice-full.png"))
            if shown:
                x, y, w, h = geometry(shown[0])
                shot.crop(os.path.join(out, "vantelo-learning.png"), x, y, w, h)
            check(len(shown or []) == 1, f"a balloon from the tray icon says the table picture does not fit and "
                                         f"that Vantelo learns it ({len(shown or [])} shown)")
            # The balloon lies over the game's table here, and a capture with another program's
            # window over the table is not learned from: the player plays on once it has gone.
            check(balloons_gone(before), "the balloon goes again")
        xdo("key", "Escape")
        stop(game)
    check(not os.path.exists(learned), "no table800.png while the cloth under a colour on its spot never showed twice")

    # The capture that would complete the learning, taken with the link window over the table.
    path, balls = scenes[PLAY - 1]
    game, ready = start_game(a.game, os.path.join(out, "game-covered.log"), ORIGIN, path, table=table)
    check(ready, "the stand-in game shows the last scene of play")
    if link:
        check(bool(drag(link, (ORIGIN[0] + 420, ORIGIN[1] + 300))) and overlaps(geometry(link), TABLE),
              "the link settings window is dragged over the table")
    listener.drain()
    trigger(ORIGIN, balls)
    check("[END]" in capture_datagrams(listener), "Vantelo captures the game with its link window over the table")
    asked = wait_for(lambda: balloons(before), 15)
    check(bool(asked), "a balloon asks the player to move Vantelo's window off the table")
    check(balloons_gone(before), "the balloon goes again")
    # By now the learning of that capture would long be done, were it taken in.
    check(not os.path.exists(learned), "the capture with the link window over the table is left out: no table800.png")
    xdo("key", "Escape")

    # The same frame again with the table clear: the learning completes.
    if link:
        check(bool(drag(link, (920, 560))) and not overlaps(geometry(link), TABLE),
              "the link settings window is moved off the table again")
    listener.drain()
    t_last = time.monotonic()
    trigger(ORIGIN, balls)
    check("[END]" in capture_datagrams(listener), "Vantelo captures the last scene of play with the table clear")
    appeared = wait_for(lambda: os.path.exists(learned), LEARN_WAIT)
    print(f"  table800.png after {PLAY + 1} triggers ({PLAY} of them clean), "
          f"{time.monotonic() - t0:.1f} s after the first, {time.monotonic() - t_last:.1f} s after the last",
          flush=True)
    check(bool(appeared), f"table800.png appears beside Vantelo.exe after {PLAY + 1} triggers")
    diff = differing_pixels(learned, table)
    check(diff == 0, f"the learned table is the game's table, pixel for pixel ({diff} pixels differ)")
    again = wait_for(lambda: balloons(before), 15)
    Shot(os.path.join(out, "learned-notice-full.png"))
    check(bool(again), "a balloon says that Vantelo learned the table and uses it")
    check(balloons_gone(before), "the balloon goes again")
    xdo("key", "Escape")
    stop(game)

    # A new frame, the colours on their spots: the next trigger sends every ball.
    path, balls = scenes[PLAY]
    game, ready = start_game(a.game, os.path.join(out, "game-new.log"), ORIGIN, path, table=table)
    check(ready, "the stand-in game shows a new frame")
    listener.drain()
    trigger(ORIGIN, balls)
    got = listener.ball_list(15)
    Shot(os.path.join(out, "learned-recognised.png"))
    want_cue, want_balls = balls[0][:2], sorted(b[:2] for b in balls[1:])
    check(lists_every_ball(got, balls),
          f"the next trigger's ball list holds every ball of the frame, the colours on their spots among them: "
          f"got {got}, want {(want_cue, want_balls)}")
    xdo("key", "Escape")

    # The link window over the table again: that capture changes nothing of the learned file.
    kept = open(learned, "rb").read() if os.path.exists(learned) else b""
    if link:
        drag(link, (ORIGIN[0] + 420, ORIGIN[1] + 300))
    listener.drain()
    trigger(ORIGIN, balls)
    capture_datagrams(listener)
    same = holds(lambda: os.path.exists(learned) and open(learned, "rb").read() == kept, KEPT_WATCH, every=0.2)
    check(bool(kept) and same, "a capture with the link window over the table leaves the learned file as it was")
    xdo("key", "Escape")
    stop(game)
    stop(vantelo)
    names = sorted(os.listdir(folder))
    check(names == ["Vantelo.exe", "Vantelo.ini", "table800.png"], f"nothing else is left beside Vantelo.exe: {names}")
    return report()


if __name__ == "__main__":
    sys.exit(main())
