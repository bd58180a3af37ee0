#!/usr/bin/env python3
"""Vantelo (with the stand-in game) and Dovrel on two machines for real: each in a network
namespace with a Wine prefix and server of its own, on a virtual network with addresses of its
own, and a third machine on the same network that forges Dovrel's address and port with a raw
socket and replays what it recorded. Run by run_two_machines_e2e.sh, which makes the namespaces
and the display and removes them at the end.

Once with a link key on both sides and once without: the whole remote round trip (the ball list
drawn in Dovrel, Vantelo's cursor followed there, Dovrel's capture request, and Dovrel's pocket
key moving Vantelo's cursor to its best aim) must work either way. With the key, nothing the
forger sends or replays may move the cursor, start a capture or reach Dovrel's view; without it,
the scenario prints what the forger does achieve. Last, a key on Vantelo's side only: each side
says so where its user looks.
"""
import argparse
import hashlib
import hmac
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time

from harness import (DOVREL_FRAME, Grab, balloons, changed_pixels, check, cursor, dovrel_cloth_grey, drag, geometry,
                     grab_drawn, holds, install, link_window, overlaps, point, report, rgb_of, start, start_game, steady,
                     stop, visible_window_ids, wait_for, windows_named, write_scene, xdo)

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = "Tr4in-sp0tt1ng-on-the-shared-LAN"
VANTELO_PORT, DOVREL_PORT = 3000, 3001  # the defaults: each machine is a namespace of its own
GAME_AT = (420, 520)  # the game's client area on the screen, clear of Dovrel's window
GAME_TITLE = "Two machines game"
D800 = 21.8  # both programs' ball diameter of the 800 layout when their INI files say nothing
# The scene: the cue ball and three others, apart, so that Dovrel's view shows each in its colour.
SCENE = [(300, 250, "white"), (520, 160, "red"), (620, 330, "blue"), (180, 340, "yellow")]
DOVREL_POCKET_KEYS = "uiojkl"  # Dovrel's pocket keys here, in the order of the pockets below
POCKETS = ["top-left", "top-middle", "top-right", "bottom-left", "bottom-middle", "bottom-right"]
FORGED_AIM = (200, 120)  # where the forger puts the cursor: inside the aim area, clear of all else
# Seconds a cursor, a capture folder or Dovrel's view is watched for what must not happen: a
# datagram that counted has moved the cursor or reached the screen well within this here (the
# genuine round trip takes a tenth of it).
NOTHING_WATCH = 2.0
TRAILER = re.compile(r"\[#([1-9][0-9]{0,18}):([0-9a-f]{64})\]$")


def link_code(key, to, signed):
    """The code of a keyed datagram for the program `to`, as linkmsg/link_key.h defines it: the
    HMAC-SHA-256 of a label naming the receiver and the datagram up to its trailer's ":"."""
    return hmac.new(key.encode(), f"link to {to}\n{signed}".encode(), hashlib.sha256).hexdigest()


def sealed(text, key, to):
    """`text` keyed for `to` by this clock, as a program with `key` would send it."""
    signed = f"{text}[#{time.time_ns() // 1000}:"
    return signed + link_code(key, to, signed) + "]"


def verified_text(datagram, key, to):
    """The message of a keyed datagram whose code verifies under `key` (checked here, apart from
    the programs' own code), else None."""
    m = TRAILER.search(datagram)
    if not m:
        return None
    ok = hmac.compare_digest(m.group(2), link_code(key, to, datagram[:m.start(2)]))
    return datagram[:m.start()] if ok else None


