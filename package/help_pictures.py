#!/usr/bin/env python3
"""The pictures of the shot advisor, from what the end-to-end scenarios photographed under Wine
(tests/e2e/run_vantelo_e2e.sh keeps them in build/e2e-vantelo): the table with every pot's margin
bar and the table of the snookered frame with its escapes. Copies them into docs/ for the README
(pot-margins.png, pot-escapes.png) and embeds a crop of each into package/help.htm, in the <img>
elements with the ids pic-margins and pic-escapes, so that the help page stays one file.

Usage: help_pictures.py [E2E_OUT]   (default build/e2e-vantelo)
"""
import base64
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# (photograph, README picture, help page element, crop of the table: width x height + left + top)
PICTURES = [
    ("aim-margins-table.png", "pot-margins.png", "pic-margins", "420x300+380+0"),
    ("aim-escapes-table.png", "pot-escapes.png", "pic-escapes", "460x300+340+136"),
]


def main():
    shots = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "e2e-vantelo")
    page_path = os.path.join(ROOT, "package", "help.htm")
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    for shot, readme, element, crop in PICTURES:
        source = os.path.join(shots, shot)
        shutil.copy(source, os.path.join(ROOT, "docs", readme))
        # A crop in 64 colours: a few tens of kilobytes, which the page carries in itself.
        png = subprocess.run(["convert", source, "-crop", crop, "+repage", "-colors", "64", "PNG8:-"],
                             check=True, capture_output=True).stdout
        uri = "data:image/png;base64," + base64.b64encode(png).decode("ascii")
        page, count = re.subn(rf'(<img id="{element}"[^>]*? src=")[^"]*(")', lambda m: m.group(1) + uri + m.group(2),
                              page)
        if count != 1:
            sys.exit(f"help_pictures.py: {page_path} has {count} <img id=\"{element}\" ... src=\"...\">")
        print(f"{source}: docs/{readme}, and {len(png)} bytes into #{element}")
    with open(page_path, "w", encoding="utf-8") as f:
        f.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
