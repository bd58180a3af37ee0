#!/usr/bin/env bash
# Every test: the native suites through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh native
cmake --preset native
cmake --build --preset native
ctest --preset native
# The decoder and the INI parser under libFuzzer with sanitizers, about a minute each.
bash scripts/fuzz.sh 60
