#!/usr/bin/env python3
"""Every capture shows the game's own pixels only: Vantelo.exe under Wine against the stand-in game
that paints only when asked, and slowly. A held right button and a held F1 capture again and again
over the aim that Vantelo draws; the link settings window lies over the table, first where it
opens, then dragged over a ball. Every capture must send the ball list that recognition finds in
the game's own picture, and every capture that Vantelo saves (SaveCaptures=1) must equal that
picture pixel for pixel. Then the game stops answering for a while: Vantelo must not wait for it
beyond its bound, and captures again once the game answers.

Runs inside an X display with WINEPREFIX set (see run_clean_capture_e2e.sh). Screenshots, the
saved captures and the logs stay in the output folder. Exits non-zero when a check fails.
"""
import argparse
import json
import os
import subprocess
import sys
import time

from harness import (TABLE_800, Grab, Recorder, Shot, check, cloth_pixels, cursor, differing_pixels, drag, geometry,
                     icon_centre, install, link_window, log_has, overlaps, point, read_scene, report, start_game,
                     start_vantelo, stop, tray_window, wait_for, xdo)

LEFT, TOP = 100, 50          # the game window's client area on the screen
WIDTH, HEIGHT = TABLE_800    # the 800 layout's capture
LOCAL_PORT, PEER_PORT = 47330, 47331
PAINT_DELAY_MS = 40          # every paint of the game takes this long
STALL_MS = 3000              # a middle click stops the game answering this long


def captures_in(messages):
    """(captures, ball lists) among datagrams: a capture that finds the cue ball sends one end
    notice and its ball list, one that does not sends two end notices."""
    lists = [m for m in messages if m.startswith("[VLN]") or m.startswith("[VLM]")]
    ends = sum(1 for m in messages if m == "[END]")
    return len(lists) + max(ends - len(lists), 0) // 2, lists


