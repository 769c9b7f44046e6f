#!/usr/bin/env bash
# Benchmark of the Upload: ten setups of about 24 kB from the main window to
# the amplifier simulator pacing the line at its real rate, at firmware 310
# and 250, against the floor computed from the simulator's log (the parts at
# 5760 bytes a second, one 50 ms poll per command, the protocol's pauses);
# prints both and their ratio (aim: at most 1.07).
# Usage: scripts/bench-upload.sh [rounds] [build-folder]   (default 3 rounds)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
build=${2:-$here/build}

bash "$here/scripts/build.sh" "$build"
. "$here/scripts/xvfb.sh"
. "$here/scripts/bench-prefix.sh" upload
setups="$build/tests/benchmarks/setups"
sh "$here/tests/upload/make_setups.sh" "$build/native/mkqds/mkqds" "$setups" >/dev/null
# Without a window manager Wine waits about 2 s for each top-level window
# that closes (the upload dialog) unless the program's windows are unmanaged.
"$build/wine-run.sh" reg add 'HKCU\Software\Wine\AppDefaults\upload_benchmark.exe\X11 Driver' \
  /v Managed /t REG_SZ /d N /f >/dev/null
cd "$build/tests/benchmarks"  # the last round's simulator logs are kept there
"$build/wine-run.sh" "$build/tests/benchmarks/upload_benchmark.exe" "Z:$setups" "$rounds"
