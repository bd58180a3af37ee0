#!/usr/bin/env bash
# Draws the programs' icons (cloth, a cue ball and an aim line) and writes them as .ico files
# with the sizes Windows shows: 16 to 64 pixels for the notification area, the task bar, lists
# and dialogs at the usual display scales, and 256 pixels (stored as an 8-bit RGBA PNG, as
# Windows expects) for large Explorer views. Run by hand when the artwork changes; the results
# are kept in platform/win32/resources.
set -euo pipefail
cd "$(dirname "$0")/.."
out=platform/win32/resources
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
draw() {  # name cloth-colour line-colour
  convert -size 256x256 xc:none \
    -fill "$2" -draw "roundrectangle 8,8 247,247 40,40" \
    -stroke "$3" -strokewidth 14 -draw "line 92,164 226,44" -stroke none \
    -fill "#F5F5F0" -draw "circle 92,164 92,212" \
    -fill "#C0C0B8" -draw "circle 104,176 104,190" \
    "$tmp/$1.png"
  convert "$tmp/$1.png" -depth 8 -define icon:auto-resize=256,64,48,40,32,24,20,16 "$out/$1.ico"
}
draw vantelo "#0B6B2E" "#FFE14D"
draw dovrel "#6E6E6E" "#7FD0FF"
draw standin "#5A3A1E" "#FFFFFF"
