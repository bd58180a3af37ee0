#!/usr/bin/env python3
"""Dovrel.exe as a real process under Wine, driven over UDP on 127.0.0.1 and by synthetic input.

Runs inside an X display with WINEPREFIX set (see run_dovrel_e2e.sh). Every datagram goes to
127.0.0.1. Screenshots are kept in the output folder. Exits non-zero when a check fails.
"""
import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import time

from harness import (DOVREL_FRAME, Grab, Peer, Shot, check, click_and_collect, dovrel_cloth_grey, flood, geometry, holds,
                     install, point, predict, report, rgb_of, rss_kib, shot_when, start, stop, wait_for, windows_named,
                     xdo)

CATCH_UP = 1.0  # seconds for Dovrel to read what queued during a flood before its memory is read
HOTKEY_TICK = 0.2  # Dovrel's key timer, seconds
# Seconds Dovrel's view is watched after a stranger's ball list: Dovrel draws a list it takes on its
# next 50 ms tick, and a taken list shows within a second here.
STRANGER_WATCH = 1.5


def ball_list(tag, cue, balls):
    return f"{tag}[{len(balls) - 1}][{cue[0]},{cue[1]}]" + "".join(f"[{x},{y},{c}]" for x, y, c in balls)


def hold_trigger_key(peer, key, seconds):
    """Holds `key` for about `seconds` and counts the [VTL] messages, with the bounds that the time
    which really passed allows.

    The key is surely down between the end of the key-down command and the start of the key-up
    command (held_min), and at most between the start of the one and the end of the other, or the
    arrival of the last message if that came later: a busy Dovrel may notice the key-up late
    (held_max). Dovrel's timer ticks on a fixed 200 ms grid and sends once per tick while the key
    is down. At most: the grid's ticks within held_max, one more at an edge, and one tick that was
    due before the key went down but ran late, after it. At least: the grid's ticks within
    held_min, less one that runs only just after the key-up, and less the ticks seen to be late
    (a gap of more than one tick between messages, measured while the key was down); always one.
    """
    peer.drain(0.3)
    arrivals = []
    t0 = time.monotonic()
    xdo("keydown", key)
    t1 = time.monotonic()
    while (left := t1 + seconds - time.monotonic()) > 0:
        m = peer.receive(left)
        if m is not None:
            arrivals.append(m)
    t2 = time.monotonic()
    xdo("keyup", key)
    t3 = time.monotonic()
    # The rest, until three ticks pass without one.
    after = peer.collect(first_within=3 * HOTKEY_TICK, quiet=3 * HOTKEY_TICK)
    ended = time.monotonic()
    drain = ended - t3
    # The messages stopped: the drain ended in silence, not at its limit (a key stuck down).
    stopped = ended - (after[-1][1] if after else t3) >= 3 * HOTKEY_TICK - 0.01
    got = arrivals + after
    times = [t1] + [t for m, t in arrivals] + [t2]
    missed = sum(max(0, round((b - a) / HOTKEY_TICK) - 1) for a, b in zip(times, times[1:]))
    last = max((t for m, t in got if m == "[VTL]"), default=t3)
    held_min, held_max = t2 - t1, max(t3, last) - t0
    return {
        "count": sum(1 for m, _ in got if m == "[VTL]"),
        "others": [m for m, _ in got if m != "[VTL]"],
        "low": max(1, int(held_min / HOTKEY_TICK) - 1 - missed),
        "high": int(held_max / HOTKEY_TICK) + 2,
        "held_min": held_min,
        "held_max": held_max,
        "missed": missed,
        "drain": drain,
        "stopped": stopped,
    }


# ---------------------------------------------------------------- scenarios

