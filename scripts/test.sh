#!/usr/bin/env bash
# Every test: the native suites, the same under sanitizers, the fuzzers, the same suites built for
# Windows and run under Wine, then the end-to-end scenarios under Wine. Prints the time of each
# phase.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
phase() { printf '[test.sh] %-28s %4ds\n' "$1" $((SECONDS - $2)); }

t=$SECONDS; scripts/deps.sh native; phase "native packages" $t
t=$SECONDS; cmake --preset native; cmake --build --preset native; phase "native build" $t
t=$SECONDS; ctest --preset native; phase "native tests" $t
# The same suites with AddressSanitizer and UndefinedBehaviorSanitizer; the first finding fails.
t=$SECONDS; cmake --preset asan; cmake --build --preset asan; phase "asan build" $t
t=$SECONDS; ctest --preset asan; phase "asan tests" $t
# The decoder and the INI parser under libFuzzer with sanitizers, about a minute each.
t=$SECONDS; bash scripts/fuzz.sh 60; phase "fuzzing" $t

t=$SECONDS; scripts/deps.sh all; phase "Windows packages" $t
# shellcheck source=scripts/wine_env.sh
source scripts/wine_env.sh
t=$SECONDS; cmake --preset win64; cmake --build --preset win64; phase "Windows build" $t
t=$SECONDS; wine_prepare_prefix; phase "Wine prefix" $t
# The zip a user gets: its contents, both programs started from it under Wine, its help page.
t=$SECONDS; bash package/check_package.sh; phase "Windows package" $t
t=$SECONDS; wine_session ctest --preset win64; phase "Windows tests under Wine" $t
t=$SECONDS; bash tests/e2e/run.sh; phase "end-to-end under Wine" $t
phase "total" $start
