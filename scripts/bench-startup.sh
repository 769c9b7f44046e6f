#!/usr/bin/env bash
# Benchmark of the configurator's start-up: from process start until its main
# window is visible, against a yardstick frame that holds the panel's two
# layouts (aim: at most 1.15 times it) and against a bare frame, in rounds
# side by side; prints the medians and the ratios.
# Usage: scripts/bench-startup.sh [rounds] [build-folder]   (default 15 rounds)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-15}
build=${2:-$here/build}

bash "$here/scripts/build.sh" "$build"
. "$here/scripts/xvfb.sh"
. "$here/scripts/bench-prefix.sh" startup
win="Z:$build"
"$build/wine-run.sh" "$build/tests/benchmarks/startup_benchmark.exe" "$rounds" \
  "$win/configurator/QuorvantisVanto_1.exe" \
  "$win/tests/benchmarks/startup_yardstick.exe layouts" \
  "$win/tests/benchmarks/startup_yardstick.exe bare"
