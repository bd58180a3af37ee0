#!/usr/bin/env bash
# Google Benchmark run of the hot paths (median of repeated runs).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh native
cmake --preset native >/dev/null
cmake --build --preset native --target vantelo-bench
build/native/bench/vantelo-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
