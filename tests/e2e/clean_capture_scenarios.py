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
import re
import shutil
import socket
import subprocess
import sys
import threading
import time

from dovrel_scenarios import Shot, geometry, wait_for, xdo
from screen import Grab
from vantelo_scenarios import cloth_pixels, tray_window

LEFT, TOP = 100, 50          # the game window's client area on the screen
WIDTH, HEIGHT = 800, 436     # the 800 layout's capture
LOCAL_PORT, PEER_PORT = 47330, 47331
PAINT_DELAY_MS = 40          # every paint of the game takes this long
STALL_MS = 3000              # a middle click stops the game answering this long
LINK_TITLE = "连接设置"
failures = []
passes = []


def check(ok, what):
    print(("PASS " if ok else "FAIL ") + what, flush=True)
    (passes if ok else failures).append(what)


class Listener:
    """Dovrel's address: every datagram Vantelo sends, with its arrival time, on a thread."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 22)
        self.sock.bind(("127.0.0.1", PEER_PORT))
        self.sock.settimeout(0.2)
        self.got = []
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.listen)
        self.thread.start()

    def listen(self):
        while not self.stop.is_set():
            try:
                self.got.append((self.sock.recv(8192).decode("ascii", "replace"), time.monotonic()))
            except socket.timeout:
                pass

    def quiet(self, seconds, limit=30.0):
        """Waits until nothing arrived for `seconds` (a slow machine delays, it does not lose)."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            last = self.got[-1][1] if self.got else 0
            if time.monotonic() - last >= seconds:
                return
            time.sleep(0.05)

    def close(self):
        self.stop.set()
        self.thread.join()
        self.sock.close()


def captures_in(messages):
    """(captures, ball lists) among datagrams: a capture that finds the cue ball sends one end
    notice and its ball list, one that does not sends two end notices."""
    lists = [m for m in messages if m.startswith("[VLN]") or m.startswith("[VLM]")]
    ends = sum(1 for m in messages if m == "[END]")
    return len(lists) + max(ends - len(lists), 0) // 2, lists


def cursor():
    out = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True).stdout
    m = re.match(r"x:(\d+) y:(\d+)", out)
    return (int(m.group(1)), int(m.group(2))) if m else None


def link_window():
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{LINK_TITLE}$"], capture_output=True,
                         text=True).stdout.split()
    return ids[0] if ids else None


def overlaps_table(box):
    x, y, w, h = box
    return x < LEFT + WIDTH and LEFT < x + w and y < TOP + HEIGHT and TOP < y + h


