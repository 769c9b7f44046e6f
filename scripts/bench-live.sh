#!/usr/bin/env bash
# Benchmark of the live face with an amplifier of 300 setups: connect, an
# activation, one delay edit, a bypass, an Update with nothing to send and
# Reset all, each against the same action with an amplifier of 10 setups, on
# the amplifier simulator.  Prints the medians, their ratios (aim: at most
# 1.2) and the commands each action sent.
# Usage: scripts/bench-live.sh [rounds] [build-folder]   (default 5 rounds)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
build=${2:-$here/build}

bash "$here/scripts/build.sh" "$build"
. "$here/scripts/xvfb.sh"
. "$here/scripts/bench-prefix.sh" live
# Without a window manager Wine waits about 2 s for each top-level window
# that closes (the upload dialog) unless the program's windows are unmanaged.
"$build/wine-run.sh" reg add 'HKCU\Software\Wine\AppDefaults\live_benchmark.exe\X11 Driver' \
  /v Managed /t REG_SZ /d N /f >/dev/null
"$build/wine-run.sh" "$build/tests/benchmarks/live_benchmark.exe" "$rounds"