class Scenario:
    def __init__(self, a, out, folder, listener, expected, frame):
        self.a, self.out, self.folder, self.listener = a, out, folder, listener
        self.expected, self.frame = expected, frame
        self.captures = os.path.join(folder, "captures")
        self.balls = [(x, y) for x, y, _ in read_scene(a.scene)]

    def free_point(self):
        """A point of the table away from the balls and from Vantelo's link window (screen)."""
        link = link_window()
        box = geometry(link) if link else (0, 0, 0, 0)
        for y in range(400, 40, -20):
            for x in range(60, 760, 20):
                sx, sy = LEFT + x, TOP + y
                if any(abs(x - bx) < 30 and abs(y - by) < 30 for bx, by in self.balls):
                    continue
                if box[0] - 10 <= sx < box[0] + box[2] + 10 and box[1] - 10 <= sy < box[1] + box[3] + 10:
                    continue
                return sx, sy
        return LEFT + 400, TOP + 420

    def saved(self):
        return set(os.listdir(self.captures)) if os.path.isdir(self.captures) else set()

    def hold(self, name, press, release, seconds=1.5):
        """Holds a trigger over the table: every capture of the hold must give the scene's list,
        and every saved capture must equal the game's picture."""
        point(*self.free_point())
        before = self.saved()
        mark = len(self.listener.got)
        t0 = time.monotonic()
        press()
        time.sleep(seconds)  # the length of the hold is the point: captures again and again
        release()
        self.listener.quiet(1.0)
        Shot(os.path.join(self.out, f"{name}.png"))
        messages = [m for m, t in self.listener.got[mark:]]
        captures, lists = captures_in(messages)
        wrong = [m for m in lists if m != self.expected]
        # How many captures fit into the hold depends on the machine; each one after the first
        # comes after the aim drew on the game.
        check(captures >= 2 and len(lists) == captures and not wrong,
              f"{name}: {captures} captures in {seconds} s, {len(lists)} ball lists, {len(wrong)} of them not the "
              f"scene's" + (f" (first: {wrong[0][:80]}...)" if wrong else ""))
        # The writer thread finishes soon after the last capture.
        new = sorted(wait_for(lambda: (self.saved() - before) if len(self.saved() - before) >= captures else None, 10)
                     or (self.saved() - before))
        diffs = [differing_pixels(os.path.join(self.captures, n), self.frame) for n in new]
        check(len(new) == captures and all(d == 0 for d in diffs),
              f"{name}: {len(new)} saved captures equal the game's picture pixel for pixel "
              f"(differing pixels: {diffs})")
        # Escape ends the aim that the last capture began, and the end notice says so.
        mark = len(self.listener.got)
        xdo("key", "Escape")
        self.listener.arrived(lambda m: m == "[END]", mark, 5)
        return time.monotonic() - t0

    def show_link_window(self):
        """A left click on the tray icon, as a player brings the link settings window forward."""
        box = geometry(tray_window())
        _, icon = cloth_pixels(Grab(*box), box)
        if icon:
            point(*icon_centre(icon))
            xdo("click", 1)
        return bool(icon)

    def drag_link_window_over(self, ball):
        """Drags the link window by its caption so that its middle lies over `ball` (window
        pixels of the game)."""
        check(self.show_link_window(), "a click on the tray icon brings the link settings window forward")
        link = link_window()
        if not link:
            check(False, "the link settings window is shown")
            return None
        _, _, w, h = geometry(link)
        to = (LEFT + ball[0] - w // 2, TOP + ball[1] - h // 2)
        # The drag waits for the window to come forward under its caption.
        moved = drag(link, to)
        box = geometry(link)
        check(bool(moved), f"the link settings window is dragged over the ball at {ball} (now at {box[:2]})")
        return box

    def stall(self):
        """The game stops answering for STALL_MS: Vantelo must never wait for it beyond its bound.
        Dovrel's side asks for a capture and then for a cursor move ("[VTL]", "[BSP]") again and
        again meanwhile; Vantelo answers both on its one thread, so the time until the cursor
        arrives is the time the capture held Vantelo up. (Dovrel's requests stand in for the
        trigger keys: under Wine, input over a program that hangs does not reach the others.)
        Captures that cannot be made clean are skipped; they come again once the game answers."""
        point(*self.free_point())
        xdo("click", 3)  # an aim, drawn on the game
        self.listener.quiet(0.5)
        stalled_at = self.free_point()
        log = os.path.join(self.out, "game.log")
        xdo("mousemove", *stalled_at)
        mark = len(self.listener.got)
        xdo("click", 2)
        began = wait_for(lambda: log_has(log, "stall "), 5)
        t_stall = time.monotonic()
        latencies = []
        k = 0
        while time.monotonic() - t_stall < STALL_MS / 1000 - 0.6:
            wx, wy = stalled_at[0] - LEFT + 20 * (k % 2), stalled_at[1] - TOP
            k += 1
            sent = time.monotonic()
            self.listener.send("[VTL]", LOCAL_PORT)
            self.listener.send(f"[BSP][{wx},{wy}]", LOCAL_PORT)
            arrived = wait_for(lambda: cursor() == (LEFT + wx, TOP + wy), 5)
            latencies.append(time.monotonic() - sent if arrived else None)
        over = wait_for(lambda: log_has(log, "stall over"), 10)
        during = [m for m, t in self.listener.got[mark:] if t > t_stall]
        _, lists = captures_in(during)
        worst = None if None in latencies or not latencies else max(latencies)
        print(f"  the game hung {STALL_MS} ms: {len(latencies)} captures and cursor moves asked for meanwhile, "
              f"the moves done after {sorted(round(t * 1000) for t in latencies if t is not None)} ms; "
              f"{len(lists)} ball lists", flush=True)
        check(bool(began) and bool(over) and len(latencies) >= 3 and worst is not None and worst < 1.5,
              f"while the game does not answer, Vantelo takes each capture request (and skips it) and the cursor move "
              f"after it within {worst and round(worst * 1000)} ms (the game hung {STALL_MS} ms)")
        check(not lists, f"no capture while the game hung: it could not be made clean ({len(lists)} ball lists)")
        # The captures skipped meanwhile come once the game answers: the hold counts none of them.
        self.listener.quiet(1.0)
        self.hold("after-the-stall", lambda: xdo("keydown", "F1"), lambda: xdo("keyup", "F1"), 1.0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True, help="Vantelo.exe")
    ap.add_argument("--game", required=True, help="standin-game.exe")
    ap.add_argument("--probe", required=True, help="e2e-probe.exe, for the game's picture")
    ap.add_argument("--cli", required=True, help="the native vantelo-cli, for the expected ball list")
    ap.add_argument("--scene", required=True, help="the scene the game shows (800 layout)")
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    folder = install(os.path.join(out, "run", "vantelo"), a.exe,
                     "[SETTINGS]\nChkRemote=-1\n[DEBUG]\nSaveCaptures=1\n"
                     f"[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort={PEER_PORT}\nLocalPort={LOCAL_PORT}\n")

    # The game's own picture and the ball list that recognition finds in it.
    frame = os.path.join(out, "game-frame.png")
    subprocess.run(["wine", a.probe, "frame", "--scene", a.scene, "--width", "800", "--out", frame],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    scan = subprocess.run([a.cli, "scan", frame], capture_output=True, text=True)
    expected = json.loads(scan.stdout)["message"] if scan.returncode == 0 else None
    check(bool(expected), f"the scene's ball list: {expected and expected[:60]}...")
    if not expected:
        return report()

    game, ready = start_game(a.game, os.path.join(out, "game.log"), (LEFT, TOP), a.scene, repaint_ms=0,
                             options=("--paint-delay-ms", str(PAINT_DELAY_MS), "--stall-ms", str(STALL_MS)),
                             quit_after_ms=600000)
    check(ready, "the stand-in game starts, painting only when asked")
    listener = Recorder(PEER_PORT)
    vantelo, tray = start_vantelo(folder)
    up = tray and wait_for(link_window, 15)
    check(bool(up), "Vantelo starts with its link settings window")
    t0 = time.monotonic()
    try:
        if up:
            s = Scenario(a, out, folder, listener, expected, frame)
            box = geometry(link_window())
            print(f"  the link settings window opened at {box[:2]}, {box[2]}x{box[3]}; over the table: "
                  f"{overlaps(box, (LEFT, TOP, WIDTH, HEIGHT))}", flush=True)
            # F1 first: no click has brought the game in front of the link window yet.
            s.hold("f1-held", lambda: xdo("keydown", "F1"), lambda: xdo("keyup", "F1"))
            s.hold("right-button-held", lambda: xdo("mousedown", 3), lambda: xdo("mouseup", 3))
            # The yellow ball in the middle of the scene: the window covers it and its neighbours.
            dragged = s.drag_link_window_over((519, 265))
            if dragged:
                s.hold("link-window-over-a-ball", lambda: xdo("keydown", "F1"), lambda: xdo("keyup", "F1"))
                check(geometry(link_window()) == dragged,
                      f"the link settings window is back where it was dragged after every capture "
                      f"({geometry(link_window())[:2]})")
            s.stall()
    finally:
        print(f"  scenarios took {time.monotonic() - t0:.0f} s", flush=True)
        listener.close()
        for proc in (vantelo, game):
            stop(proc)
    return report()


if __name__ == "__main__":
    sys.exit(main())
