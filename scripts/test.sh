#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (Windows test
# programs under Wine on a virtual display, native tool tests directly).
# Usage: scripts/test.sh [build-folder] [ctest arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true

. "$here/scripts/build-folder.sh"
qv_check_build_folder "$here" "$build" || exit 1
bash "$here/scripts/build.sh" "$build"

qv_xvfb_pid=
cleanup() {
  WINEPREFIX="$build/wineprefix" wineserver -k >/dev/null 2>&1 || true
  [ -z "$qv_xvfb_pid" ] || kill "$qv_xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
. "$here/scripts/xvfb.sh"

# Create the build tree's Wine prefix once, before tests start in parallel,
# and keep its Wine server running for the whole run: every test is its own
# Wine process, and a server that had to start anew each time costs seconds.
"$build/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1 || true
WINEPREFIX="$build/wineprefix" wineserver -p >/dev/null 2>&1 || true

cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