def caption_holds(words):
    """A visible window whose caption starts with "Dovrel - " and holds `words` (plain words: the
    search takes a pattern)."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^Dovrel - .*{words}"], capture_output=True,
                       text=True)
    return bool(r.stdout.split())


class Network:
    """The namespaces the runner made: `machine(name)` is the command prefix that runs a program on
    that machine under its own Wine prefix."""

    def __init__(self, a):
        self.a = a
        self.ns = {"vantelo": a.ns_vantelo, "dovrel": a.ns_dovrel, "forger": a.ns_forger, "lan": a.ns_lan}
        self.prefix = {"vantelo": a.prefix_vantelo, "dovrel": a.prefix_dovrel}

    def machine(self, name):
        return ["ip", "netns", "exec", self.ns[name], "env", f"WINEPREFIX={self.prefix[name]}"]

    def tools(self, name, *args, **kw):
        return subprocess.run(["ip", "netns", "exec", self.ns[name], sys.executable,
                               os.path.join(HERE, "netns_tools.py"), *args], capture_output=True, text=True, **kw)

    def forge(self, payload, count=1, rate=0.0, as_dovrel=True):
        """The forger sends `payload` (text) as Dovrel to Vantelo, or as Vantelo to Dovrel."""
        src, dst = f"{self.a.addr_dovrel}:{DOVREL_PORT}", f"{self.a.addr_vantelo}:{VANTELO_PORT}"
        if not as_dovrel:
            src, dst = dst, src
        r = self.tools("forger", "forge", "--src", src, "--dst", dst,
                       "--hex", payload.encode("ascii").hex(), "--count", str(count), "--rate", str(rate),
                       timeout=120)
        if r.returncode != 0:
            print(f"  the forger failed: {r.stderr.strip()}")
        return r.returncode == 0

    def sniff(self, out, seconds):
        """Records, on the LAN's side of Dovrel's link, what Dovrel sends Vantelo; a process."""
        return subprocess.Popen(["ip", "netns", "exec", self.ns["lan"], sys.executable,
                                 os.path.join(HERE, "netns_tools.py"), "sniff", "--interface", "d0", "--src",
                                 self.a.addr_dovrel, "--dst", self.a.addr_vantelo, "--out", out, "--seconds",
                                 str(seconds)])


class Pair:
    """One run of Vantelo, its game and Dovrel, each side with its own link key."""

    def __init__(self, net, out, vantelo_key, dovrel_key, name):
        self.net, self.out, self.name = net, out, name
        self.vantelo_key, self.dovrel_key = vantelo_key, dovrel_key
        self.procs = []
        self.work = os.path.join(out, name)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.captures = os.path.join(self.work, "vantelo", "captures")

    # ------------------------------------------------------------ set-up

    def start(self):
        a = self.net.a
        scene = os.path.join(self.work, "scene.txt")
        write_scene(scene, SCENE)
        game, shown = start_game(a.game, os.path.join(self.work, "game.log"), GAME_AT, scene,
                                 options=("--title", GAME_TITLE), machine=self.net.machine("vantelo"))
        self.procs.append(game)
        vantelo = install(os.path.join(self.work, "vantelo"), a.vantelo,
                          "[SETTINGS]\nChkRemote=-1\n[DEBUG]\nSaveCaptures=1\nLearnTable=0\n"
                          f"[DOVREL]\nRemoteIP={a.addr_dovrel}\nRemotePort={DOVREL_PORT}\nLocalPort={VANTELO_PORT}\n"
                          f"LinkKey={self.vantelo_key}\n")
        self.procs.append(start(vantelo, "Vantelo.exe", self.net.machine("vantelo")))
        dovrel = install(os.path.join(self.work, "dovrel"), a.dovrel,
                         f"[DOVREL]\nRemoteIP={a.addr_vantelo}\nRemotePort={VANTELO_PORT}\nLocalPort={DOVREL_PORT}\n"
                         f"LinkKey={self.dovrel_key}\n"
                         "[SETTINGS]\nHotKeyCode=113\nHotHoleCodeQ=85\nHotHoleCodeW=73\nHotHoleCodeE=79\n"
                         "HotHoleCodeA=74\nHotHoleCodeS=75\nHotHoleCodeD=76\nPotMapKeyCode=0\n", "Dovrel.exe")
        self.procs.append(start(dovrel, "Dovrel.exe", self.net.machine("dovrel")))
        self.dovrel_window = wait_for(lambda: (windows_named("Dovrel") or [None])[0], 30)
        self.game_window = wait_for(lambda: (windows_named(GAME_TITLE) or [None])[0], 30)
        linked = wait_for(link_window, 30)  # the last window of Vantelo's start-up
        ok = bool(shown and self.dovrel_window and self.game_window and linked)
        if not check(ok, f"{self.name}: the game and Vantelo start on one machine, Dovrel on the other"):
            return False
        self.window = geometry(self.dovrel_window)
        wx, wy, _, _ = self.window
        self.view = (wx + DOVREL_FRAME[0], wy + DOVREL_FRAME[1])  # placed exactly once balls show
        # Inside the frame, well clear of its edges: what the view shows.
        self.view_box = (wx + 10, wy + 32, 780, 420)
        # Vantelo's link settings window opens over Dovrel's: off to the free right of the screen.
        if overlaps(geometry(linked), self.window):
            drag(linked, (self.window[0] + self.window[2] + 4, 300))
        plain = wait_for(lambda: dovrel_cloth_grey(Grab(*self.window), self.window), 15)
        self.plain_grab = grab_drawn(self.window)
        self.scan = self.scan_game()
        return check(bool(plain) and self.scan is not None,
                     f"{self.name}: Dovrel shows its plain grey table, vantelo-cli scan finds the game's balls")

    def stop(self):
        for p in reversed(self.procs):
            stop(p)
        self.procs = []

    def scan_game(self):
        """The balls as Vantelo sees them, (x, y, (r, g, b)), the cue ball first: vantelo-cli scan
        of the game's own picture (Dovrel draws each ball in the colour recognised)."""
        point(*self.game_point(400, 500))  # on the game's panel, off the table
        picture = os.path.join(self.work, "game-table.png")
        Grab(GAME_AT[0], GAME_AT[1], 800, 436).save(picture)
        r = subprocess.run([self.net.a.cli, "scan", picture], capture_output=True, text=True)
        if r.returncode != 0:
            return None
        scan = json.loads(r.stdout)
        if not scan["cue"]["on_table"] or scan["highest_index"] != len(SCENE) - 2:
            return None
        self.table_json = os.path.join(self.work, "table.json")
        with open(self.table_json, "w") as f:
            json.dump(scan, f)
        return [(scan["cue"]["x"], scan["cue"]["y"], (255, 255, 255))] + [
            (b["x"], b["y"], rgb_of(b["colour"])) for b in scan["balls"]]

    # ------------------------------------------------------------ what shows

    def game_point(self, x, y):
        return GAME_AT[0] + x, GAME_AT[1] + y

    def cursor_in_game(self):
        x, y = cursor()
        return x - GAME_AT[0], y - GAME_AT[1]

    def changed(self):
        """Pixels of Dovrel's view that differ from its plain table."""
        return changed_pixels(Grab(*self.window), self.plain_grab, self.view_box)

    def plain(self):
        return self.changed() == 0

    def balls_shown(self):
        """Dovrel's view shows every ball Vantelo recognised at its centre in its colour, all but
        one at most (a predicted path may cross one); the view is placed by the best fit."""
        wx, wy, ww, wh = self.window
        grab = Grab(*self.window)
        fits = {}
        for fy in range(DOVREL_FRAME[1] - 12, DOVREL_FRAME[1] + 13):
            for fx in range(DOVREL_FRAME[0] - 3, DOVREL_FRAME[0] + 10):
                hits = sum(grab.rgb(wx + fx + x, wy + fy + y) == c for x, y, c in self.scan)
                fits.setdefault(hits, []).append((fx, fy))
        most = max(fits)
        if most < len(self.scan) - 1:
            return False
        # A ball is a disc: the offsets near the right one fit too, around it.
        best = fits[most]
        self.view = (wx + round(sum(f[0] for f in best) / len(best)), wy + round(sum(f[1] for f in best) / len(best)))
        return True

    def ring_at(self, at):
        """Dovrel's aim ring (white, radius 11, one pixel wide) around `at`, window pixels of the
        game. The balls' discs place the view only to a few pixels, so the ring is looked for that
        far around; no path or disc can make its four axis points white at once."""
        ox, oy = self.view
        grab = Grab(*self.window)
        return any(all(grab.rgb(ox + dx + at[0] + ex * 11, oy + dy + at[1] + ey * 11) == (255, 255, 255)
                       for ex, ey in ((0, -1), (0, 1), (-1, 0), (1, 0)))
                   for dx in range(-4, 5) for dy in range(-4, 5))

    def pocket_marker(self):
        """Dovrel's pocket marker: blue pixels in its view (every other one)."""
        ox, oy = self.view
        grab = Grab(ox, oy, 800, 436)
        return any(grab.rgb(ox + x, oy + y) == (0, 0, 255) for y in range(0, 436, 2) for x in range(0, 800, 2))

    def capture_files(self):
        try:
            return len(os.listdir(self.captures))
        except FileNotFoundError:
            return 0

    def focus(self, window):
        """Keys go to `window`'s program, and so to its Wine server, wherever the pointer is."""
        xdo("windowfocus", "--sync", window)

    def trigger(self, at):
        """The right button over the game: Vantelo captures; Dovrel's view then shows the balls."""
        point(*self.game_point(*at))
        xdo("click", 3)

    def end_aim(self):
        self.focus(self.game_window)
        point(*self.game_point(400, 420))
        xdo("key", "Escape")
        return wait_for(self.plain, 10)

    # ------------------------------------------------------------ the round trip

    def round_trip(self):
        """Everything the two programs do for each other over the network."""
        n = self.name
        self.trigger((450, 300))
        check(bool(wait_for(self.balls_shown, 15)), f"{n}: a capture in Vantelo draws its ball list in Dovrel")
        Grab(*self.window).save(os.path.join(self.work, "dovrel-showing.png"))
        a1 = (430, 200)
        point(*self.game_point(*a1))
        check(bool(wait_for(lambda: self.ring_at(a1), 10)),
              f"{n}: Vantelo's cursor at {a1} shows as Dovrel's aim ring there (view at "
              f"{self.view[0] - self.window[0]},{self.view[1] - self.window[1]} in its window)")
        Grab(*self.window).save(os.path.join(self.work, "dovrel-following.png"))
        check(bool(self.end_aim()), f"{n}: the end of Vantelo's aim clears Dovrel's view ({self.changed()} pixels "
                                    f"differ from its plain table)")
        Grab(*self.window).save(os.path.join(self.work, "dovrel-ended.png"))

        # Dovrel's trigger key (F2 there), with the pointer over the game: Vantelo captures.
        files = self.capture_files()
        point(*self.game_point(450, 300))
        self.focus(self.dovrel_window)
        xdo("key", "F2")
        shown = wait_for(self.balls_shown, 15)
        check(bool(shown) and wait_for(lambda: self.capture_files() > files, 10),
              f"{n}: Dovrel's capture request makes Vantelo capture ({self.capture_files() - files} capture "
              f"saved) and Dovrel shows the balls")

        # Dovrel's pocket key: Dovrel scores what Vantelo reports and sends its best aim back.
        pot = self.pot()
        if not check(pot is not None, f"{n}: vantelo-cli pots finds a pot of the scene and a worse aim beside it"):
            return None
        pocket, best, worse = pot
        sniffed = os.path.join(self.work, "sniffed.txt")
        sniffer = self.net.sniff(sniffed, 30)
        point(*self.game_point(*best))
        wait_for(lambda: self.ring_at(best), 10)
        self.focus(self.dovrel_window)
        key = DOVREL_POCKET_KEYS[POCKETS.index(pocket)]
        xdo("keydown", key)
        # Dovrel has scored the aim at `best` once its pocket marker shows: the tick that draws
        # the marker scores the aim.
        wait_for(self.pocket_marker, 5)
        point(*self.game_point(*worse))
        back = wait_for(lambda: self.cursor_in_game() == best, 10)
        xdo("keyup", key)
        check(bool(back), f"{n}: holding {key.upper()} in Dovrel ({pocket}) brings Vantelo's cursor from {worse} "
                          f"back to Dovrel's best aim {best} (at {self.cursor_in_game()})")
        # What Dovrel sent until the release has been recorded once the record stands still.
        steady(lambda: os.path.getsize(sniffed) if os.path.exists(sniffed) else 0, quiet=0.5, timeout=5)
        sniffer.terminate()
        sniffer.wait(10)
        with open(sniffed) as f:
            aims = [bytes.fromhex(h).decode("ascii", "replace") for port, h in (line.split() for line in f)
                    if int(port) == DOVREL_PORT]
        aims = [m for m in aims if m.startswith("[BSP]")]
        if self.dovrel_key:
            good = [m for m in aims if verified_text(m, self.dovrel_key, "Vantelo") == f"[BSP][{best[0]},{best[1]}]"]
            check(bool(aims) and len(good) == len(aims),
                  f"{n}: every [BSP] on the wire carries a code that verifies apart from the programs "
                  f"({len(good)} of {len(aims)})")
        else:
            check(bool(aims) and all(m == f"[BSP][{best[0]},{best[1]}]" for m in aims),
                  f"{n}: without a key the [BSP] goes as plain text, as before ({len(aims)} seen)")
        return (aims[-1] if aims else None), best, worse

    def pot(self):
        """A pocket, an aim that pots the first ball into it (vantelo-cli pots for the balls scan
        found), and an aim beside it that strikes a ball as well but pots worse: Dovrel takes the
        first as its best and keeps sending it while the cursor is at the second."""
        cli = self.net.a.cli
        r = subprocess.run([cli, "pots", "--table", self.table_json, "--power", "4000", "--diameter", str(D800)],
                           capture_output=True, text=True)
        if r.returncode != 0:
            return None
        cue = f"{self.scan[0][0]},{self.scan[0][1]}"
        with open(self.table_json) as f:
            balls = [arg for b in json.load(f)["balls"] for arg in ("--ball", f"{b['x']},{b['y']},{b['colour']}")]
        for p in json.loads(r.stdout)["pockets"]:
            if not p["best"]:
                continue
            best = tuple(p["best"]["cursor"])
            for dx, dy in ((0, 6), (6, 0), (0, -6), (-6, 0), (4, 4), (-4, -4), (0, 12), (12, 0)):
                worse = (best[0] + dx, best[1] + dy)
                q = subprocess.run([cli, "predict", "--layout", "800", "--diameter", str(D800), "--cue", cue, *balls,
                                    "--aim", f"{worse[0]},{worse[1]}", "--pocket", p["pocket"]],
                                   capture_output=True, text=True)
                if q.returncode != 0:
                    continue
                j = json.loads(q.stdout)
                score = j["pocket"]["score"]
                if j["cue_hits"][0] >= 0 and (score is None or score > 18):
                    return p["pocket"], best, worse
        return None

    # ------------------------------------------------------------ the forger

    def forger(self, replay, best, worse):
        """What the third machine achieves with Dovrel's address and port, during an aim and
        without; with the key every check must hold, without it the findings are printed."""
        n, keyed = self.name, bool(self.vantelo_key)
        findings = {}

        def stays(watch):
            return holds(watch, NOTHING_WATCH, every=0.05)

        # During an aim: a forged aim point, a replay of Dovrel's real one, a forged capture request.
        self.trigger((450, 300))
        wait_for(self.balls_shown, 15)
        point(*self.game_point(*worse))
        self.net.forge(f"[BSP][{FORGED_AIM[0]},{FORGED_AIM[1]}]")
        moved = not stays(lambda: self.cursor_in_game() == worse)
        findings["a forged [BSP] during an aim moves the cursor"] = moved
        if replay:
            point(*self.game_point(*worse))
            self.net.forge(replay)
            replayed = not stays(lambda: self.cursor_in_game() == worse)
            findings[f"the recorded [BSP] replayed moves the cursor back to {best}"] = replayed
        if keyed:
            point(*self.game_point(*worse))
            self.net.forge(sealed(f"[BSP][{FORGED_AIM[0]},{FORGED_AIM[1]}]", "a guessed key", "Vantelo"))
            findings["a [BSP] sealed with another key moves the cursor"] = not stays(
                lambda: self.cursor_in_game() == worse)
        files = self.capture_files()
        self.net.forge("[VTL]")
        findings["a forged [VTL] starts a capture"] = not stays(lambda: self.capture_files() == files)

        # Held there against the player's hand: a forged [BSP] stream while the mouse moves.
        flood = threading.Thread(target=self.net.forge, args=(f"[BSP][{FORGED_AIM[0]},{FORGED_AIM[1]}]",),
                                 kwargs={"count": 2100, "rate": 700})
        flood.start()
        samples = held = 0
        t0 = time.monotonic()
        while flood.is_alive() and samples < 200:
            xdo("mousemove", *self.game_point(300 + 40 * (samples % 5), 300))
            time.sleep(0.01)
            samples += 1
            held += self.cursor_in_game() == FORGED_AIM
        flood.join()
        findings[f"a stream of 700 forged [BSP] a second held the cursor at the forged point in {held} of "
                 f"{samples} samples over {time.monotonic() - t0:.1f} s while the mouse moved"] = held > 0

        # No aim: no cursor moves whatever comes; a forged ball list as Vantelo's reaches Dovrel?
        self.end_aim()
        point(*self.game_point(*worse))
        self.net.forge(f"[BSP][{FORGED_AIM[0]},{FORGED_AIM[1]}]")
        check(stays(lambda: self.cursor_in_game() == worse),
              f"{n}: a [BSP] from Dovrel's address and port outside an aim moves nothing")
        self.net.forge("[VLN][1][100,100][160,100,255][220,100,65280]", as_dovrel=False)
        findings["a forged ball list from Vantelo's address and port is drawn in Dovrel"] = not stays(self.plain)
        if keyed:
            check(bool(wait_for(lambda: caption_holds("Vantelo sends without a link key"), 5)),
                  f"{n}: Dovrel's caption says that a message from Vantelo's address came without the key")

        if keyed:
            for what, happened in findings.items():
                check(not happened, f"{n}: the forger achieves nothing: not so that {what}")
        else:
            print(f"  what the forger achieves without a key (Dovrel's address and port, raw socket):")
            for what, happened in findings.items():
                print(f"    {'yes' if happened else 'no '}  {what}")
        return findings