class Scenario:
    def __init__(self, a, out, folder, listener, expected, frame):
        self.a, self.out, self.folder, self.listener = a, out, folder, listener
        self.expected, self.frame = expected, frame
        self.captures = os.path.join(folder, "captures")
        self.balls = [tuple(map(int, line.split(",")[:2])) for line in open(a.scene)
                      if line.strip() and not line.startswith("#")]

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

    def differing(self, path):
        r = subprocess.run(["compare", "-metric", "AE", path, self.frame, "null:"], capture_output=True, text=True)
        try:
            return int(float(r.stderr.split()[0]))
        except (ValueError, IndexError):
            return None

    def hold(self, name, press, release, seconds=1.5):
        """Holds a trigger over the table: every capture of the hold must give the scene's list,
        and every saved capture must equal the game's picture."""
        xdo("mousemove", *self.free_point())
        time.sleep(0.3)
        before = self.saved()
        mark = len(self.listener.got)
        t0 = time.monotonic()
        press()
        time.sleep(seconds)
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
        diffs = [self.differing(os.path.join(self.captures, n)) for n in new]
        check(len(new) == captures and all(d == 0 for d in diffs),
              f"{name}: {len(new)} saved captures equal the game's picture pixel for pixel "
              f"(differing pixels: {diffs})")
        xdo("key", "Escape")
        time.sleep(0.5)
        return time.monotonic() - t0

    def show_link_window(self):
        """A left click on the tray icon, as a player brings the link settings window forward."""
        box = geometry(tray_window())
        _, icon = cloth_pixels(Grab(*box), box)
        if icon:
            xdo("mousemove", (icon[0] + icon[2]) // 2, (icon[1] + icon[3]) // 2)
            time.sleep(0.3)
            xdo("click", 1)
            time.sleep(0.5)
        return bool(icon)

    def drag_link_window_over(self, ball):
        """Drags the link window by its caption so that its middle lies over `ball` (window
        pixels of the game)."""
        check(self.show_link_window(), "a click on the tray icon brings the link settings window forward")
        link = link_window()
        if not link:
            check(False, "the link settings window is shown")
            return None
        x, y, w, h = geometry(link)
        grab = (x + w // 3, y + 8)  # the caption, away from the close button
        to = (LEFT + ball[0] - w // 2, TOP + ball[1] - h // 2)
        xdo("mousemove", *grab)
        time.sleep(0.3)
        xdo("mousedown", 1)
        for k in range(1, 11):
            xdo("mousemove", grab[0] + (to[0] - x) * k // 10, grab[1] + (to[1] - y) * k // 10)
            time.sleep(0.05)
        xdo("mouseup", 1)
        moved = wait_for(lambda: (lambda g: g if abs(g[0] - to[0]) <= 2 and abs(g[1] - to[1]) <= 2 else None)(
            geometry(link)), 5)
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
        xdo("mousemove", *self.free_point())
        time.sleep(0.3)
        xdo("click", 3)  # an aim, drawn on the game
        self.listener.quiet(0.5)
        stalled_at = self.free_point()
        log = os.path.join(self.out, "game.log")
        xdo("mousemove", *stalled_at)
        mark = len(self.listener.got)
        xdo("click", 2)
        began = wait_for(lambda: "stall " in open(log).read(), 5)
        t_stall = time.monotonic()
        latencies = []
        k = 0
        peer = ("127.0.0.1", LOCAL_PORT)
        while time.monotonic() - t_stall < STALL_MS / 1000 - 0.6:
            wx, wy = stalled_at[0] - LEFT + 20 * (k % 2), stalled_at[1] - TOP
            k += 1
            sent = time.monotonic()
            self.listener.sock.sendto(b"[VTL]", peer)
            self.listener.sock.sendto(f"[BSP][{wx},{wy}]".encode("ascii"), peer)
            arrived = wait_for(lambda: cursor() == (LEFT + wx, TOP + wy), 5)
            latencies.append(time.monotonic() - sent if arrived else None)
        over = wait_for(lambda: "stall over" in open(log).read(), 10)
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
        time.sleep(0.5)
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
    folder = os.path.join(out, "run", "vantelo")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(a.exe, os.path.join(folder, "Vantelo.exe"))
    with open(os.path.join(folder, "Vantelo.ini"), "w", newline="\r\n") as f:
        f.write("[SETTINGS]\nChkRemote=-1\n[DEBUG]\nSaveCaptures=1\n"
                f"[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort={PEER_PORT}\nLocalPort={LOCAL_PORT}\n")

    # The game's own picture and the ball list that recognition finds in it.
    frame = os.path.join(out, "game-frame.png")
    subprocess.run(["wine", a.probe, "frame", "--scene", a.scene, "--width", "800", "--out", frame],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    scan = subprocess.run([a.cli, "scan", frame], capture_output=True, text=True)
    expected = json.loads(scan.stdout)["message"] if scan.returncode == 0 else None
    check(bool(expected), f"the scene's ball list: {expected and expected[:60]}...")
    if not expected:
        return 1

    log = os.path.join(out, "game.log")
    open(log, "w").close()
    game = subprocess.Popen(["wine", a.game, "--width", "800", "--at", f"{LEFT},{TOP}", "--scene", a.scene,
                             "--paint-delay-ms", str(PAINT_DELAY_MS), "--stall-ms", str(STALL_MS), "--log", log,
                             "--quit-after-ms", "600000"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check(bool(wait_for(lambda: "ready" in open(log).read(), 30)), "the stand-in game starts, painting only when asked")
    listener = Listener()
    vantelo = subprocess.Popen(["wine", "Vantelo.exe"], cwd=folder, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    up = wait_for(tray_window, 30) and wait_for(link_window, 15)
    check(bool(up), "Vantelo starts with its link settings window")
    t0 = time.monotonic()
    try:
        if up:
            s = Scenario(a, out, folder, listener, expected, frame)
            time.sleep(1.0)
            box = geometry(link_window())
            print(f"  the link settings window opened at {box[:2]}, {box[2]}x{box[3]}; over the table: "
                  f"{overlaps_table(box)}", flush=True)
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
            if proc.poll() is None:
                proc.kill()
            proc.wait(30)
    print(f"{len(passes)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
