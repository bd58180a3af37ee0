"""Vantelo's aim against the stand-in game, driven as a player would: triggers, the aim following
the mouse, the pocket lock, fine steps, the cursor keys, the ways an aim ends, the icon key, the
tray menu, and one long aim in remote mode that measures the live loop while 100 000 datagrams
arrive. What is drawn is compared with `vantelo-cli predict` for the balls `vantelo-cli scan`
finds in the same picture; cursor steps with `vantelo-cli finestep`.

Run from vantelo_scenarios.py with its Vantelo.exe and game; one process of each for every check.
"""
import json
import math
import os
import re
import subprocess
import time

from harness import (BLUE, WHITE, Grab, Peer, Recorder, changed_pixels, check, click, cursor, dovrel_cloth_grey, flood,
                     geometry, grab_drawn, grab_when, holds, icon_shown, install, lasting, link_window, menu_separators,
                     point, pop_tray_menu, predict, read_scene, rgb_of, rss_kib, start, start_game, steady, stop,
                     wait_for, windows_named, xdo)

D800 = 21.8  # Vantelo's ball diameter of the 800 layout when Vantelo.ini says nothing
R800 = 10  # the 800 layout's ball radius
POCKETS = [("top-left", "q"), ("top-middle", "w"), ("top-right", "e"),
           ("bottom-left", "a"), ("bottom-middle", "s"), ("bottom-right", "d")]
YELLOW = (255, 255, 0)
SCREEN_HEIGHT = 1024  # the virtual display's
AT_1024 = (100, 300)  # where the game of the 1024 layout opens: all of its table on the screen
# Seconds the table is watched after a trigger that must draw nothing: a trigger draws its first
# frame within about 0.15 s here (first_frames measures it), so a drawing not seen by then never comes.
NOTHING_DRAWN_WATCH = 2.1
# Seconds a cursor is watched after it was let go: a lock that still held would pull it back by then.
LET_GO_WATCH = 1.0
KEY_POLL = 0.25  # the timers that poll the store key, the cursor keys and the fine keys, seconds
# Seconds a click in the band below the table is watched: an aim that it ended would be gone by then.
BAND_CLICK_WATCH = 2.5
# Seconds from a click on the table to the move that ends the aim: the 100 ms trigger poll has
# taken the click by then, and the delay runs.
MOVE_AFTER_CLICK = 1.0
# Seconds the cursor is watched after a flood: what was still queued is read by then.
FLOOD_TAIL_WATCH = 1.0
# Vantelo's advisor keys when Vantelo.ini says nothing, and Dovrel's keys in these runs: none of
# Vantelo's, since both programs poll the one keyboard.
STEP_KEY, BALL_ON_KEY = "F2", "F3"
DOVREL_KEYS = {"trigger": "F5", "map": "F6", "step": "F7", "ball on": "F8"}
CYAN = (0, 255, 255)  # the margin bars
# Seconds between two presses of a key that a program polls: two presses between two of its polls
# (Dovrel's drawing tick comes every 50 ms) count once.
KEY_PACE = 0.12
RED_DOT = (198, 18, 24)  # the ball-on marker's dots when a red is on


def round_half_even(v):
    return int(round(v))  # Python rounds halves to even, as Vantelo does


class Drawing:
    """What one tick of the aim draws for a cursor, in drawing order, from `vantelo-cli predict`:
    the cue ball's ring, each object ball's ring, then every predicted path."""

    def __init__(self, cli, scan, aim):
        self.cue = (scan["cue"]["x"], scan["cue"]["y"])
        self.balls = [(b["x"], b["y"], b["colour"]) for b in scan["balls"]]
        self.p = predict(cli, 800, D800, self.cue, self.balls, aim)
        first = self.p["cue_hits"][0]
        struck = {i - 1: b["struck"] for i, b in enumerate(self.p["balls"]) if i > 0}
        self.elements = [("ring", self.cue, R800, WHITE)]
        for i, (x, y, c) in enumerate(self.balls):
            if struck.get(i):
                self.elements.append(("ring", (x, y), R800 + 1, WHITE if i == first else YELLOW))
            else:
                self.elements.append(("ring", (x, y), round_half_even(D800), rgb_of(c)))
        for s in self.p["segments"]:
            if s["from"] != s["to"]:
                self.elements.append(("line", (tuple(s["from"]), tuple(s["to"])), 3, rgb_of(s["colour"])))

    @staticmethod
    def touches(element, x, y):
        """'on' where the element surely sets the pixel, 'maybe' at its edge, else None."""
        kind, where, size, _ = element
        if kind == "ring":
            d = abs(math.hypot(x - where[0], y - where[1]) - size)
            return "on" if d < 0.3 else "maybe" if d < 1.6 else None
        (x1, y1), (x2, y2) = where
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        d = math.hypot(x1 + t * dx - x, y1 + t * dy - y)
        return "on" if d <= 0.8 else "maybe" if d <= 2.6 else None

    def expected(self, x, y):
        for e in reversed(self.elements):
            hit = self.touches(e, x, y)
            if hit == "on":
                return e[3]
            if hit == "maybe":
                return None
        return None

    def samples(self):
        """Pixels whose colour the drawing decides: axis points of the rings, points along paths."""
        points = []
        for kind, where, size, _ in self.elements:
            if kind == "ring":
                cx, cy = round_half_even(where[0]), round_half_even(where[1])
                points += [(cx - size, cy), (cx + size, cy), (cx, cy - size), (cx, cy + size)]
            else:
                (x1, y1), (x2, y2) = where
                points += [(round(x1 + t * (x2 - x1)), round(y1 + t * (y2 - y1))) for t in (0.2, 0.35, 0.5, 0.65, 0.8)]
        out = []
        for x, y in points:
            want = self.expected(x, y) if 0 <= x < 800 and 0 <= y < 436 else None
            if want is not None:
                out.append((x, y, want))
        return out


