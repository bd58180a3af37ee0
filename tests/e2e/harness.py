"""What the end-to-end scenarios, the package checks and the demo share: the checks and their tally,
waits, the screen, windows and synthetic input, the programs as processes under Wine, the UDP
peers that stand in for the other program, and the scenes and vantelo-cli calls behind expected
values.

The scripts beside this file import it as `harness`; those in package/ and scripts/ find it on
PYTHONPATH, which scripts/wine_env.sh points at this folder for every script that sources it.

A busy machine makes the programs late, not wrong: every wait here polls for what it waits for
(pixels on the screen, a window, a log line, a datagram) up to a bound, and every time is read
from the one monotonic clock. The fixed pauses left pace synthetic input or watch for something
that must not happen, and each says why.
"""
import ctypes
import ctypes.util
import json
import os
import random
import re
import shutil
import socket
import subprocess
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCENES = os.path.join(HERE, "scenes")
TABLE_800 = (800, 436)  # the 800 layout's table: what a capture copies
WHITE, BLUE = (255, 255, 255), (0, 0, 255)

# ---------------------------------------------------------------- checks

_passes, _failures = [], []


def check(ok, what):
    """Prints PASS or FAIL with `what` and counts it; returns `ok`."""
    print(("PASS " if ok else "FAIL ") + what, flush=True)
    (_passes if ok else _failures).append(what)
    return ok


def report():
    """Prints the tally, "N passed, N failed", and returns the exit code: 1 once a check failed."""
    print(f"{len(_passes)} passed, {len(_failures)} failed", flush=True)
    return 1 if _failures else 0


# ---------------------------------------------------------------- waits

def wait_for(predicate, timeout, every=0.1):
    """The first true value of `predicate()` within `timeout` seconds, else its value at the end."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(every)
    return predicate()


def holds(predicate, seconds, every=0.1):
    """Whether `predicate()` holds at every poll for `seconds`: for what must not happen (a drawing,
    a cursor that moves, a window), watched for as long as it would take to happen."""
    end = time.monotonic() + seconds
    while True:
        if not predicate():
            return False
        if time.monotonic() >= end:
            return True
        time.sleep(every)


def lasting(predicate, seconds, timeout, every=0.02):
    """Seconds from the call until `predicate()` began to hold at every poll for `seconds` on end,
    or None when that did not happen within `timeout`. For what flickers on its way: the game
    repaints over the aim's drawing and the aim draws again, so one screen read says little."""
    t0 = time.monotonic()
    since = None
    while time.monotonic() - t0 < timeout:
        now = time.monotonic()
        if not predicate():
            since = None
        elif since is None:
            since = now
        elif now - since >= seconds:
            return since - t0
        time.sleep(every)
    return None


def steady(read, quiet, timeout, every=0.2):
    """`read()` once it gave the same value for `quiet` seconds, else its last value after
    `timeout`: for counts that settle after the program has caught up (objects, memory)."""
    end = time.monotonic() + timeout
    value, since = read(), time.monotonic()
    while time.monotonic() < end:
        time.sleep(every)
        now = read()
        if now != value:
            value, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            break
    return value


# ---------------------------------------------------------------- synthetic input

# Seconds the pointer rests after a move before a key or a button, as a player's hand does: the
# move reaches Wine as an event that the process owning the window under the pointer handles in
# its own time, and the programs read the cursor on their timers, so input sent at once may be
# taken at the previous position.
POINTER_SETTLE = 0.3
# A player's click: the button stays down across a 100 ms poll of the trigger timer (the 10 ms
# live loop uses up the pressed-since bit of a very short click).
CLICK_HOLD = 0.25
# A drag moves the pointer in steps, each given time to arrive, as a hand does: a window that
# follows its caption sees every step.
DRAG_STEPS, DRAG_STEP = 10, 0.05
# A flood pauses after every burst: a busy program sends every 10 ms, this is still far faster.
FLOOD_BURST, FLOOD_PAUSE = 200, 0.004


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def point(x, y):
    """Moves the pointer to (x, y) on the screen and lets it rest there."""
    xdo("mousemove", x, y)
    time.sleep(POINTER_SETTLE)


