#!/usr/bin/env python3
"""What new users trip over at start-up: folder names and machine names.

Players put the programs in folders named in their own language. Dovrel.exe must read the
Dovrel.ini beside it there exactly as from an ASCII folder, and vantelo-cli.exe must use the
reference picture beside it and take such names on its command line. A machine name in RemoteIP
is resolved ("localhost" only here), and one that cannot be resolved stops Dovrel with a message
box. Runs inside a Wine session (see run_dovrel_e2e.sh); every datagram goes to 127.0.0.1.
Exits non-zero when a check fails.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

import harness as h

NON_ASCII = "测试 José"  # no single ANSI code page holds both the Chinese and the accented letter


def settings_error_box(exe, work, out, name):
    """LocalPort=abc in Dovrel.ini: the error box, then exit code 1, whatever the folder is called."""
    folder = h.install(os.path.join(work, name, "Dovrel"), exe, "[DOVREL]\nRemoteIP=127.0.0.1\nLocalPort=abc\n",
                       "Dovrel.exe")
    proc = h.start(folder, "Dovrel.exe")
    box = h.wait_for(lambda: h.windows_named("Dovrel"), 20)
    size = h.geometry(box[0])[2:] if box else None
    # The main window (806 x 461) would mean the settings file was never read.
    h.check(bool(box) and size != (806, 461), f"in folder '{name}': LocalPort=abc shows the error box (window {size})")
    shot = f"folder-{'ascii' if name.isascii() else 'non-ascii'}-error.png"
    code = close_box_and_wait(proc, box[0], out, shot) if box else None
    h.check(code == 1, f"in folder '{name}': after the box Dovrel ends with code 1 (got {code})")


def close_box_and_wait(proc, box, out, shot):
    """Keeps a picture of the message box, presses its button and returns the exit code."""
    x, y, w, height = h.geometry(box)
    h.Shot(os.path.join(out, "full-" + shot)).crop(os.path.join(out, shot), x, y, w, height)
    h.xdo("mousemove", x + w // 2, y + 10)
    h.xdo("key", "Return")
    try:
        return proc.wait(15)
    except subprocess.TimeoutExpired:
        proc.kill()
        return None


def remote_host_names(exe, work, out):
    """RemoteIP=no-such-host.invalid: the error box. RemoteIP=localhost: the first click reaches the peer."""
    folder = h.install(os.path.join(work, NON_ASCII, "unknown-host"), exe,
                       "[DOVREL]\nRemoteIP=no-such-host.invalid\nLocalPort=47211\n", "Dovrel.exe")
    proc = h.start(folder, "Dovrel.exe")
    box = h.wait_for(lambda: h.windows_named("Dovrel"), 20)
    size = h.geometry(box[0])[2:] if box else None
    h.check(bool(box) and size != (806, 461), f"RemoteIP=no-such-host.invalid shows the error box (window {size})")
    code = close_box_and_wait(proc, box[0], out, "remote-host-error.png") if box else None
    h.check(code == 1, f"after the box Dovrel ends with code 1 (got {code})")

    peer = h.Peer(47200, 47201)
    folder = h.install(os.path.join(work, NON_ASCII, "localhost"), exe,
                       "[DOVREL]\nRemoteIP=localhost\nRemotePort=47200\nLocalPort=47201\n", "Dovrel.exe")
    proc = h.start(folder, "Dovrel.exe")
    win = h.wait_for(lambda: h.windows_named("Dovrel"), 20)
    size = h.geometry(win[0])[2:] if win else None
    h.check(size == (806, 461), f"RemoteIP=localhost starts Dovrel (window {size})")
    if win:
        x, y, w, height = h.geometry(win[0])
        got = h.click_and_collect(peer, x + w // 2, y + height // 2)
        h.check(got == ["[VTL]"], f"before any [IPP], a click sends one [VTL] to localhost (got {got})")
    h.stop(proc)
    peer.close()


def scan(win_cli_folder, capture):
    r = subprocess.run(["wine", "vantelo-cli.exe", "scan", capture], cwd=win_cli_folder, capture_output=True,
                       timeout=60)
    if r.returncode != 0:
        print("  " + r.stderr.decode("utf-8", "replace").strip())
        return None
    return json.loads(r.stdout)


def reference_beside_cli(cli, win_cli, work):
    """A capture whose balls are also in table800.bmp beside vantelo-cli.exe: no ball is found."""
    folder = os.path.join(work, NON_ASCII, "cli")
    os.makedirs(folder)
    shutil.copy(win_cli, os.path.join(folder, "vantelo-cli.exe"))
    capture = "局面 é.bmp"  # a name outside the ANSI code page on the command line, too
    subprocess.run([cli, "render-scene", "--layout", "800", "--cue", "200,300", "--ball", "400,218,red",
                    "--ball", "560,330,blue", "--out", os.path.join(folder, capture)], check=True)
    plain = scan(folder, capture)
    h.check(plain is not None and len(plain["balls"]) == 2,
            f"vantelo-cli reads '{capture}' in '{NON_ASCII}' and finds both balls on the built-in table")
    shutil.copy(os.path.join(folder, capture), os.path.join(folder, "table800.bmp"))
    own = scan(folder, capture)
    h.check(own is not None and own["balls"] == [] and not own["cue"]["on_table"],
            f"the table800.bmp beside vantelo-cli in '{NON_ASCII}' is its reference (balls found: "
            f"{None if own is None else len(own['balls'])})")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dovrel", required=True, help="Dovrel.exe")
    ap.add_argument("--cli", required=True, help="native vantelo-cli, to draw the capture")
    ap.add_argument("--win-cli", required=True, help="vantelo-cli.exe")
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    out = os.path.abspath(a.out)
    work = os.path.join(out, "folders")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for name in ("plain", NON_ASCII):
        settings_error_box(os.path.abspath(a.dovrel), work, out, name)
    reference_beside_cli(os.path.abspath(a.cli), os.path.abspath(a.win_cli), work)
    remote_host_names(os.path.abspath(a.dovrel), work, out)  # last: it leaves Dovrel running until killed
    return h.report()


if __name__ == "__main__":
    sys.exit(main())