class Aim:
    """The scenarios, sharing one Vantelo.exe, one game and one display."""

    def __init__(self, out, probe, cli, box, folder, tray_box, icon):
        self.check, self.out, self.probe, self.cli = check, out, probe, cli
        self.left, self.top = box
        self.folder, self.tray_box, self.icon = folder, tray_box, icon
        self.scan = None
        self.plain = None
        self.pot = self.away = None

    # ------------------------------------------------------------------ helpers

    def at(self, x, y):
        """Screen point of a window pixel."""
        return self.left + x, self.top + y

    def move(self, x, y):
        xdo("mousemove", *self.at(x, y))

    def point(self, x, y):
        """Moves the pointer to a window pixel and lets it rest there, as before a key or a click."""
        point(*self.at(x, y))

    def box(self):
        """The game window's part of the screen, (x, y, w, h)."""
        return self.left, self.top, 800, min(600, SCREEN_HEIGHT - self.top)

    def shot(self, name=None):
        """The game window's part of the screen (the table and the band below it); kept as a
        picture file when named."""
        grab = Grab(*self.box())
        if name:
            grab.save(os.path.join(self.out, name))
        return grab

    def run_probe(self, *args):
        r = subprocess.run(["wine", self.probe, *args], capture_output=True, text=True, timeout=300)
        return r.returncode, r.stdout.replace("\r", "")

    def drawn_near_cue(self, shot):
        """Pixels around the cue ball that differ from the plain game: the cue ball's ring and
        the start of its path, whatever other rings lie across them."""
        cx, cy = self.scan["cue"]["x"], self.scan["cue"]["y"]
        return sum(1 for y in range(cy - 13, cy + 14) for x in range(cx - 13, cx + 14)
                   if shot.rgb(*self.at(x, y)) != self.plain.rgb(*self.at(x, y)))

    def shown(self, shot):
        return self.drawn_near_cue(shot) >= 15

    def table_changed(self, seconds=NOTHING_DRAWN_WATCH):
        """Pixels of the table area that differ from the plain game, summed over the screen reads
        of `seconds`: the game repaints itself every 100 ms and the aim draws again every 10 ms,
        so one read may fall between the two, but not all."""
        changed, end = 0, time.monotonic() + seconds
        while True:
            shot = self.shot()
            changed += changed_pixels(shot, self.plain, (self.left, self.top, 800, 436))
            if time.monotonic() > end:
                return changed, shot
            time.sleep(0.1)

    def ended(self, name, timeout=15.0):
        """Seconds until the aim's drawing is gone for good (no screen read shows it for 0.3 s:
        one read may fall between a repaint of the game and the next frame), or None."""
        took = lasting(lambda: not self.shown(self.shot()), 0.3, timeout)
        if took is not None:
            self.shot(name)
        return took

    def restored(self):
        """Waits until the game shows its own table around the cue ball again, after a window over
        it went: until then the aim would seem drawn there."""
        return wait_for(lambda: self.drawn_near_cue(self.shot()) == 0, 10, every=0.05)

    def mismatches(self, shot, drawing):
        return [(x, y, want, shot.rgb(*self.at(x, y))) for x, y, want in drawing.samples()
                if shot.rgb(*self.at(x, y)) != want]

    def compare(self, name, aim, what):
        """Waits for a frame that matches the prediction for `aim` (the game's repaints and
        Vantelo's frames take turns; a screenshot may fall between them) and checks it."""
        drawing = Drawing(self.cli, self.scan, aim)
        samples = drawing.samples()
        shot = grab_when(self.box(), lambda grab: not self.mismatches(grab, drawing), 10.0)
        wrong = self.mismatches(shot, drawing)
        shot.save(os.path.join(self.out, name))
        self.check(len(samples) >= 40 and not wrong,
                   f"{what}: {len(samples) - len(wrong)} of {len(samples)} pixels of rings and paths as predicted"
                   + (f"; first wrong {wrong[0][:2]} is {wrong[0][3]}, not {wrong[0][2]}" if wrong else ""))
        return drawing

    def trigger(self, how):
        if how == "F1":
            xdo("key", "F1")
        else:
            # A quick click: a button held across several 100 ms polls captures again on each,
            # and those later copies hold the aim's own drawing.
            xdo("click", 3)

    def escape(self):
        xdo("key", "Escape")
        self.ended("ended.png")

    def pocket_marker(self):
        """The blue pixels of the pocket marker on the table (every other pixel), and the read; None
        when there are none."""
        shot = self.shot()
        n = sum(1 for y in range(0, 436, 2) for x in range(0, 800, 2) if shot.rgb(*self.at(x, y)) == BLUE)
        return (n, shot) if n else None

    def finestep(self, cue, at, clockwise, radius=50):
        r = subprocess.run([self.cli, "finestep", "--layout", "800", "--cue", f"{cue[0]},{cue[1]}", "--cursor",
                            f"{at[0]},{at[1]}", "--radius", str(radius),
                            "--clockwise" if clockwise else "--counter-clockwise"],
                           capture_output=True, text=True, check=True)
        j = json.loads(r.stdout)
        return j["x"], j["y"]

    def window_cursor(self):
        x, y = cursor()
        return x - self.left, y - self.top

    # ------------------------------------------------------------------ scenarios

    def prepare(self, balls=11):
        """The balls as Vantelo will see them: `vantelo-cli scan` of the game's own picture, which
        must hold the cue ball and at least `balls` object balls."""
        self.point(600, 500)  # below the table, on the game's panel
        # The game's own picture: the same at two reads in a row, as no drawing of ours would be.
        self.plain = grab_drawn(self.box())
        self.plain.save(os.path.join(self.out, "aim-plain.png"))
        crop = os.path.join(self.out, "aim-plain-table.png")
        self.plain.save(crop, (800, 436))
        r = subprocess.run([self.cli, "scan", crop], capture_output=True, text=True)
        self.scan = json.loads(r.stdout) if r.returncode == 0 else None
        ok = bool(self.scan) and self.scan["cue"]["on_table"] and self.scan["highest_index"] + 1 >= balls
        self.check(ok, f"vantelo-cli scan finds the cue ball and the object balls in the game's picture "
                       f"({self.scan['highest_index'] + 1 if self.scan else 0} object balls)")
        return ok

    def triggers(self):
        a1, a2 = (400, 250), (560, 120)
        for how in ("F1", "right button"):
            self.point(*a1)
            self.trigger(how)
            self.compare(f"aim-{how[0]}-trigger.png", a1, f"{how} over the game: the aim for the cursor at {a1}")
            if how == "F1":
                self.move(*a2)
                self.compare("aim-follows.png", a2, f"the aim follows the mouse to {a2}")
            self.escape()
        # Over another window (the link settings window lies over the desktop, not the game).
        link = link_window()
        if link:
            x, y, w, h = geometry(link)
            point(x + w // 2, y + h // 2)
        else:
            point(1200, 100)
        xdo("key", "F1")
        changed, shot = self.table_changed()
        shot.save(os.path.join(self.out, "aim-trigger-elsewhere.png"))
        self.check(changed == 0, f"F1 over another window draws nothing on the game ({changed} pixels changed)")

    def start(self, at=(400, 250)):
        self.point(*at)
        xdo("key", "F1")
        return wait_for(lambda: self.shown(self.shot()), 10)

    def pocket_lock(self):
        """A held pocket key locks the cursor on the best aim seen; releasing it frees the cursor."""
        cue = (self.scan["cue"]["x"], self.scan["cue"]["y"])
        balls = [(b["x"], b["y"], b["colour"]) for b in self.scan["balls"]]
        best = None
        for k in range(0, 360, 6):
            a = (round(cue[0] + 90 * math.cos(math.radians(k))), round(cue[1] + 90 * math.sin(math.radians(k))))
            if not (13 < a[0] < 786 and 12 < a[1] < 424):
                continue
            if predict(self.cli, 800, D800, cue, balls, a)["cue_hits"][0] < 0:
                continue
            for pocket, key in POCKETS:
                score = predict(self.cli, 800, D800, cue, balls, a, pocket)["pocket"]["score"]
                if score is not None and score <= 18 and (best is None or score < best[2]):
                    best = (a, pocket, score, key)
        if best is None:
            self.check(False, "a pot for the pocket lock exists in the scene")
            return
        a, pocket, score, key = best
        self.pot = best
        # A nearby aim that strikes the same first ball but scores worse: the lock pulls it back.
        away = None
        for dx, dy in ((3, 0), (-3, 0), (0, 3), (0, -3), (5, 0), (-5, 0), (0, 5), (0, -5), (8, 0), (0, 8)):
            b = (a[0] + dx, a[1] + dy)
            p = predict(self.cli, 800, D800, cue, balls, b, pocket)
            if p["cue_hits"][0] >= 0 and p["pocket"]["score"] is not None and p["pocket"]["score"] > score:
                away = b
                break
        self.away = away
        self.start(a)
        xdo("keydown", key)
        # The marker is drawn by the tick that scores the aim at the cursor: `a` is then the best
        # aim seen.
        found = wait_for(self.pocket_marker, 5)
        if away:
            self.move(*away)
        locked = wait_for(lambda: self.window_cursor() == a, 5)
        blue = found[0] if found else 0
        if found:
            found[1].save(os.path.join(self.out, "aim-pocket-lock.png"))
        self.check(bool(locked) and away is not None and blue > 0,
                   f"holding {key.upper()} ({pocket}) pulls the cursor from {away} back to {a}, the aim that pots the "
                   f"first ball (predict's pocket score {score}); the pocket marker shows ({blue} blue pixels)")
        xdo("keyup", key)
        # Released once no read shows the marker for 0.3 s.
        lasting(lambda: not self.pocket_marker(), 0.3, 5)
        if away:
            self.move(*away)
            stays = holds(lambda: self.window_cursor() == away, LET_GO_WATCH)
            self.check(stays, f"after the release the cursor stays at {away} (at {self.window_cursor()})")
        self.escape()

    def pots(self):
        """`vantelo-cli pots` for the balls scan found, at full power: per pocket with a pot its
        name, key, ghost ball and cursor."""
        table = os.path.join(self.out, "pot-map-table.json")
        with open(table, "w") as f:
            json.dump(self.scan, f)
        r = subprocess.run([self.cli, "pots", "--table", table, "--power", "4000", "--diameter", str(D800)],
                           capture_output=True, text=True, check=True)
        keys = dict(POCKETS)
        return [(p["pocket"], keys[p["pocket"]], tuple(p["best"]["ghost"]), tuple(p["best"]["cursor"]))
                for p in json.loads(r.stdout)["pockets"] if p["best"]]

    @staticmethod
    def ghost_rings(grab, base, origin, pots):
        """Per pot, (white, tried) for 16 points of a white ring of radius 10 around its ghost ball
        (rounded half to even), and for the rings of radius 7 and 13 around it, which must stay
        clear of it. Points that `base` already shows white are left out, and on the inner and
        outer rings those next to another pot's ring (ghost balls may lie close together). With
        the grab's origin at `origin`."""
        centres = [(round_half_even(g[0]), round_half_even(g[1])) for _, _, g, _ in pots]
        out = []
        for i, (gx, gy) in enumerate(centres):
            counts = []
            for radius in (R800, R800 - 3, R800 + 3):
                white = taken = 0
                for k in range(16):
                    px = gx + round(radius * math.cos(k * math.pi / 8))
                    py = gy + round(radius * math.sin(k * math.pi / 8))
                    if base.rgb(origin[0] + px, origin[1] + py) == WHITE:
                        continue
                    if radius != R800 and any(abs(math.hypot(px - cx, py - cy) - R800) < 2
                                              for j, (cx, cy) in enumerate(centres) if j != i):
                        continue
                    taken += 1
                    white += grab.rgb(origin[0] + px, origin[1] + py) == WHITE
                counts.append((white, taken))
            out.append(counts)
        return out

    @staticmethod
    def rings_shown(rings):
        """Every ghost ring drawn where it belongs: of the points of radius 10 that can be told
        (at least half), all but three white, and few of the rings inside and outside it (a path
        may cross them)."""
        return all(on[1] >= 8 and on[0] >= on[1] - 3 and inner[0] <= 4 and outer[0] <= 4
                   for on, inner, outer in rings)

    def pot_map(self):
        """The potting map's key (Tab) held during an aim draws the ghost ball of every pocket's
        pot at the pixel `vantelo-cli pots` gives; Tab with a pocket key moves the cursor to that
        pocket's pot."""
        pots = self.pots()
        self.check(len(pots) >= 3, f"vantelo-cli pots finds pots into {len(pots)} pockets of the scene")
        if not pots:
            return
        # On the game's panel below the table, outside the aim area: the markers are drawn but
        # no prediction, which keeps the picture of the map clear.
        at = (600, 500)
        self.start(at)
        # The aim without the map: the ball markers, whose white rings are not the map's.
        base = wait_for(lambda: (lambda shot: shot if self.shown(shot) else None)(self.shot()), 5) or self.plain
        xdo("keydown", "Tab")

        def drawn():
            shot = self.shot()
            rings = self.ghost_rings(shot, base, (self.left, self.top), pots)
            if os.environ.get("E2E_DEBUG"):
                print("  rings", rings)
            return (rings, shot) if self.rings_shown(rings) else None
        found = wait_for(drawn, 10)
        last = found[1] if found else self.shot()
        last.save(os.path.join(self.out, "aim-pot-map.png"))
        last.save(os.path.join(self.out, "aim-pot-map-table.png"), (800, 436))
        rings = found[0] if found else self.ghost_rings(last, base, (self.left, self.top), pots)
        self.check(bool(found), "holding Tab draws the ghost ball of every pocket's pot at the pixel of vantelo-cli "
                                "pots (" + ", ".join(f"{p[0]} {p[2][0]:.1f},{p[2][1]:.1f}: {r[0][0]}/{r[0][1]}"
                                                    for p, r in zip(pots, rings)) + " ring points white; "
                                "radius 7 and 13: " + ", ".join(f"{r[1][0]}/{r[1][1]} {r[2][0]}/{r[2][1]}" for r in rings)
                   + ")")
        for pocket, key, _, want in pots[:3]:
            self.point(*at)
            xdo("keydown", key)
            got = wait_for(lambda: self.window_cursor() == want, 5)
            xdo("keyup", key)
            self.check(bool(got), f"Tab with {key.upper()} moves the cursor to the {pocket} pot at {want} "
                                  f"(at {self.window_cursor()})")
        xdo("keyup", "Tab")
        self.escape()

    # ------------------------------------------------------------------ the shot advisor

    def pots_json(self, ball_on="any", name="advisor"):
        """`vantelo-cli pots --escapes` for the balls scan found, at full power, with `ball_on`."""
        table = os.path.join(self.out, f"{name}-table.json")
        with open(table, "w") as f:
            json.dump(self.scan, f)
        r = subprocess.run([self.cli, "pots", "--table", table, "--power", "4000", "--diameter", str(D800),
                            "--ball-on", ball_on, "--escapes"], capture_output=True, text=True, check=True)
        with open(os.path.join(self.out, f"{name}-pots-{ball_on}.json"), "w") as f:
            f.write(r.stdout)
        return json.loads(r.stdout)

    @staticmethod
    def shown_pots(out):
        """(pocket, key, ghost, cursor) of every pocket with a pot, as pots() gives them."""
        keys = dict(POCKETS)
        return [(p["pocket"], keys[p["pocket"]], tuple(p["best"]["ghost"]), tuple(p["best"]["cursor"]))
                for p in out["pockets"] if p["best"]]

    @staticmethod
    def bar_ends(out):
        """The ends of every margin bar (the ghost balls of the first and last aims of each pot's
        run, and of each escape's), rounded half to even, with what they belong to."""
        runs = [(p["pocket"], p["best"]["margin"]) for p in out["pockets"] if p["best"]]
        runs += [(f"escape {i}", e["margin"]) for i, e in enumerate(out.get("escapes", []))]
        return [(what, (round_half_even(m[end][0]), round_half_even(m[end][1])))
                for what, m in runs for end in ("first_ghost", "last_ghost")]

    @staticmethod
    def cyan_at(grab, origin, points):
        """The points (window pixels) at which the grab shows cyan, or beside them."""
        return [p for p in points if any(grab.rgb(origin[0] + p[0] + dx, origin[1] + p[1] + dy) == CYAN
                                         for dx, dy in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)))]

    def ball_on_dots(self, grab, origin, colour=RED_DOT, aim=None):
        """How many of the six dots round the cue ball show `colour` (BallRadius + 6 from its centre,
        from the top clockwise), and of how many: with `aim`, the cursor of a prediction drawn over
        them (Dovrel predicts wherever the cursor is), the dots its paths cross are left out."""
        cx, cy = self.scan["cue"]["x"], self.scan["cue"]["y"]
        dots = [(round_half_even(cx + 16 * math.cos(-math.pi / 2 + k * math.pi / 3)),
                 round_half_even(cy + 16 * math.sin(-math.pi / 2 + k * math.pi / 3))) for k in range(6)]
        if aim:
            paths = [e for e in Drawing(self.cli, self.scan, aim).elements if e[0] == "line"]
            dots = [(x, y) for x, y in dots if all(Drawing.touches(e, x, y) is None for e in paths)]
        return sum(grab.rgb(origin[0] + x, origin[1] + y) == colour for x, y in dots), len(dots)

    def dots_shown(self, grab, origin, aim=None):
        """Every dot of a red on that can be told shows red, and most can."""
        shown, of = self.ball_on_dots(grab, origin, aim=aim)
        return of >= 4 and shown == of

    def while_held(self, key, box, ready, name, timeout=10):
        """Holds `key` until a grab of `box` (x, y, w, h) satisfies `ready`, or `timeout` seconds;
        keeps that grab as the picture file `name`, lets the key go and returns the grab."""
        xdo("keydown", key)
        grab = grab_when(box, ready, timeout)
        grab.save(os.path.join(self.out, name))
        xdo("keyup", key)
        return grab

    def back_to_any_ball(self, key, grab, origin):
        """Two presses of the ball-on key `key` after a red: a colour, then any ball, once the dots
        are gone from `grab()` (Vantelo's rule outlives the aim, and later scenarios take any ball)."""
        xdo("key", key)
        time.sleep(KEY_POLL)  # two presses in one poll would count once
        xdo("key", key)
        return wait_for(lambda: self.ball_on_dots(grab(), origin)[0] == 0, 5)

    def step_through(self, order, key, what):
        """Presses the stepping key `key` once a stop and once more: the cursor goes to every stop
        of `order` in turn and round again to the first. It starts below the table, off every
        stop, so that the first one is seen to be reached."""
        self.point(600, 500)
        visited = []
        for k in range(len(order) + 1):
            want = tuple(order[k % len(order)]["cursor"])
            xdo("key", key)
            got = wait_for(lambda: self.window_cursor() == want, 5)
            visited.append(self.window_cursor())
            if not got:
                break
            time.sleep(KEY_PACE)
        wanted = [tuple(o["cursor"]) for o in order] + [tuple(order[0]["cursor"])]
        names = ", ".join(o["pot"] if "pot" in o else f"escape {o['escape']}" for o in order)
        self.check(visited == wanted, f"{what}: {len(order)} stops and round again, as vantelo-cli pots orders them "
                                      f"({names}; visited {visited}, wanted {wanted})")

    def advisor(self):
        """The shot advisor over the stand-in scene: with Tab every pot's margin bar at the ghost
        balls of its run's ends; the stepping key (F2) through the pots in the order of
        `vantelo-cli pots`; the ball-on key (F3) with a red on: its dots at the cue ball, the
        colour's pot gone from the map and the stepping, the red pots shown."""
        anything = self.pots_json("any")
        reds = self.pots_json("red")
        pots = self.shown_pots(anything)
        colour_pots = [p for p in anything["pockets"] if p["best"] and p["object_ball"] not in reds["on"]]
        self.check(len(anything["order"]) >= 3 and colour_pots and not anything["snookered"],
                   f"vantelo-cli pots orders {len(anything['order'])} pots of the scene, "
                   f"{len(colour_pots)} of them of a colour")
        if not pots or not colour_pots:
            return
        at = (600, 500)  # below the table: no prediction over the map
        self.start(at)
        base = wait_for(lambda: (lambda shot: shot if self.shown(shot) else None)(self.shot()), 5) or self.plain
        xdo("keydown", "Tab")
        ends = self.bar_ends(anything)
        points = [p for _, p in ends]
        drawn = grab_when(self.box(), lambda grab: len(self.cyan_at(grab, (self.left, self.top), points)) == len(points)
                          and self.rings_shown(self.ghost_rings(grab, base, (self.left, self.top), pots)), 10)
        drawn.save(os.path.join(self.out, "aim-margins.png"))
        drawn.save(os.path.join(self.out, "aim-margins-table.png"), (800, 436))
        cyan = self.cyan_at(drawn, (self.left, self.top), points)
        widths = ", ".join(f"{p['pocket']} {p['best']['margin']['steps']} aims "
                           f"{p['best']['margin']['degrees']:.2f} deg" for p in anything["pockets"] if p["best"])
        self.check(len(cyan) == len(points), f"holding Tab draws every pot's margin bar from the ghost ball of its run's "
                                             f"first aim to its last's ({widths}; {len(cyan)} of {len(points)} ends "
                                             f"cyan)")
        xdo("keyup", "Tab")
        self.step_through(anything["order"], STEP_KEY, "F2 steps the cursor through the pots, widest margin first")

        # A red on.
        self.point(*at)
        xdo("key", BALL_ON_KEY)
        dots = grab_when(self.box(), lambda grab: self.dots_shown(grab, (self.left, self.top)), 5)
        self.check(self.dots_shown(dots, (self.left, self.top)),
                   f"F3 says a red is on: six red dots round the cue ball "
                   f"({'{} of {}'.format(*self.ball_on_dots(dots, (self.left, self.top)))})")
        base = dots
        xdo("keydown", "Tab")
        red_pots = self.shown_pots(reds)
        gone = [(p["pocket"], p["best"]["ghost"]) for p in colour_pots]

        def colour_ring_gone(grab):
            rings = self.ghost_rings(grab, base, (self.left, self.top),
                                     [(n, None, tuple(g), None) for n, g in gone] + red_pots)
            return all(on[0] <= 4 for on, _, _ in rings[:len(gone)]) and self.rings_shown(rings[len(gone):])
        grab = grab_when(self.box(), colour_ring_gone, 10)
        grab.save(os.path.join(self.out, "aim-ball-on-red.png"))
        self.check(colour_ring_gone(grab), f"with a red on, Tab shows the pots of the reds at vantelo-cli pots' ghost "
                                           f"balls ({', '.join(p[0] for p in red_pots)}) and not the colour's "
                                           f"({', '.join(n for n, _ in gone)})")
        lost = [p for p in gone if not any(r[0] == p[0] for r in red_pots)]
        if lost:
            pocket = lost[0][0]
            key = dict(POCKETS)[pocket]
            self.point(*at)
            xdo("keydown", key)
            stays = holds(lambda: self.window_cursor() == at, LET_GO_WATCH)
            xdo("keyup", key)
            self.check(stays, f"with a red on, Tab with {key.upper()} leaves the cursor: the {pocket} pocket had "
                              f"only the colour's pot")
        xdo("keyup", "Tab")
        self.step_through(reds["order"], STEP_KEY, "with a red on, F2 steps through the reds' pots only")
        cleared = self.back_to_any_ball(BALL_ON_KEY, self.shot, (self.left, self.top))
        self.check(bool(cleared), "F3 twice more: a colour, then any ball, and the dots are gone")
        self.escape()

    def snookered(self, game_exe, scene_file, dovrel=None):
        """A frame in which the cue ball lies close behind the brown, which hides every red: with a
        red on, Tab shows the cushion escapes that `vantelo-cli pots --escapes` prints (their ghost
        balls and margin bars), and F2 steps through them first. With Dovrel's window and view
        given (remote mode), Dovrel shows and steps through the same with its own keys."""
        saved = self.scan, self.plain
        proc, ready = start_game(game_exe, os.path.join(self.out, "game-snookered.log"), (self.left, self.top),
                                 scene_file)
        try:
            if not ready or not self.prepare(4):
                self.check(False, "the snookered frame shows and scan finds its balls")
                return
            out = self.pots_json("red", "snookered")
            escapes = out["escapes"]
            self.check(out["snookered"] and len(escapes) >= 2 and out["order"][0].get("escape") == 0,
                       f"vantelo-cli pots --escapes finds the cue ball snookered with a red on and prints "
                       f"{len(escapes)} escapes ({', '.join(str(e['cushions']) + ' cushions ' + str(e['margin']['steps']) + ' aims' for e in escapes)})")
            if not escapes:
                return
            widest = [("escape 0", None, tuple(escapes[0]["ghost"]), None)]
            others = [(f"escape {i}", None, tuple(e["ghost"]), None) for i, e in enumerate(escapes) if i]
            at = (600, 500)
            self.start(at)
            xdo("key", BALL_ON_KEY)
            base = grab_when(self.box(), lambda grab: self.dots_shown(grab, (self.left, self.top)), 5)
            xdo("keydown", "Tab")
            points = [p for _, p in self.bar_ends(out) if _.startswith("escape")]

            def escapes_drawn(grab):
                rings = self.ghost_rings(grab, base, (self.left, self.top), widest + others)
                on, _, _ = rings[0]
                return (on[1] >= 8 and on[0] >= on[1] - 3 and
                        len(self.cyan_at(grab, (self.left, self.top), points)) == len(points))
            grab = grab_when(self.box(), escapes_drawn, 10)
            grab.save(os.path.join(self.out, "aim-escapes.png"))
            grab.save(os.path.join(self.out, "aim-escapes-table.png"), (800, 436))
            self.check(escapes_drawn(grab), f"with a red on, Tab shows the escapes: the widest one's ghost ball at "
                                            f"{escapes[0]['ghost']} and every escape's margin bar "
                                            f"({len(self.cyan_at(grab, (self.left, self.top), points))} of "
                                            f"{len(points)} ends cyan)")
            xdo("keyup", "Tab")
            self.step_through(out["order"], STEP_KEY, "snookered, F2 steps through the escapes first, then the pots")
            if dovrel:
                self.dovrel_snookered(dovrel, out)
            self.back_to_any_ball(BALL_ON_KEY, self.shot, (self.left, self.top))
            self.escape()
        finally:
            stop(proc)
            self.scan, self.plain = saved
            self.restored()

    def fine_and_cursor_keys(self):
        cue = (self.scan["cue"]["x"], self.scan["cue"]["y"])
        start = (cue[0] - 200, cue[1] - 30)
        self.start(start)
        for key, clockwise in (("z", True), ("x", False)):
            here = self.window_cursor()
            want = self.finestep(cue, here, clockwise)
            held = self.finestep(cue, here, clockwise, 2)
            xdo("key", key)
            got = wait_for(lambda: self.window_cursor() if self.window_cursor() != here else None, 3)
            if got == held and held != want:  # the 250 ms poll fell inside the short press: a held step
                print(f"  {key} was seen held; tapping again")
                here, want = got, self.finestep(cue, got, clockwise)
                xdo("key", key)
                got = wait_for(lambda: self.window_cursor() if self.window_cursor() != here else None, 3)
            self.check(got == want, f"{key.upper()} tapped moves the cursor from {here} to finestep's {want} (got {got})")
        steps = (("Right", (1, 0)), ("Down", (0, 1)), ("Left", (-1, 0)), ("Up", (0, -1)))
        for key, (dx, dy) in steps:
            here = self.window_cursor()
            xdo("key", key)
            got = wait_for(lambda: self.window_cursor() if self.window_cursor() != here else None, 3)
            self.check(got == (here[0] + dx, here[1] + dy), f"{key} moves the cursor one pixel from {here} (got {got})")
        stored = self.window_cursor()
        xdo("key", "c")
        time.sleep(2 * KEY_POLL + 0.1)  # the key timer takes the store at its next poll, from the cursor then
        self.point(stored[0] + 40, stored[1] + 25)
        xdo("key", "v")
        got = wait_for(lambda: self.window_cursor() == stored, 3)
        self.check(bool(got), f"C stores {stored} and V brings the cursor back (at {self.window_cursor()})")
        self.escape()

    def endings(self):
        # A click in the band below the table does nothing.
        self.start((400, 250))
        self.point(400, 480)
        click()
        stays = self.ended("aim-band-click-ended.png", BAND_CLICK_WATCH) is None
        # The game erases the drawing every 100 ms: a frame after the watch shows the aim runs.
        shown = wait_for(lambda: self.shown(self.shot("aim-band-click.png")), 1.0)
        self.check(stays and bool(shown), "a click in the band below the table leaves the aim")
        # A click on the table with the mouse kept still: the aim ends after the delay.
        self.point(400, 200)
        click()
        t0 = time.monotonic()
        took = self.ended("aim-click-still.png", 30)
        # At least 13 ticks of 500 ms; timers only ever run late, so less would be wrong.
        self.check(took is not None and took >= 6.0,
                   f"a click on the table with the mouse still ends the aim after the delay "
                   f"({'not' if took is None else f'{took:.1f} s'} after the button came up; 13 ticks of 500 ms)")
        # Moving after the click ends it at the next delay tick.
        self.start((400, 250))
        self.point(400, 200)
        t0 = time.monotonic()
        click()
        time.sleep(MOVE_AFTER_CLICK)
        self.move(410, 205)
        t1 = time.monotonic()
        took = self.ended("aim-click-moved.png", 15)
        total = time.monotonic() - t0
        # Well before the 6.5 s that a still mouse would take.
        self.check(took is not None and total < 5.0,
                   f"moving after the click ends the aim at the next delay tick ({took and round(took, 2)} s "
                   f"after the move, {total:.1f} s after the click)")
        # Escape at once.
        self.start((400, 250))
        xdo("key", "Escape")
        took = self.ended("aim-escape.png", 15)
        self.check(took is not None and took < 3.0, f"Escape ends the aim at once ({took and round(took, 2)} s)")

    def icon_key(self):
        point(600, 950)
        xdo("key", "grave")
        gone = wait_for(lambda: not icon_shown(self.tray_box), 5)
        self.check(bool(gone), "key 192 hides the tray icon")
        self.point(400, 250)
        xdo("key", "F1")
        changed, shot = self.table_changed()
        shot.save(os.path.join(self.out, "aim-icon-hidden-trigger.png"))
        self.check(changed == 0, f"while the icon is hidden F1 over the game draws nothing ({changed} pixels changed)")
        xdo("key", "Escape")
        point(600, 950)
        xdo("key", "grave")
        back = wait_for(lambda: icon_shown(self.tray_box), 5)
        self.check(bool(back), "key 192 again shows the icon")

    def menu(self):
        """Pops the tray menu up; (window, separators' rows) or None."""
        popped = pop_tray_menu(self.icon)
        if not popped:
            return None
        box, grab = popped
        grab.save(os.path.join(self.out, "vantelo-menu-remote.png"))
        return box, menu_separators(grab, box)

    def tray_menu(self):
        popped = self.menu()
        self.check(bool(popped) and len(popped[1]) == 2, f"the right button on the icon pops the menu up, two "
                                                          f"separators in it ({popped[1] if popped else None})")
        if not popped or len(popped[1]) != 2:
            return False
        (mx, my, mw, mh), (s1, s2) = popped
        point(mx + mw // 2, (s1[1] + s2[0]) // 2)  # the remote item, between the separators
        xdo("click", 1)
        ini = os.path.join(self.folder, "Vantelo.ini")
        def remote():
            text = open(ini, encoding="latin-1").read()
            return re.search(r"^ChkRemote=(-?\d+)", text, re.M | re.I)
        got = wait_for(remote, 5)
        self.check(bool(got) and got.group(1) == "-1", f"choosing the remote item writes ChkRemote=-1 "
                                                       f"({got.group(0) if got else 'nothing'})")
        # Close the link settings window, then "显示窗口" shows it again.
        if link_window():
            x, y, w, h = geometry(link_window())
            point(x + w - 10, y + 10)
            click()
            wait_for(lambda: not link_window(), 5)
        closed = not link_window()
        popped = self.menu()
        shown = False
        if popped and len(popped[1]) == 2:
            (mx, my, mw, mh), (s1, s2) = popped
            # Five items below the second separator: update, help, show window, hide icon, exit.
            point(mx + mw // 2, s2[1] + (my + mh - 3 - s2[1]) * 5 // 10)
            xdo("click", 1)
            shown = bool(wait_for(link_window, 5))
        self.check(closed and shown, f'"显示窗口" shows the link settings window again (closed first: {closed})')
        return got and got.group(1) == "-1"

    def with_dovrel(self, dovrel_exe, local_port, remote_port, game_exe=None, snookered=None):
        """Dovrel on the same machine in remote mode, with a trigger key (F5), pocket keys
        (U I O J K L), a potting map key (F6) and the advisor's keys (F7 steps, F8 the ball on) of
        its own, none of them Vantelo's (both poll the one keyboard): its trigger makes Vantelo
        capture and it shows the same balls, Vantelo's cursor reaches it, its pocket key moves
        Vantelo's cursor to its best aim, F6 shows the same map as Vantelo's, and F6 with a pocket
        key moves Vantelo's cursor to that pocket's pot; then the advisor as Vantelo shows it."""
        folder = install(os.path.join(os.path.dirname(self.folder), "dovrel"), dovrel_exe,
                         f"[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort={local_port}\nLocalPort={remote_port}\n"
                         "[SETTINGS]\nHotKeyCode=116\nHotHoleCodeQ=85\nHotHoleCodeW=73\nHotHoleCodeE=79\n"
                         "HotHoleCodeA=74\nHotHoleCodeS=75\nHotHoleCodeD=76\nPotMapKeyCode=117\n"
                         "PotStepKeyCode=118\nBallOnKeyCode=119\n"
                         f"[DEBUG]\nDiameter_Min={D800}\nDiameter_Max=27.9\n", "Dovrel.exe")
        proc = start(folder, "Dovrel.exe")
        named = lambda: windows_named("Dovrel")
        win = wait_for(named, 20)
        self.check(bool(win), "Dovrel's window appears")
        if not win:
            stop(proc)
            return
        window = geometry(win[0])
        wx, wy, ww, wh = window
        # Dovrel runs once it shows its plain table.
        wait_for(lambda: dovrel_cloth_grey(Grab(*window), window), 10)
        # Dovrel's trigger key with the mouse over the game: Dovrel asks, Vantelo captures.
        a1 = (400, 400)
        self.point(*a1)
        xdo("key", DOVREL_KEYS["trigger"])
        drawn = wait_for(lambda: self.shown(self.shot()), 10)
        self.check(bool(drawn), "F5, Dovrel's trigger key, makes Vantelo capture and aim (F1 is Vantelo's)")
        balls = [(b["x"], b["y"], rgb_of(b["colour"])) for b in self.scan["balls"]]
        balls.append((self.scan["cue"]["x"], self.scan["cue"]["y"], WHITE))
        drawing = Drawing(self.cli, self.scan, a1)
        clear = [(x, y, c) for x, y, c in balls
                 if all(Drawing.touches(e, x, y) is None for e in drawing.elements if e[0] == "line")]

        def view_origin():
            """Where the table view lies on the screen: the middle of the offsets at which every
            ball's centre shows in its colour (a ball is a disc, so a few neighbours fit too)."""
            grab = Grab(wx, wy, ww, wh)
            fits = [(fx, fy) for fy in range(-10, 50) for fx in range(-10, 20)
                    if all(grab.rgb(wx + fx + x, wy + fy + y) == c for x, y, c in clear)]
            if not fits:
                return None
            fx = round(sum(f[0] for f in fits) / len(fits))
            fy = round(sum(f[1] for f in fits) / len(fits))
            return (wx + fx, wy + fy), grab
        found = wait_for(view_origin, 10)
        if found:
            found[1].save(os.path.join(self.out, "dovrel-showing.png"))
        self.check(bool(found) and len(clear) >= 10,
                   f"Dovrel shows the balls Vantelo recognised, each centre in its colour ({len(clear)} balls off "
                   f"the paths)")
        if not found:
            stop(proc)
            return
        ox, oy = found[0]
        print(f"  Dovrel's table view at {ox - wx},{oy - wy} inside its window")
        # Vantelo's cursor reaches Dovrel: its aim ring (radius 11, white) moves there.
        a2 = (450, 380)  # clear of the balls
        self.move(*a2)

        def ring_points(at):
            """Points of the white ring of radius 11 around `at` that no predicted path crosses
            (the paths lie above it)."""
            paths = [e for e in Drawing(self.cli, self.scan, at).elements if e[0] == "line"]
            points = [(at[0] + round(11 * math.cos(k * math.pi / 8)), at[1] + round(11 * math.sin(k * math.pi / 8)))
                      for k in range(16)]
            return [(x, y) for x, y in points
                    if all(Drawing.touches(e, x + dx, y + dy) is None for e in paths for dx in (-1, 0, 1)
                           for dy in (-1, 0, 1))]

        def ring(points):
            grab = Grab(*window)
            hits = sum(any(grab.rgb(ox + x + dx, oy + y + dy) == WHITE for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                       for x, y in points)
            if hits < len(points) and os.environ.get("E2E_DEBUG"):
                print("  ring misses", [(x, y, grab.rgb(ox + x, oy + y)) for x, y in points])
            return (hits, grab) if hits == len(points) else None

        def marker():
            """Dovrel's pocket marker: blue pixels in its view (every other pixel)."""
            grab = Grab(*window)
            return any(grab.rgb(x, y) == BLUE for y in range(oy, oy + 436, 2) for x in range(ox, ox + 800, 2))
        points = ring_points(a2)
        shown = wait_for(lambda: ring(points), 5)
        (shown[1] if shown else Grab(wx, wy, ww, wh)).save(os.path.join(self.out, "dovrel-cursor.png"))
        self.check(bool(shown) and len(points) >= 6,
                   f"Vantelo's cursor at {a2} reaches Dovrel: its white aim ring shows there "
                   f"({shown[0] if shown else 'not all'} of the {len(points)} points off the paths)")
        # Dovrel's pocket key: Dovrel's best aim comes back and Vantelo's cursor goes to it.
        if self.pot and self.away:
            a, pocket, score, _ = self.pot
            key = "uiojkl"[[p for p, _ in POCKETS].index(pocket)]
            self.move(*a)
            # Dovrel has the cursor at `a` once its aim ring shows there, and has scored that aim
            # once its pocket marker shows: both are drawn by the tick that does it.
            at_a = ring_points(a)
            wait_for(lambda: ring(at_a), 5)
            xdo("keydown", key)
            wait_for(marker, 5)
            self.move(*self.away)
            back = wait_for(lambda: self.window_cursor() == a, 5)
            xdo("keyup", key)
            self.check(bool(back), f"holding {key.upper()} on Dovrel's side ({pocket}) moves Vantelo's cursor from "
                                   f"{self.away} back to Dovrel's best aim {a} (pocket score {score})")
            # Released once no read shows the marker for 0.3 s.
            lasting(lambda: not marker(), 0.3, 5)
            self.move(*self.away)
            stays = holds(lambda: self.window_cursor() == self.away, LET_GO_WATCH)
            self.check(stays, "after the release Vantelo's cursor stays where it is")
        else:
            self.check(False, "a pot for Dovrel's pocket key was found")
        origin = self.dovrel_pot_map((wx, wy, ww, wh), (ox, oy))
        self.dovrel_advisor((wx, wy, ww, wh), origin)
        if game_exe and snookered:
            self.snookered(game_exe, snookered, dovrel=((wx, wy, ww, wh), origin))
        xdo("key", "Escape")
        stop(proc)
        wait_for(lambda: not named(), 10)

    def dovrel_pot_map(self, window, origin):
        """Dovrel's potting map key (F6): the same ghost balls in its view as `vantelo-cli pots`
        gives; F6 with a pocket key sends that pocket's pot and Vantelo's cursor goes there. The
        view's origin, placed exactly by Dovrel's aim ring."""
        wx, wy, ww, wh = window
        pots = self.pots()
        if not pots:
            self.check(False, "a pot for Dovrel's map was found")
            return
        a = (450, 380)
        self.move(*a)

        def aim_ring_points(grab, fx, fy):
            """How many of 16 points of Dovrel's aim ring (radius 11, one pixel wide, around
            Vantelo's cursor at `a`) show white with the view's origin at (fx, fy); a path may
            cross a few, one pixel off most miss."""
            return sum(grab.rgb(fx + a[0] + round(11 * math.cos(k * math.pi / 8)),
                                fy + a[1] + round(11 * math.sin(k * math.pi / 8))) == WHITE for k in range(16))

        def placings(grab):
            return sorted(((aim_ring_points(grab, origin[0] + dx, origin[1] + dy), (origin[0] + dx, origin[1] + dy))
                           for dy in range(-3, 4) for dx in range(-3, 4)), reverse=True)
        # The balls' discs place the view only to a pixel or so; the aim ring places it exactly,
        # once Dovrel has drawn it around Vantelo's cursor at `a`.
        base = grab_when(window, lambda grab: (lambda p: p[0][0] >= 10 and p[0][0] > p[1][0])(placings(grab)), 5)
        scored = placings(base)
        if scored[0][0] >= 10 and scored[0][0] > scored[1][0]:
            origin = scored[0][1]
        else:
            print(f"  Dovrel's aim ring does not place the view ({scored[:2]}); keeping {origin}")
        xdo("keydown", DOVREL_KEYS["map"])

        def drawn():
            grab = Grab(wx, wy, ww, wh)
            rings = self.ghost_rings(grab, base, origin, pots)
            return (rings, grab) if self.rings_shown(rings) else None
        found = wait_for(drawn, 10)
        grab = found[1] if found else Grab(wx, wy, ww, wh)
        grab.save(os.path.join(self.out, "dovrel-pot-map.png"))
        rings = found[0] if found else self.ghost_rings(grab, base, origin, pots)
        self.check(bool(found), "holding F6, Dovrel's map key, shows the ghost ball of every pocket's pot at the pixel "
                                "of vantelo-cli pots (" + ", ".join(f"{p[0]}: {r[0][0]}/{r[0][1]}"
                                                                   for p, r in zip(pots, rings)) + "; radius 7 and 13: "
                   + ", ".join(f"{r[1][0]}/{r[1][1]} {r[2][0]}/{r[2][1]}" for r in rings) + ")")
        pocket, _, _, want = pots[0]
        key = "uiojkl"[[p for p, _ in POCKETS].index(pocket)]
        xdo("keydown", key)
        got = wait_for(lambda: self.window_cursor() == want, 5)
        xdo("keyup", key)
        xdo("keyup", DOVREL_KEYS["map"])
        self.check(bool(got), f"F6 with {key.upper()} on Dovrel's side moves Vantelo's cursor to the {pocket} pot at "
                              f"{want} (at {self.window_cursor()})")
        return origin

    def dovrel_advisor(self, window, origin):
        """Dovrel's advisor keys over the stand-in scene, in its view placed at `origin`: its map
        key (F6) draws the same margin bars as Vantelo's; its stepping key (F7) moves Vantelo's
        cursor through the pots in the order of `vantelo-cli pots`; its ball-on key (F8) with a
        red on shows the dots, drops the colour's pot and steps through the reds' only."""
        anything = self.pots_json("any", "dovrel")
        reds = self.pots_json("red", "dovrel")
        points = [p for _, p in self.bar_ends(anything)]
        # A capture again, whose ball list gives Dovrel a fresh 80.5 s before it clears its table.
        self.start((450, 380))
        grab = self.while_held(DOVREL_KEYS["map"], window, lambda g: len(self.cyan_at(g, origin, points)) == len(points),
                               "dovrel-margins.png")
        self.check(len(self.cyan_at(grab, origin, points)) == len(points),
                   f"holding F6 Dovrel draws the same margin bars as Vantelo ({len(self.cyan_at(grab, origin, points))} "
                   f"of {len(points)} ends cyan)")
        self.step_through(anything["order"], DOVREL_KEYS["step"],
                          "F7 on Dovrel's side steps Vantelo's cursor through the pots, widest margin first")
        aim = (450, 380)
        self.start(aim)
        xdo("key", DOVREL_KEYS["ball on"])
        base = grab_when(window, lambda g: self.dots_shown(g, origin, aim), 5)
        self.check(self.dots_shown(base, origin, aim),
                   f"F8 on Dovrel's side says a red is on there: red dots round its cue ball "
                   f"({'{} of the {} off the predicted paths'.format(*self.ball_on_dots(base, origin, aim=aim))})")
        colour_pots = [(p["pocket"], None, tuple(p["best"]["ghost"]), None) for p in anything["pockets"]
                       if p["best"] and p["object_ball"] not in reds["on"]]
        red_pots = self.shown_pots(reds)

        def colour_ring_gone(g):
            rings = self.ghost_rings(g, base, origin, colour_pots + red_pots)
            return all(on[0] <= 4 for on, _, _ in rings[:len(colour_pots)]) and self.rings_shown(rings[len(colour_pots):])
        grab = self.while_held(DOVREL_KEYS["map"], window, colour_ring_gone, "dovrel-ball-on-red.png")
        self.check(colour_ring_gone(grab), f"with a red on in Dovrel, F6 shows the reds' pots ({len(red_pots)}) and "
                                           f"not the colour's ({len(colour_pots)}), as Vantelo does")
        self.step_through(reds["order"], DOVREL_KEYS["step"], "with a red on in Dovrel, F7 steps through the reds' pots")
        self.back_to_any_ball(DOVREL_KEYS["ball on"], lambda: Grab(*window), origin)

    def dovrel_snookered(self, dovrel, out):
        """Dovrel over the snookered frame that Vantelo aims at (its ball list came with the
        capture): with a red on there, F6 shows the escapes of `out` and F7 steps Vantelo's cursor
        through them first."""
        window, origin = dovrel
        escapes = out["escapes"]
        xdo("key", DOVREL_KEYS["ball on"])
        aim = self.window_cursor()
        base = grab_when(window, lambda g: self.dots_shown(g, origin, aim), 5)
        points = [p for what, p in self.bar_ends(out) if what.startswith("escape")]
        rings = [(f"escape {i}", None, tuple(e["ghost"]), None) for i, e in enumerate(escapes)]

        def drawn(g):
            on, _, _ = self.ghost_rings(g, base, origin, rings)[0]
            return on[1] >= 8 and on[0] >= on[1] - 3 and len(self.cyan_at(g, origin, points)) == len(points)
        grab = self.while_held(DOVREL_KEYS["map"], window, drawn, "dovrel-escapes.png")
        self.check(drawn(grab), f"Dovrel shows the same escapes with a red on ({len(self.cyan_at(grab, origin, points))} "
                                f"of {len(points)} margin ends cyan, the widest one's ghost ball drawn)")
        self.step_through(out["order"], DOVREL_KEYS["step"], "snookered, F7 on Dovrel's side steps through the escapes first")
        self.back_to_any_ball(DOVREL_KEYS["ball on"], lambda: Grab(*window), origin)

    # ------------------------------------------------------------------ measurements

    def first_frames(self, game_exe, scene1024):
        """Trigger to the first frame on the screen for both layouts, beside the bit-block floor."""
        cx, cy = self.scan["cue"]["x"], self.scan["cue"]["y"]
        code, text = self.run_probe("first-frame", "--cursor", ",".join(map(str, self.at(400, 250))),
                                    "--pixel", ",".join(map(str, self.at(cx - R800, cy))), "--repeat", "5")
        print("  " + text.strip().replace("\n", "\n  "))
        self.check(code == 0, "800 layout: every F1 drew its first frame")
        # The 1024 layout: a second game, over the first.
        proc, _ = start_game(game_exe, os.path.join(self.out, "game1024.log"), AT_1024, scene1024, width=1024)
        cue = next((x, y) for x, y, colour in read_scene(scene1024) if colour == "white")
        code, text = self.run_probe("first-frame", "--cursor", f"{AT_1024[0] + 500},{AT_1024[1] + 300}",
                                    "--pixel", f"{AT_1024[0] + cue[0] - 13},{AT_1024[1] + cue[1]}",
                                    "--repeat", "5")
        print("  " + text.strip().replace("\n", "\n  "))
        self.check(code == 0, "1024 layout: every F1 drew its first frame")
        stop(proc)
        self.restored()

    def break_off(self, game_exe, scene_file, remote_port):
        """The break-off frame, where every frame starts: the fifteen reds racked behind the pink,
        most of them touching others on several sides. In remote mode the ball list Vantelo sends
        to Dovrel holds every ball of the frame at its centre."""
        balls = read_scene(scene_file)
        cue = next((x, y) for x, y, colour in balls if colour == "white")
        reds_and_colours = {(x, y) for x, y, colour in balls if colour != "white"}
        peer = Peer(remote_port)
        proc, _ = start_game(game_exe, os.path.join(self.out, "game-breakoff.log"), AT_1024, scene_file)
        point(AT_1024[0] + 120, AT_1024[1] + 380)  # on the cloth, below the link window
        xdo("key", "F1")
        got = peer.ball_list(10)
        Grab(AT_1024[0], AT_1024[1], 800, 436).save(os.path.join(self.out, "aim-break-off.png"))
        xdo("key", "Escape")
        peer.close()
        stop(proc)
        self.restored()
        listed = set(got[1]) if got else set()
        self.check(bool(got) and got[0] == cue and listed == reds_and_colours,
                   f"the break-off: the ball list holds the cue ball and all {len(reds_and_colours)} other balls, "
                   f"the fifteen reds of the rack among them ({len(listed & reds_and_colours)} of them listed; "
                   f"missing {sorted(reds_and_colours - listed)}, extra {sorted(listed - reds_and_colours)})")

    def long_aim(self, local_port, remote_port, ticks=10_000, sweep_ms=10_000):
        """One aim of about 10 000 ticks in remote mode: the tick rate over 10 s of a moving
        cursor, then the left button held still on the table (which keeps the aim from timing
        out) while 100 000 datagrams arrive; GDI objects and memory before and after."""
        peer = Recorder(remote_port)
        got = peer.got

        def gdi():
            code, text = self.run_probe("gdi-count", "--process", "Vantelo.exe")
            print("  " + text.strip().replace("\n", " "))
            m = re.search(r"gdi (\d+)", text)
            return int(m.group(1)) if m else None

        def gdi_settled():
            """The count once it has stood for 3 s: the end of an aim gives its objects back, and
            one object of the warm-up (a brush, by its type) has been seen to go only after more
            than a second, which a shorter wait took as the count before the long aim."""
            return steady(gdi, quiet=3.0, timeout=20)

        def start_listed(what):
            """F1, and the ball list it sends in remote mode reaching the harness at once. When none
            comes, Vantelo's socket is not where the harness listens (its process joined a Wine
            server of another session, in another network namespace), and every count of
            datagrams below would read as a dead live loop."""
            since = len(got)
            started = self.start((300, 200))
            listed = peer.arrived(lambda m: m.startswith("[VLN]"), since, 5)
            self.check(bool(listed), f"{what}: right after F1 Vantelo's ball list reaches the harness")
            return started

        began = time.monotonic()
        sweep_from = ",".join(map(str, self.at(200, 200)))
        # A short aim of the same kind first: the system keeps some objects once a process has
        # used them (a cached context of a window that was clicked, for one), and they are not
        # the aim's.
        start_listed("the warm-up aim")
        self.run_probe("sweep", "--from", sweep_from, "--span", "300", "--ms", "500")
        self.move(300, 200)
        xdo("mousedown", 1)
        for i in range(1000):
            peer.send("[BSP][5,5]" if i % 2 else "[VTL]", local_port)
        time.sleep(0.5)  # the button stays down while they are read, as in the long aim
        xdo("mouseup", 1)
        xdo("key", "Escape")
        self.ended("long-aim-warm-up-ended.png")
        gdi_before, rss_before = gdi_settled(), rss_kib("Vantelo.exe")
        started = start_listed("the long aim")
        t_aim = time.monotonic()
        if not started:
            self.check(False, "F1 starts the long aim")
        # 10 s of a cursor that moves every millisecond: each tick reports a new position.
        self.run_probe("sweep", "--from", sweep_from, "--span", "300", "--ms", str(sweep_ms))
        pos = [t for m, t in got if m.startswith("[POS]") and t >= t_aim]
        rate = (len(pos) - 1) / (pos[-1] - pos[0]) if len(pos) > 1 else 0.0
        print(f"  live loop: {len(pos)} position reports over {pos[-1] - pos[0] if len(pos) > 1 else 0:.2f} s: "
              f"{rate:.1f} ticks/s (nominal 100)")
        tags = {}
        for m, _ in got:
            tags[m[:5]] = tags.get(m[:5], 0) + 1
        print(f"  received so far: {tags}; aim started {started}")
        self.check(rate > 0, f"the live loop ticks while the cursor moves ({rate:.1f} ticks/s)")
        rss_mid = rss_kib("Vantelo.exe")

        # Hold the left button on the table, still; flood the socket meanwhile.
        self.point(300, 200)
        hold_at = cursor()
        xdo("mousedown", 1)
        ends_before = sum(1 for m, _ in got if m == "[END]")
        foreign = Peer(0)
        samples = [(foreign, "[BSP][5,5]"), (foreign, "[VTL]"), (peer, "[POS][300,200]"), (peer, "[bsp][1,2]"),
                   (peer, "[BSP][x,1]"), (foreign, "x" * 600), (peer, ""), (foreign, "[BSP][99999,1]"),
                   (peer, "[VLN][5][1,1]"), (foreign, "[BSP][40,40]")]
        moved = []

        def send(i):
            sender, text = samples[i % len(samples)]
            sender.send(text, local_port)
            if i % 10_000 == 0 and cursor() != hold_at:
                moved.append(cursor())
        flood_s = flood(100_000, send)
        if not holds(lambda: cursor() == hold_at, FLOOD_TAIL_WATCH):
            moved.append(cursor())
        self.check(not moved, f"100 000 datagrams ({flood_s:.1f} s; [BSP] and [VTL] from a foreign port among "
                              f"them) never move the cursor ({moved[:3]})")
        captures = sum(1 for m, _ in got if m == "[END]") - ends_before
        self.check(captures == 0, f"the foreign [VTL] starts no capture ({captures} [END] since)")
        rss_flood = rss_kib("Vantelo.exe")
        # The rest of the 10 000 ticks, at the measured rate: the length of the aim is the point.
        aim_s = ticks / max(rate, 50.0)
        time.sleep(max(0.0, aim_s - (time.monotonic() - t_aim)))
        # Responsive: a move still gets its position report at once.
        n = len(got)
        self.move(305, 203)
        answered = peer.arrived(lambda m: m.startswith("[POS]"), n, 5)
        self.check(bool(answered), "after the flood a move is still reported at once")
        xdo("mouseup", 1)
        xdo("key", "Escape")
        self.ended("long-aim-ended.png")
        held = time.monotonic() - t_aim
        gdi_after, rss_after = gdi_settled(), rss_kib("Vantelo.exe")
        peer.close()
        foreign.close()
        print(f"  one aim of {held:.1f} s, about {rate * held:.0f} ticks at the measured rate; "
              f"memory {rss_before} KiB before, {rss_mid} after the 10 s sweep, {rss_flood} after the flood, "
              f"{rss_after} at the end")
        self.check(gdi_before is not None and gdi_before == gdi_after,
                   f"GDI objects the same before and after the long aim ({gdi_before} -> {gdi_after})")
        self.check(rss_mid and rss_flood and rss_flood - rss_mid < 4096 and rss_after - rss_mid < 4096,
                   f"memory flat over the flood and the aim ({rss_mid} -> {rss_flood} -> {rss_after} KiB)")
        return time.monotonic() - began