def click(button=1):
    """A player's click of `button` where the pointer is."""
    xdo("mousedown", button)
    time.sleep(CLICK_HOLD)
    xdo("mouseup", button)


def cursor():
    """The pointer's position on the screen, (x, y)."""
    out = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True).stdout
    m = re.match(r"x:(\d+) y:(\d+)", out)
    return (int(m.group(1)), int(m.group(2))) if m else None


def window_under_pointer():
    """The top-level X window under the pointer, as xdotool names it."""
    out = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True).stdout
    m = re.search(r"window:(\d+)", out)
    return m.group(1) if m else None


def flood(count, send):
    """Calls `send(i)` for i in 0..count-1, pausing after every burst; seconds it took."""
    t0 = time.monotonic()
    for i in range(count):
        send(i)
        if i % FLOOD_BURST == FLOOD_BURST - 1:
            time.sleep(FLOOD_PAUSE)
    return time.monotonic() - t0


# ---------------------------------------------------------------- windows

TRAY_NAME = "Wine System Tray"  # Wine's notification area where no system tray runs
LINK_TITLE = "连接设置"  # Vantelo's link settings window


def windows_named(name):
    """Visible X windows whose name is `name`."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], capture_output=True, text=True)
    return [w for w in r.stdout.split() if w]


def geometry(window):
    """(x, y, width, height) of an X window on the screen."""
    out = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True, text=True).stdout
    pos = re.search(r"Position: (\d+),(\d+)", out)
    size = re.search(r"Geometry: (\d+)x(\d+)", out)
    return int(pos.group(1)), int(pos.group(2)), int(size.group(1)), int(size.group(2))


def visible_windows():
    """Visible X windows as (id, name, program) — the program is the X class Wine gives them."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "."], capture_output=True,
                         text=True).stdout.split()
    out = []
    for w in ids:
        name = subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True).stdout.strip()
        cls = subprocess.run(["xprop", "-id", w, "WM_CLASS"], capture_output=True, text=True).stdout
        program = cls.split('"')[1].lower() if '"' in cls else ""
        out.append((w, name, program))
    return out


def visible_window_ids():
    return {w for w, _, _ in visible_windows()}


def new_window(program, known, timeout):
    """A visible window of `program` that is not among `known`, within `timeout` seconds."""
    def find():
        fresh = [w for w, _, p in visible_windows() if p == program and w not in known]
        return fresh[0] if fresh else None
    return wait_for(find, timeout)


def tray_window():
    found = [w for w, name, _ in visible_windows() if name == TRAY_NAME]
    return found[0] if found else None


def balloons(known):
    """Balloons from a tray icon that showed since `known` (window ids) was taken: Wine draws them
    as windows of its explorer.exe, beside its notification area."""
    return [w for w, name, p in visible_windows() if p == "explorer.exe" and name != TRAY_NAME and w not in known]


