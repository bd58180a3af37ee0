#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Usage: scripts/deps.sh [native|all]   (native: the Linux build only; all: also mingw-w64 and Wine)
set -euo pipefail
want=(cmake g++ make libgtest-dev googletest libbenchmark-dev libcli11-dev nlohmann-json3-dev libstb-dev libssl-dev clang libclang-rt-dev)
if [ "${1:-native}" = all ]; then
  want+=(g++-mingw-w64-x86-64 wine wine64 xvfb xauth x11-utils xdotool fonts-wine fonts-wqy-microhei imagemagick python3)
  want+=(iproute2)  # the two-machine scenario: network namespaces
  want+=(chromium unzip)  # the package check: the help page in headless Chromium
fi
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
