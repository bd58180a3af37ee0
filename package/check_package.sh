#!/usr/bin/env bash
# The Windows zip, checked after the win64 build: CPack makes it; its files and executables are
# checked as they lie in the zip; then it is unpacked and both programs run under Wine; then its
# help page is opened in headless Chromium. Screenshots and logs stay in build/package-check.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/wine_env.sh
source scripts/wine_env.sh
out=build/package-check
rm -rf "$out"
mkdir -p "$out"
cmake --build --preset win64 --target package >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win64/CMakeCache.txt)
zip="build/win64/Vantelo-$version-win64.zip"
status=0
python3 package/check_zip.py "$zip" "$version" || status=1
wine_prepare_prefix
wine_session python3 package/check_unpacked.py --zip "$zip" --out "$out/run" || status=1
unzip -p "$zip" "Vantelo-$version-win64/help.htm" >"$out/help.htm"
python3 package/check_help_page.py "$out/help.htm" "$out/help-page.png" main/shell/frm_tray.h || status=1
exit $status
