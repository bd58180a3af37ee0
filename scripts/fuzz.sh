#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build/fuzz, then runs each for a bounded time from the seed corpus in fuzz/corpus.
# Usage: scripts/fuzz.sh [seconds per target, default 60]
# New inputs go to build/fuzz/corpus, never into the repository; a crash leaves its input in
# build/fuzz/artifacts and fails the script. So does a single allocation of 256 MB or more: no
# input may cost that much (the largest picture within the readers' limits needs about half).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTELO_FUZZ=ON -DVANTELO_BENCHMARKS=OFF -DVANTELO_WERROR=ON -DBUILD_TESTING=OFF >/dev/null
if ! cmake --build "$build" -j2 --target link_decode_fuzzer settings_ini_fuzzer image_read_fuzzer >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log"
  exit 1
fi
mkdir -p "$build/artifacts"
for pair in link_decode_fuzzer:decode settings_ini_fuzzer:ini image_read_fuzzer:image; do
  fuzzer="${pair%%:*}"
  corpus="${pair##*:}"
  mkdir -p "$build/corpus/$corpus"
  log="$build/$fuzzer.log"
  if ! "$build/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
      "$build/corpus/$corpus" "fuzz/corpus/$corpus" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "$fuzzer: FAILED (input kept in $build/artifacts)"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$fuzzer: $runs executions in ${seconds} s, no findings"
done
