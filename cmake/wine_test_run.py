#!/usr/bin/python3 -S
"""CTest's emulator for the Windows build: runs one test program under Wine.

The program's own output passes through unchanged. Wine's error lines (enabled here, whatever
WINEDEBUG the caller set, unless VANTELO_WINEDEBUG names other channels) are held back and shown
only when the program fails. A program that ends abnormally before printing anything died while
starting (process, loader or Wine server), not in a test: that is said in so many words, with the
exit code or signal, the time it took and Wine's lines. Nothing is ever run twice: a retry would
hide the fault.
"""
import os
import re
import signal
import subprocess
import sys
import threading
import time

# "0024:err:module:import_dll ..." and the loader's and server's own complaints.
WINE_LINE = re.compile(rb"^([0-9a-f]{4}:([0-9a-f]{4}:)?(err|warn|fixme|trace):|wine: |wine client error|wineserver: |"
                       rb"err:|preloader: )")

# What an exit code usually means here. A process that dies in the loader exits with the low
# byte of its NTSTATUS.
KNOWN_CODES = {
    5: "an unhandled exception, with the debugger switched off",
    53: "as from the loader, 0xC0000135: a DLL or the program not found",
    66: "as from the loader, 0xC0000142: a DLL's initialisation failed",
    127: "wine itself not found",
}


def main():
    if len(sys.argv) < 2:
        print("usage: wine_test_run.py PROGRAM [ARGUMENT]...", file=sys.stderr)
        return 2
    env = dict(os.environ)
    env["WINEDEBUG"] = os.environ.get("VANTELO_WINEDEBUG", "-all,err+all")
    started = time.monotonic()
    proc = subprocess.Popen(["wine", *sys.argv[1:]], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, env=env)
    printed = [0]
    wine_lines = []
    lock = threading.Lock()

    def pump_out():
        while True:
            chunk = proc.stdout.read1(65536)
            if not chunk:
                return
            with lock:
                printed[0] += len(chunk)
                sys.stdout.buffer.write(chunk)
                sys.stdout.buffer.flush()

    def pump_err():
        for line in iter(proc.stderr.readline, b""):
            with lock:
                if WINE_LINE.match(line):
                    wine_lines.append(line.decode("utf-8", "replace").rstrip())
                else:
                    printed[0] += len(line)
                    sys.stderr.buffer.write(line)
                    sys.stderr.buffer.flush()

    readers = [threading.Thread(target=pump_out, daemon=True), threading.Thread(target=pump_err, daemon=True)]
    for r in readers:
        r.start()
    code = proc.wait()
    elapsed = time.monotonic() - started
    # Wine services the program started (rarely, when they were not running yet) inherit its pipes
    # and may hold them open for good: read what is left, but never wait for them.
    for r in readers:
        r.join(timeout=5)
    with lock:
        if code != 0:
            report(sys.argv[1], code, elapsed, printed[0] == 0, wine_lines)
        sys.stdout.flush()
        sys.stderr.flush()
    if code < 0:
        return 128 - code
    return code


def report(program, code, elapsed, silent, wine_lines):
    name = os.path.basename(program)
    if code < 0:
        how = f"was killed by signal {-code} ({signal.Signals(-code).name})"
    else:
        how = f"ended with exit code {code}"
        if code in KNOWN_CODES:
            how += f" ({KNOWN_CODES[code]})"
    out = sys.stdout
    if silent:
        print(f"\n[wine] {name} {how} after {elapsed:.2f} s without printing anything: it died starting "
              "(process, loader or Wine server), before any test ran. Not run again.", file=out)
    else:
        print(f"\n[wine] {name} {how} after {elapsed:.2f} s.", file=out)
    if wine_lines:
        print(f"[wine] Wine's error lines ({len(wine_lines)}):", file=out)
        for line in wine_lines[-60:]:
            print(f"[wine]   {line}", file=out)
    elif silent:
        print("[wine] Wine printed no error line either.", file=out)


if __name__ == "__main__":
    sys.exit(main())