def taken_port(exe, work, out, port):
    holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    holder.bind(("0.0.0.0", port))
    folder = install(os.path.join(work, "taken"), exe, f"[DOVREL]\nRemoteIP=127.0.0.1\nLocalPort={port}\n",
                     "Dovrel.exe")
    proc = start(folder, "Dovrel.exe")
    box = wait_for(lambda: windows_named("Dovrel"), 15)
    check(bool(box), "a taken port shows a message box")
    if box:
        x, y, w, h = geometry(box[0])
        Shot(os.path.join(out, "taken-port-full.png")).crop(os.path.join(out, "dovrel-taken-port.png"), x, y, w, h)
        # Return goes to the focused window: on a busy machine the box may take the focus late,
        # so Return is given again while the program still runs.
        for _ in range(5):
            point(x + w // 2, y + 10)
            xdo("key", "Return")
            try:
                proc.wait(5)
                break
            except subprocess.TimeoutExpired:
                pass
    try:
        code = proc.wait(15)
    except subprocess.TimeoutExpired:
        proc.kill()
        code = None
    check(code == 1, f"after the message box the program ends with code 1 (got {code})")
    holder.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--cli", required=True, help="native vantelo-cli, for the expected prediction")
    ap.add_argument("--out", required=True)
    ap.add_argument("--flood", type=int, default=100_000)
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    work = os.path.join(out, "run")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # Vantelo as Dovrel.ini names it (first_port), and the port it then announces (peer_port).
    peer_port, dovrel_port, first_port = 47100, 47101, 47999

    taken_port(a.exe, work, out, 47111)

    folder = install(os.path.join(work, "dovrel"), a.exe,
                     f"[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort={first_port}\nLocalPort={dovrel_port}\n"
                     "[SETTINGS]\nHotKeyCode=112\n[DEBUG]\nDiameter_Min=22\nDiameter_Max=28\n", "Dovrel.exe")
    peer = Peer(peer_port, dovrel_port)
    proc = start(folder, "Dovrel.exe")
    win = wait_for(lambda: windows_named("Dovrel"), 20)
    check(bool(win), "Dovrel's window appears")
    if not win:
        return report()
    win = win[0]
    wx, wy, ww, wh = geometry(win)
    check((ww, wh) == (806, 461), f"window starts at 806 x 461 (got {ww} x {wh})")
    # The plain table is drawn once its cloth shows grey.
    plain = shot_when(os.path.join(out, "plain-full.png"), lambda shot: dovrel_cloth_grey(shot, (wx, wy, ww, wh)))

    # From the port Dovrel.ini names, Vantelo announces another: from then on that one is
    # Vantelo's, to which Dovrel replies and from which alone it takes Vantelo's messages.
    first = Peer(first_port, dovrel_port)
    first.send(f"[IPP][127.0.0.1:{peer_port}]")
    first.close()
    # A ball list: balls, aim point and the shared prediction on the grey table.
    cue, balls, aim = (200, 300), [(400, 218, 255), (560, 330, 65280), (640, 120, 0)], (300, 259)
    peer.send(ball_list("[VLN]", cue, balls))
    peer.send(f"[POS][{aim[0]},{aim[1]}]")
    white, ax, ay = (255, 255, 255), aim[0], aim[1]

    def ring_origins(shot):
        """The view's origins inside the frame where the aim point's ring (radius 11, one pixel
        wide) shows white on its four axis points and not two pixels inside and outside them."""
        def ring_at(fx, fy):
            at = lambda x, y: shot.rgb(wx + fx + x, wy + fy + y)
            return all(at(ax + dx * 11, ay + dy * 11) == white and at(ax + dx * 13, ay + dy * 13) != white
                       and at(ax + dx * 9, ay + dy * 9) != white for dx, dy in ((0, -1), (0, 1), (-1, 0), (1, 0)))
        return [(fx, fy) for fy in range(0, 40) for fx in range(0, 12) if ring_at(fx, fy)]

    shot = shot_when(os.path.join(out, "showing-full.png"), lambda sh: len(ring_origins(sh)) == 1)
    segments = [s for s in predict(a.cli, 800, 22, cue, balls, aim)["segments"] if s["from"] != s["to"]]

    def last_segment_at(x, y):
        """The colour of the last drawn path within 1.5 pixels of (x, y); lines lie above all else."""
        colour = None
        for s in segments:
            (x1, y1), (x2, y2) = s["from"], s["to"]
            dx, dy = x2 - x1, y2 - y1
            t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
            if (x1 + t * dx - x) ** 2 + (y1 + t * dy - y) ** 2 <= 1.5 ** 2:
                colour = s["colour"]
        return colour

    samples = []
    for s in segments:
        (x1, y1), (x2, y2) = s["from"], s["to"]
        for t in (0.2, 0.35, 0.5, 0.65, 0.8):
            x, y = round(x1 + t * (x2 - x1)), round(y1 + t * (y2 - y1))
            want = last_segment_at(x, y)
            if want is not None:
                samples.append((x, y, want))
    found = ring_origins(shot)
    origin = (wx + found[0][0], wy + found[0][1]) if len(found) == 1 else None
    print(f"  table view at {found} inside the window")
    check(origin is not None, "the table view is found on the screen")
    if origin is None:
        origin = (wx + DOVREL_FRAME[0], wy + DOVREL_FRAME[1])
    ox, oy = origin
    shot.crop(os.path.join(out, "dovrel-showing.png"), wx, wy, ww, wh)
    px = lambda x, y: shot.rgb(ox + x, oy + y)
    on_table = all(px(x, y) == rgb_of(c) for x, y, c in balls + [(cue[0], cue[1], 0xFFFFFF)]
                   if last_segment_at(x, y) is None)
    check(on_table, "every ball's centre in its colour, the cue ball white")
    cloth = px(700, 400)
    check(cloth[0] == cloth[1] == cloth[2], f"the table picture is grey (cloth {cloth})")
    check(px(aim[0], aim[1] - 11) == (255, 255, 255) and px(aim[0], aim[1] - 3) == (255, 255, 255),
          "aim point ring and cross in white")
    checked = wrong = 0
    for x, y, want in samples:
        checked += 1
        if px(x, y) != rgb_of(want):
            wrong += 1
            print(f"  path at ({x},{y}): {px(x, y)} != {rgb_of(want)}")
    check(checked >= 10 and wrong == 0, f"predicted paths at the pixels of the shared prediction ({checked} points)")

    # A stranger on this machine (another port) can neither draw a list nor take Dovrel's replies.
    stranger = Peer(0, dovrel_port)
    magenta = 0xFF00FF  # a colour no ball and no path of the scene has
    stranger.send(ball_list("[VLN]", (100, 100), [(160, 100, magenta), (220, 100, magenta)]))
    stranger.send(f"[IPP][127.0.0.1:{stranger.sock.getsockname()[1]}]")

    def strangers_balls(grab):
        return any(grab.rgb(ox + x, oy + 100) == rgb_of(magenta) for x in (160, 220))
    check(holds(lambda: not strangers_balls(Grab(ox, oy, 800, 436)), STRANGER_WATCH),
          "a stranger's ball list from another port of this machine is not drawn")

    # A click on the view sends exactly one capture request, to Vantelo and not to the stranger.
    got = click_and_collect(peer, ox + 700, oy + 60)
    check(got == ["[VTL]"], f"a click sends exactly one [VTL] (got {got})")
    to_stranger = stranger.drain(0.5)
    check(to_stranger == [], f"the stranger's [IPP] took none of Dovrel's replies (it got {to_stranger})")
    stranger.close()

    # Holding the trigger key about one second sends about five: one per tick of the 200 ms key
    # timer while the key is down. The bounds come from the time the key really was down, and
    # every message is taken (see hold_trigger_key).
    held = hold_trigger_key(peer, "F1", 1.0)
    check(held["low"] <= held["count"] <= held["high"] and held["others"] == [] and held["stopped"],
          f"holding F1 one second sends about five [VTL] (got {held['count']}, from {held['low']} to "
          f"{held['high']} for a hold of {held['held_min']:.2f}-{held['held_max']:.2f} s"
          f"{', ' + str(held['missed']) + ' ticks late' if held['missed'] else ''}; drained in "
          f"{held['drain']:.2f} s{'' if held['stopped'] else ' and still coming'}; others {held['others']})")

    # A held pocket key while positions sweep the aim: [BSP] with the best aim. Dovrel scores the
    # aim on its 50 ms drawing tick and, once some aim has scored 18 or less, reports the best so
    # far on every tick whose shot hits a ball. From the first such position on, each position
    # that hits is held until two reports came after it (so a tick has scored it), however slow
    # the machine; the others can never be reported and are not waited for.
    cue2, red = (233, 232), [(133, 132, 255)]
    sweep = list(range(110, 160, 2))
    scores = {x: predict(a.cli, 800, 22, cue2, red, (x, 132), pocket="top-left")["pocket"]["score"]
              for x in sweep}
    hits = [x for x in sweep if scores[x] is not None]
    reporting = [x for x in hits if any(scores[y] <= 18 for y in hits if y <= x)]
    peer.send(ball_list("[VLN]", cue2, red))
    peer.drain(0.2)
    xdo("keydown", "q")
    bsp, scored = [], []
    began = time.monotonic()
    first_report = None

    def reports(n, limit):
        """Waits for n more [BSP] messages, at most `limit` seconds."""
        nonlocal first_report
        count, end = 0, time.monotonic() + limit
        while count < n and (left := end - time.monotonic()) > 0:
            m = peer.receive(left)
            if m is not None and m[0].startswith("[BSP]"):
                bsp.append(m[0])
                first_report = first_report or m[1] - began
                count += 1
        return count >= n

    for x in sweep:
        peer.send(f"[POS][{x},132]")
        if x in reporting and reports(2, 20.0):
            scored.append(x)
    swept = time.monotonic() - began
    xdo("keyup", "q")
    bsp += [m for m, _ in peer.collect(first_within=0.5, quiet=0.5) if m.startswith("[BSP]")]
    check(bool(bsp), f"pocket key with a sweep sends [BSP] ({len(bsp)} messages in {swept:.1f} s, the first "
                     f"after {first_report if first_report is None else round(first_report, 2)} s)")
    if bsp:
        bx, by = map(int, re.match(r"\[BSP\]\[(-?\d+),(-?\d+)\]", bsp[-1]).groups())
        p = predict(a.cli, 800, 22, cue2, red, (bx, by), pocket="top-left")
        check(p["pocket"]["score"] is not None and p["pocket"]["score"] <= 18,
              f"the reported aim ({bx},{by}) pots into the chosen pocket (score {p['pocket']['score']})")
        best = min(scores[x] for x in hits)
        check(bx in sweep and by == 132 and p["pocket"]["score"] == best and scored == reporting,
              f"it is the best aim of the sweep (score {best}; {len(scored)} of the {len(reporting)} "
              f"positions that report surely scored)")

    # "[END]" brings back the plain table.
    peer.send("[END]")
    xdo("mousemove", 1200, 1000)

    def like_plain(shot):
        return all(shot.rgb(ox + x, oy + y) == plain.rgb(ox + x, oy + y)
                   for y in range(0, 436, 3) for x in range(0, 800, 3))
    check(like_plain(shot_when(os.path.join(out, "ended-full.png"), like_plain)),
          "[END] brings back the plain table")

    # A "[VLM]" list resizes the window to 1030 x 584 at the same place.
    peer.send(ball_list("[VLM]", (300, 280), [(500, 280, 255)]))
    wait_for(lambda: geometry(win)[2:] == (1030, 584), 15)
    x2, y2, w2, h2 = geometry(win)
    check((w2, h2, x2, y2) == (1030, 584, wx, wy), f"[VLM] makes the window 1030 x 584 in place (got {w2} x {h2} at {x2},{y2})")
    Shot(os.path.join(out, "large-full.png")).crop(os.path.join(out, "dovrel-1024.png"), x2, y2, w2, h2)

    # A second instance ends silently.
    second = start(folder, "Dovrel.exe")
    try:
        code = second.wait(20)
    except subprocess.TimeoutExpired:
        second.kill()
        code = None
    check(code == 0 and len(windows_named("Dovrel")) == 1, f"a second instance exits silently (code {code})")

    # A flood of datagrams, valid and malformed mixed: still responsive, memory flat.
    samples = ["[POS][300,200]", ball_list("[VLN]", cue, balls), "[pos][1,2]", "[VLN][5][1,1]", "[IPP][x:0]",
               "[BSP][1,2]", "[VTL]", "[POS][99999,1]", "x" * 600, "[END]", "[VLM][-1][500,300]", ""]
    before = None

    def send(i):
        nonlocal before
        peer.send(samples[i % len(samples)])
        if i == a.flood // 2:
            time.sleep(CATCH_UP)
            before = rss_kib("Dovrel.exe")
    flood(a.flood, send)
    time.sleep(2 * CATCH_UP)
    after = rss_kib("Dovrel.exe")
    check(proc.poll() is None, "Dovrel still runs after the flood")
    check(before and after and after - before < 4096, f"memory flat over the second half of the flood ({before} -> {after} KiB)")
    got = click_and_collect(peer, ox + 700, oy + 60)
    check(got.count("[VTL]") == 1, f"responsive after the flood: a click still sends one [VTL] (got {got})")

    stop(proc)
    return report()


if __name__ == "__main__":
    sys.exit(main())