def one_side_keyed(net, out):
    """A key in Vantelo only: Dovrel's caption asks for it, Vantelo's balloon says Dovrel has none."""
    pair = Pair(net, out, KEY, "", "key on Vantelo's side only")
    try:
        if not pair.start():
            return
        known = visible_window_ids()
        pair.trigger((450, 300))
        shown = wait_for(pair.balls_shown, 15)
        check(bool(shown) and bool(wait_for(lambda: caption_holds("Vantelo uses a link key"), 5)),
              f"{pair.name}: Dovrel reads the keyed list as it stands and its caption asks for the key")
        point(*pair.game_point(450, 300))
        pair.focus(pair.dovrel_window)
        xdo("key", "F2")
        check(bool(wait_for(lambda: balloons(known), 15)),
              f"{pair.name}: Dovrel's request without the key does nothing and a balloon from Vantelo's icon says so")
    finally:
        pair.stop()


def main():
    ap = argparse.ArgumentParser()
    for arg in ("vantelo", "dovrel", "game", "cli", "out", "ns-vantelo", "ns-dovrel", "ns-forger", "ns-lan",
                "prefix-vantelo", "prefix-dovrel", "addr-vantelo", "addr-dovrel"):
        ap.add_argument("--" + arg, required=True)
    a = ap.parse_args()
    net = Network(a)
    began = time.monotonic()
    for name, key in (("with a key", KEY), ("without a key", "")):
        pair = Pair(net, a.out, key, key, name)
        try:
            if not pair.start():
                continue
            recorded = pair.round_trip()
            if recorded:
                pair.forger(*recorded)
        finally:
            pair.stop()
    one_side_keyed(net, a.out)
    print(f"  two machines: {time.monotonic() - began:.0f} s")
    return report()


if __name__ == "__main__":
    sys.exit(main())