def balloons_gone(known):
    """Waits until no balloon shows that is not among `known` (Wine takes them down after 10 to
    30 s); one that stays is clicked away, as a player would."""
    if wait_for(lambda: not balloons(known), 40):
        return True
    for window in balloons(known):
        x, y, w, h = geometry(window)
        point(x + w // 2, y + h // 2)
        xdo("click", 1)
    return bool(wait_for(lambda: not balloons(known), 10))


def link_window():
    found = windows_named(LINK_TITLE)
    return found[0] if found else None


def overlaps(a, b):
    """Whether two rectangles (x, y, w, h) share a pixel."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def drag(window, to):
    """Drags `window` by its caption so that its top-left corner goes to `to` (screen pixels);
    its geometry once there, else None."""
    x, y, w, _ = geometry(window)
    grab = (x + w // 3, y + 8)  # the caption, away from the close button
    point(*grab)
    # The caption must be the window's own, not another's that lies over it.
    if not wait_for(lambda: window_under_pointer() == window, 5):
        return None
    xdo("mousedown", 1)
    for k in range(1, DRAG_STEPS + 1):
        xdo("mousemove", grab[0] + (to[0] - x) * k // DRAG_STEPS, grab[1] + (to[1] - y) * k // DRAG_STEPS)
        time.sleep(DRAG_STEP)
    xdo("mouseup", 1)
    return wait_for(lambda: (lambda g: g if abs(g[0] - to[0]) <= 2 and abs(g[1] - to[1]) <= 2 else None)(
        geometry(window)), 5)


# ---------------------------------------------------------------- the screen

_x11 = None
_display = None


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p),
                ("create_image", ctypes.c_void_p), ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


def _open_display():
    """libX11 and the display, opened at the first screen read: the checks that read no screen run
    where there is neither."""
    global _x11, _display
    if _display is None:
        _x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        _x11.XOpenDisplay.restype = ctypes.c_void_p
        _x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        _x11.XDefaultRootWindow.restype = ctypes.c_ulong
        _x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        _x11.XGetImage.restype = ctypes.c_void_p
        _x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        _display = _x11.XOpenDisplay(None)
    return _display


class Grab:
    """A rectangle of the screen (32-bit TrueColor display), pixels as (r, g, b) by screen point:
    one XGetImage through libX11, no files. A screenshot with `import` takes a second or more on a
    busy machine; this takes milliseconds, which is what polling needs."""

    ZPIXMAP, ALL_PLANES = 2, 0xFFFFFFFF

    def __init__(self, left, top, width, height):
        display = _open_display()
        root = _x11.XDefaultRootWindow(display)
        ptr = _x11.XGetImage(display, root, left, top, width, height, self.ALL_PLANES, self.ZPIXMAP)
        image = ctypes.cast(ptr, ctypes.POINTER(_XImage)).contents
        self.left, self.top, self.w, self.h = left, top, width, height
        self.stride = image.bytes_per_line
        self.data = ctypes.string_at(image.data, self.stride * height)
        image.destroy_image(ptr)  # XDestroyImage is a macro for this

    def rgb(self, x, y):
        i = (y - self.top) * self.stride + 4 * (x - self.left)
        b, g, r = self.data[i], self.data[i + 1], self.data[i + 2]
        return (r, g, b)

    def __eq__(self, other):
        return (self.left, self.top, self.w, self.h, self.data) == (other.left, other.top, other.w, other.h, other.data)

    def save(self, path, size=None):
        """Writes the rectangle, or its top-left part of `size` = (w, h), as a picture file (any
        format ImageMagick knows by the name). The part is cut from this grab, not grabbed again:
        the screen may no longer show what was checked."""
        w, h = size or (self.w, self.h)
        rgb = bytearray()
        for y in range(h):
            row = self.data[y * self.stride:y * self.stride + 4 * w]
            for x in range(0, 4 * w, 4):
                rgb += bytes((row[x + 2], row[x + 1], row[x]))
        subprocess.run(["convert", "-size", f"{w}x{h}", "-depth", "8", "rgb:-", path], input=bytes(rgb),
                       check=True)


def changed_pixels(a, b, box, skip=()):
    """How many pixels of box = (x, y, w, h) differ between the grabs `a` and `b`, which both hold
    it, leaving out the rectangles in `skip` (x, y, w, h). Rows whose bytes are equal are passed
    over whole: a poll reads many grabs."""
    x0, y0, w, h = box
    changed = 0
    for y in range(y0, y0 + h):
        ra = (y - a.top) * a.stride + 4 * (x0 - a.left)
        rb = (y - b.top) * b.stride + 4 * (x0 - b.left)
        if a.data[ra:ra + 4 * w] == b.data[rb:rb + 4 * w]:
            continue
        for x in range(x0, x0 + w):
            if a.rgb(x, y) != b.rgb(x, y) and not any(
                    sx <= x < sx + sw and sy <= y < sy + sh for sx, sy, sw, sh in skip):
                changed += 1
    return changed


def grab_when(box, ready, timeout, every=0.05):
    """A grab of `box` (x, y, w, h) once `ready(grab)` holds, else the last one after `timeout`."""
    end = time.monotonic() + timeout
    while True:
        grab = Grab(*box)
        if ready(grab) or time.monotonic() > end:
            return grab
        time.sleep(every)


def grab_drawn(box, ready=lambda grab: True, timeout=10.0, every=0.1):
    """A grab of a window that has been drawn: `ready(grab)` holds and the grab before, `every`
    seconds earlier, was the same. Else the last grab after `timeout`."""
    end = time.monotonic() + timeout
    last = Grab(*box)
    while True:
        time.sleep(every)
        grab = Grab(*box)
        if (grab == last and ready(grab)) or time.monotonic() > end:
            return grab
        last = grab


class Shot:
    """A screenshot of the whole display, kept as a picture file; pixels as (r, g, b)."""

    def __init__(self, path):
        subprocess.run(["import", "-window", "root", path], check=True)
        ppm = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", ppm)
        self.w, self.h = int(m.group(1)), int(m.group(2))
        self.data = ppm[m.end():]
        self.path = path

    def rgb(self, x, y):
        i = 3 * (y * self.w + x)
        return tuple(self.data[i:i + 3])

    def crop(self, out, left, top, width, height):
        subprocess.run(["convert", self.path, "-crop", f"{width}x{height}+{left}+{top}", "+repage", out],
                       check=True)


def shot_when(path, ready, timeout=15.0):
    """A screenshot once `ready(shot)` holds, or the last one after `timeout` seconds."""
    end = time.monotonic() + timeout
    while True:
        shot = Shot(path)
        if ready(shot) or time.monotonic() > end:
            return shot
        time.sleep(0.2)


def rgb_of(colour):
    """0x00BBGGRR -> (r, g, b)."""
    return (colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)


def differing_pixels(a, b):
    """How many pixels differ between two picture files of the same size; None for other sizes."""
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    try:
        return int(float(r.stderr.split()[0]))
    except (ValueError, IndexError):
        return None


def cue_ring_shown(shot, origin, cue, radius=10):
    """Whether the aim's white ring around the cue ball shows on its four axis points; `origin` is
    the table's top-left on the screen, `radius` the layout's ball radius (10 on the 800 table)."""
    x, y = origin[0] + cue[0], origin[1] + cue[1]
    return all(shot.rgb(x + dx, y + dy) == WHITE for dx, dy in ((-radius, 0), (radius, 0), (0, -radius), (0, radius)))


# ---------------------------------------------------------------- Vantelo's tray icon and menu

CLOTH = (0x0B, 0x6B, 0x2E)  # the cloth of our icon (scripts/make_icons.sh)


def cloth_pixels(shot, box):
    """Pixels of our icon's cloth colour inside box = (x, y, w, h), and their bounding box."""
    x0, y0, w, h = box
    points = []
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            r, g, b = shot.rgb(x, y)
            if abs(r - CLOTH[0]) <= 24 and abs(g - CLOTH[1]) <= 24 and abs(b - CLOTH[2]) <= 24:
                points.append((x, y))
    if not points:
        return 0, None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return len(points), (min(xs), min(ys), max(xs), max(ys))


ICON_PIXELS = 20  # the fewest pixels of its cloth that make our icon, not a stray pixel of that colour


def icon_shown(box):
    """Whether our icon shows in the notification area at box = (x, y, w, h)."""
    return cloth_pixels(Grab(*box), box)[0] >= ICON_PIXELS


def tray_icon(box, timeout=15):
    """A grab of the notification area at box = (x, y, w, h) once our icon shows in it (else the
    last grab after `timeout`), with the count of its cloth pixels and their bounding box."""
    grab = grab_when(box, lambda g: cloth_pixels(g, box)[0] >= ICON_PIXELS, timeout)
    return (grab, *cloth_pixels(grab, box))


def icon_centre(bounds):
    """The middle of an icon's bounding box (left, top, right, bottom), to point at."""
    return (bounds[0] + bounds[2]) // 2, (bounds[1] + bounds[3]) // 2


def menu_separators(grab, box):
    """The separators of a popped-up menu at box = (x, y, w, h): (first, last) screen row of each,
    top to bottom. A separator row is one colour across the middle of the menu, not its
    background's."""
    mx, my, mw, mh = box
    background = grab.rgb(mx + mw - 4, my + mh // 2)
    rows = []
    for y in range(my + 2, my + mh - 2):
        line = {grab.rgb(x, y) for x in range(mx + mw // 5, mx + 4 * mw // 5)}
        if len(line) == 1 and background not in line:
            rows.append(y)
    groups = []
    for y in rows:
        if groups and y - groups[-1][-1] <= 1:
            groups[-1].append(y)
        else:
            groups.append([y])
    return [(g[0], g[-1]) for g in groups]


def pop_tray_menu(icon, drawn=lambda grab, box: len(menu_separators(grab, box)) == 2, timeout=10):
    """The right button on the tray icon at `icon` (screen point): the menu's box and a grab of it
    once `drawn(grab, box)` holds for a menu drawn to the end (by default its two separators), or
    the last grab; None when no menu pops up."""
    known = visible_window_ids()
    point(*icon)
    xdo("click", 3)
    menu = new_window("vantelo.exe", known, timeout)
    if not menu:
        return None
    box = geometry(menu)
    return box, grab_drawn(box, lambda grab: drawn(grab, box), timeout)


# ---------------------------------------------------------------- programs under Wine

def install(folder, exe, ini, name=None):
    """A fresh folder holding `exe` (as `name`, by default its own) and the INI file `ini` of the
    same name beside it, written with CRLF line ends; the folder."""
    name = name or os.path.basename(exe)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(exe, os.path.join(folder, name))
    with open(os.path.join(folder, os.path.splitext(name)[0] + ".ini"), "w", newline="\r\n") as f:
        f.write(ini)
    return folder


def start(folder, name, machine=()):
    """Starts the program `name` in `folder` under Wine, from that folder; `machine` is a command
    that runs the rest elsewhere (in a network namespace with a Wine prefix of its own)."""
    return subprocess.Popen([*machine, "wine", name], cwd=folder, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def start_vantelo(folder, timeout=30):
    """Vantelo.exe from `folder`: (process, the notification area once it shows, or None). Its
    start-up is done once the link settings window shows (link_window): that is the last window it
    opens, and the key timers start right after it."""
    proc = start(folder, "Vantelo.exe")
    return proc, wait_for(tray_window, timeout)


def stop(proc):
    if proc.poll() is None:
        proc.kill()
    proc.wait(30)


def log_has(log, prefix):
    """Whether a line of the log file starts with `prefix`."""
    with open(log, encoding="utf-8", errors="replace") as f:
        return any(line.startswith(prefix) for line in f)


PANEL = (0x28, 0x24, 0x20)  # the stand-in game's panel below the table


def game_shown(left, top, width, table_height):
    """Whether the stand-in game's picture shows on the screen: its panel just below the table, at
    one point at least of a row across it (our windows may lie over some)."""
    grab = Grab(left, top + table_height + 2, width, 1)
    return any(grab.rgb(left + x, top + table_height + 2) == PANEL for x in range(8, width, width // 8))


def free_point(origin, balls):
    """A point of the table at `origin` (screen) away from the balls (x, y, colour) and from
    Vantelo's windows, in screen pixels."""
    ours = [geometry(w) for w, name, p in visible_windows() if p == "vantelo.exe" and name]
    for y in range(380, 40, -20):
        for x in range(700, 60, -40):
            sx, sy = origin[0] + x, origin[1] + y
            if any(abs(x - bx) < 30 and abs(y - by) < 30 for bx, by, _ in balls):
                continue
            if any(wx <= sx < wx + ww and wy <= sy < wy + wh for wx, wy, ww, wh in ours):
                continue
            return sx, sy
    return origin[0] + 400, origin[1] + 400


def trigger(origin, balls):
    """The right button over the game's table at `origin`, away from the balls: Vantelo captures."""
    point(*free_point(origin, balls))
    xdo("click", 3)


def start_game(exe, log, at, scene, width=800, table=None, repaint_ms=100, options=(), quit_after_ms=120000,
               machine=()):
    """The stand-in game at `at` (screen point of its client area) showing `scene` on `table` (by
    default its own), repainting itself every `repaint_ms` (0: only when asked), with more
    `options`, run as `start` runs a program: (process, shown?) once it logged that it is ready
    and its picture shows."""
    options = ((("--table", table) if table else ()) + (("--repaint-ms", str(repaint_ms)) if repaint_ms else ())
               + tuple(options))
    open(log, "w").close()
    proc = subprocess.Popen([*machine, "wine", exe, "--width", str(width), "--at", f"{at[0]},{at[1]}", "--scene", scene,
                             *options, "--log", log, "--quit-after-ms", str(quit_after_ms)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    table_height = 436 if width == 800 else 559
    ready = wait_for(lambda: log_has(log, "ready"), 30) and wait_for(
        lambda: game_shown(at[0], at[1], width, table_height), 10)
    return proc, bool(ready)


def rss_kib(program):
    """Resident memory of the Wine process that runs `program` (Vantelo.exe, Dovrel.exe), KiB (the
    largest if several)."""
    out = subprocess.run(["ps", "-eo", "rss,args"], capture_output=True, text=True).stdout
    return max((int(line.split()[0]) for line in out.splitlines()[1:] if program in line), default=0)


DOVREL_FRAME = (3, 22)  # about where Dovrel's table view starts inside its outer window


def dovrel_cloth_grey(shot, window):
    """Whether Dovrel's window at (x, y, w, h) shows a grey cloth in its view, as the plain table
    that it draws once its timers run."""
    r, g, b = shot.rgb(window[0] + DOVREL_FRAME[0] + 700, window[1] + DOVREL_FRAME[1] + 400)
    return r == g == b and r > 0


# ---------------------------------------------------------------- the other program's side

BALL_POINT = re.compile(r"\[(-?\d+),(-?\d+)(?:,\d+)?\]")


def ball_points(text):
    """The centres in a ball list "[VLN][n][x,y][x,y,colour]...": (cue ball, [the others]), or None."""
    points = [(int(x), int(y)) for x, y in BALL_POINT.findall(text)]
    return (points[0], points[1:]) if points else None


def lists_every_ball(got, balls):
    """Whether a ball list as ball_points gives it holds the cue ball of `balls` (x, y, colour; the
    cue ball first) and every other ball at its centre, in any order."""
    return got is not None and got[0] == balls[0][:2] and sorted(got[1]) == sorted(b[:2] for b in balls[1:])


class Peer:
    """A socket on 127.0.0.1 that stands in for the other program: sends to the program under test
    and takes what it sends back."""

    def __init__(self, port, to=None, buffer=1 << 20):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, buffer)
        self.sock.bind(("127.0.0.1", port))
        self.port, self.to = port, to

    def send(self, text, to=None):
        self.sock.sendto(text.encode("ascii"), ("127.0.0.1", to or self.to))

    def receive(self, timeout):
        """The next datagram and its arrival time, or None after `timeout` seconds."""
        self.sock.settimeout(max(timeout, 0.001))
        try:
            text = self.sock.recv(8192).decode("ascii", "replace")
        except socket.timeout:
            return None
        return text, time.monotonic()

    def drain(self, seconds=0.05):
        """Everything that arrives within `seconds`."""
        got, end = [], time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            m = self.receive(left)
            if m is None:
                break
            got.append(m[0])
        return got

    def collect(self, first_within, quiet, limit=30.0):
        """Datagrams with their arrival times: waits up to `first_within` seconds for the first,
        then takes more until none came for `quiet` seconds (at most `limit` seconds in all).
        A slow machine delays the messages; it does not lose them, so the end is found by
        silence, not by a nominal time."""
        got, start = [], time.monotonic()
        wait = first_within
        while (left := limit - (time.monotonic() - start)) > 0:
            m = self.receive(min(wait, left))
            if m is None:
                break
            got.append(m)
            wait = quiet
        return got

    def ball_list(self, timeout):
        """The next ball list "[VLN]..." within `timeout` seconds, as ball_points gives it, or None."""
        end = time.monotonic() + timeout
        while (left := end - time.monotonic()) > 0:
            m = self.receive(left)
            if m is None:
                return None
            if m[0].startswith("[VLN]"):
                return ball_points(m[0])
        return None

    def close(self):
        self.sock.close()


class Recorder(Peer):
    """A peer whose datagrams a thread records with their arrival times in `got`, for scenarios
    that act while the messages come."""

    def __init__(self, port, buffer=1 << 22):
        super().__init__(port, buffer=buffer)
        self.got = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._listen)
        self._thread.start()

    def _listen(self):
        self.sock.settimeout(0.2)
        while not self._stop.is_set():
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

    def arrived(self, wanted, since, timeout):
        """Waits up to `timeout` seconds for a datagram `wanted(text)` among those from index `since`."""
        return wait_for(lambda: any(wanted(m) for m, _ in self.got[since:]), timeout, every=0.02)

    def close(self):
        self._stop.set()
        self._thread.join()
        super().close()


def capture_datagrams(listener, timeout=15):
    """The datagrams of one capture in remote mode: every scan starts by ending the aim before it,
    which sends "[END]"; then a ball list, when the cue ball was found."""
    return [m for m, _ in listener.collect(first_within=timeout, quiet=1.0, limit=timeout)]


def click_and_collect(peer, x, y):
    """Clicks at (x, y) and returns every message that follows: the first may take long on a busy
    machine, the end is a second of silence."""
    peer.drain(0.3)
    point(x, y)
    xdo("click", 1)
    return [m for m, _ in peer.collect(first_within=15.0, quiet=1.0)]


# ---------------------------------------------------------------- scenes and vantelo-cli

BREAK_OFF = os.path.join(SCENES, "breakoff_800.txt")
SPOT_COLOURS = ["yellow", "green", "brown", "blue", "pink", "black"]


def read_scene(path):
    """The balls of a scene file as (x, y, colour name), the cue ball first."""
    balls = []
    for line in open(path):
        if line.strip() and not line.startswith("#"):
            x, y, colour = line.strip().split(",")
            balls.append((int(x), int(y), colour))
    return balls


def write_scene(path, balls):
    with open(path, "w") as f:
        f.writelines(f"{x},{y},{c}\n" for x, y, c in balls)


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


def scene_files(out, captures, seed):
    """The scenes of frame_of_play(captures, seed) written to scene0.txt, scene1.txt, ... in `out`:
    (path, balls) of each, for the game to show."""
    scenes = []
    for i, balls in enumerate(frame_of_play(captures, seed)):
        path = os.path.join(out, f"scene{i}.txt")
        write_scene(path, balls)
        scenes.append((path, balls))
    return scenes


def variant_table(cli, out):
    """A table the programs never draw: our cloth turned to another colour and shaded from left to
    right by ImageMagick. Writes the built-in table beside it; the path of the variant."""
    width, height = TABLE_800
    builtin, table = os.path.join(out, "table-builtin.png"), os.path.join(out, "table-variant.png")
    subprocess.run([cli, "render-table", "--layout", "800", "--out", builtin], check=True)
    subprocess.run(["convert", builtin, "-modulate", "100,80,160",
                    "(", "-size", f"{height}x{width}", "gradient:white-gray70", "-rotate", "90", ")",
                    "-compose", "multiply", "-composite", f"PNG24:{table}"], check=True)
    return table


def predict(cli, layout, diameter, cue, balls, aim, pocket=None):
    """`vantelo-cli predict` for the cue ball, the balls (x, y, colour) and the aim point."""
    args = [cli, "predict", "--layout", str(layout), "--diameter", str(diameter),
            "--cue", f"{cue[0]},{cue[1]}", "--aim", f"{aim[0]},{aim[1]}"]
    for b in balls:
        args += ["--ball", f"{b[0]},{b[1]},{b[2]}"]
    if pocket:
        args += ["--pocket", pocket]
    return json.loads(subprocess.run(args, check=True, capture_output=True, text=True).stdout)
