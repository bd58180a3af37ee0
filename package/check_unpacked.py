#!/usr/bin/env python3
"""The zip as a user meets it, under Wine: unpacked into a folder whose path holds blanks and
Chinese characters, both programs start from another current directory, each reads the INI file
beside its executable (a changed port in it is the port the program binds, while the INI files
in the current directory are ignored), and Vantelo's help item opens the help.htm beside it.

Runs inside a Wine session on a virtual display (see package/check_package.sh). ".htm" is
associated with Wine's browser launcher, as Windows associates it with the default browser, and
the launcher's only browser is a recorder. Every datagram stays on 127.0.0.1. Screenshots go to the
output folder. Exits non-zero when a check fails.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import urllib.parse
import zipfile

# The end-to-end harness, on PYTHONPATH through scripts/wine_env.sh.
from harness import (ICON_PIXELS, Grab, Shot, check, geometry, holds, icon_centre, point, pop_tray_menu, report, stop,
                     tray_icon, tray_window, visible_window_ids, visible_windows, wait_for, windows_named, xdo)

FOLDER = "我的 工具 José"  # blanks, Chinese and a letter outside most ANSI code pages
# Ports in the unpacked INI files, and different ones in the decoy files of the current directory.
VANTELO_PORT, DOVREL_PORT = 47390, 47392
DECOY_VANTELO_PORT, DECOY_DOVREL_PORT = 47393, 47394
WINE_BROWSER = r"HKCU\Software\Wine\WineBrowser"
HELP_ITEM = 3  # 关闭菜单, Dovrel, 在线升级, 使用帮助, ... : the fourth line of text in the menu
# Seconds a message box is watched for after the browser was asked: one that followed the request
# would show by then.
NO_BOX_WATCH = 1.0

def set_keys(path, section_keys):
    """Changes key lines of an INI file in place, keeping its comments and CRLF line ends."""
    with open(path, newline="") as f:
        text = f.read()
    for key, value in section_keys.items():
        text, n = re.subn(rf"(?m)^{key}=.*?\r$", f"{key}={value}\r", text)
        assert n == 1, f"{key} in {path}"
    with open(path, "w", newline="") as f:
        f.write(text)

def bound_udp_ports():
    ports = set()
    for table in ("/proc/net/udp", "/proc/net/udp6"):
        if os.path.exists(table):
            for line in open(table).read().splitlines()[1:]:
                ports.add(int(line.split()[1].split(":")[1], 16))
    return ports

def menu_text_rows(shot, box):
    """Middle y (screen) of each line of text in a popped-up menu, top to bottom. A row belongs to
    a line when it has dark pixels that do not span the menu like a separator does."""
    x0, y0, w, h = box
    rows = []
    for y in range(y0 + 2, y0 + h - 2):
        dark = [x for x in range(x0 + 2, x0 + w - 2) if sum(shot.rgb(x, y)) < 3 * 140]
        rows.append(bool(dark) and len(dark) < 0.6 * (w - 4))
    lines, start, gap = [], None, 0
    for i, text in enumerate(rows + [False] * 3):
        if text:
            start = i if start is None else start
            gap, end = 0, i
        elif start is not None:
            gap += 1
            if gap >= 3:  # a glyph may have a blank row inside; lines are further apart
                lines.append(y0 + 2 + (start + end) // 2)
                start = None
    return lines

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--zip", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    parent = os.path.join(out, FOLDER)
    with zipfile.ZipFile(a.zip) as z:
        z.extractall(parent)
    folder = os.path.join(parent, os.listdir(parent)[0])
    set_keys(os.path.join(folder, "Vantelo.ini"),
             {"RemoteIP": "127.0.0.1", "RemotePort": VANTELO_PORT + 1, "LocalPort": VANTELO_PORT})
    set_keys(os.path.join(folder, "Dovrel.ini"), {"RemotePort": VANTELO_PORT, "LocalPort": DOVREL_PORT})
    # The current directory holds settings files of its own, which must not be the ones read.
    elsewhere = os.path.join(out, "elsewhere")
    os.makedirs(elsewhere)
    with open(os.path.join(elsewhere, "Vantelo.ini"), "w", newline="\r\n") as f:
        f.write(f"[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort=47395\nLocalPort={DECOY_VANTELO_PORT}\n")
    with open(os.path.join(elsewhere, "Dovrel.ini"), "w", newline="\r\n") as f:
        f.write(f"[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort=47395\nLocalPort={DECOY_DOVREL_PORT}\n")

    # Windows opens a .htm with the browser of the user's choice. Here ".htm" gets the association
    # Windows has (Wine's own browser launcher), and the launcher's browser list holds only a
    # recorder, so no real browser starts.
    opened = os.path.join(out, "browser.log")
    recorder = os.path.join(out, "browser.sh")
    with open(recorder, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{opened}'\n")
    os.chmod(recorder, 0o755)
    for key, name, value in ((r"HKCR\.htm", None, "htmlfile"), (WINE_BROWSER, "Browsers", recorder)):
        subprocess.run(["wine", "reg", "add", key] + (["/v", name] if name else ["/ve"]) + ["/d", value, "/f"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)

    vantelo = subprocess.Popen(["wine", os.path.join(folder, "Vantelo.exe")], cwd=elsewhere,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    dovrel = subprocess.Popen(["wine", os.path.join(folder, "Dovrel.exe")], cwd=elsewhere,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        tray = wait_for(tray_window, 40)
        check(bool(tray), "Vantelo starts from another current directory: its icon appears")
        ports = wait_for(lambda: (lambda p: p if {VANTELO_PORT, DOVREL_PORT} <= p else None)(bound_udp_ports()), 30)
        ports = ports or bound_udp_ports()
        check(VANTELO_PORT in ports and DECOY_VANTELO_PORT not in ports,
              f"Vantelo listens on LocalPort={VANTELO_PORT} from the Vantelo.ini beside it")
        check(DOVREL_PORT in ports and DECOY_DOVREL_PORT not in ports,
              f"Dovrel listens on LocalPort={DOVREL_PORT} from the Dovrel.ini beside it")
        window = wait_for(lambda: windows_named("Dovrel"), 20)
        size = geometry(window[0])[2:] if window else None
        check(size == (806, 461), f"Dovrel shows its window (outer size {size})")
        Shot(os.path.join(out, "started.png"))
        if tray:
            help_item(tray, opened, folder, out)
    finally:
        for proc in (vantelo, dovrel):
            stop(proc)
        subprocess.run(["wine", "reg", "delete", WINE_BROWSER, "/v", "Browsers", "/f"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return report()

def help_item(tray, opened, folder, out):
    """Right button on the icon, then the help item: the browser is asked for the help.htm beside
    Vantelo.exe, and no message box says it is missing."""
    box = geometry(tray)
    started, count, icon = tray_icon(box)
    started.save(os.path.join(out, "tray.png"))
    check(count >= ICON_PIXELS, "Vantelo's icon shows in the notification area")
    if count < ICON_PIXELS:
        return
    popped = pop_tray_menu(icon_centre(icon), lambda grab, mbox: len(menu_text_rows(grab, mbox)) == 7)
    check(bool(popped), "the right button pops the menu up")
    if not popped:
        return
    mbox, grab = popped
    grab.save(os.path.join(out, "menu.png"))
    lines = menu_text_rows(grab, mbox)
    check(len(lines) == 7, f"the menu shows 7 items (found {len(lines)} lines of text)")
    if len(lines) != 7:
        xdo("key", "Escape")
        return
    known = visible_window_ids()
    point(mbox[0] + mbox[2] // 2, lines[HELP_ITEM])
    Grab(*mbox).save(os.path.join(out, "menu-help.png"))  # highlighted
    xdo("click", 1)
    urls = wait_for(lambda: os.path.exists(opened) and open(opened).read().split(), 20) or []
    want = os.path.realpath(os.path.join(folder, "help.htm"))
    got = [os.path.realpath(urllib.parse.unquote(urllib.parse.urlparse(u).path)) for u in urls]
    check(got == [want], f"the help item opens the help.htm beside Vantelo.exe (browser got {urls})")

    def message_boxes():
        return [w for w, name, p in visible_windows() if p == "vantelo.exe" and w not in known and name == "Vantelo"]
    holds(lambda: not message_boxes(), NO_BOX_WATCH)
    Shot(os.path.join(out, "after-help.png"))
    boxes = message_boxes()
    if boxes:
        Shot(os.path.join(out, "help-message-full.png")).crop(os.path.join(out, "help-message.png"),
                                                              *geometry(boxes[0]))
    check(not boxes, "no message box says that help.htm is missing")

if __name__ == "__main__":
    sys.exit(main())
