#!/usr/bin/env bash
# The main job on built-in defaults: predicts a shot on the built-in example table.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh native
cmake --preset native >/dev/null
cmake --build --preset native --target vantelo-cli
build/native/tools/cli/vantelo-cli predict --example
