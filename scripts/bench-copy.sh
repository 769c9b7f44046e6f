#!/usr/bin/env bash
# Benchmark of setup's copy engine: 2,000 files in 50 folders (500 MB) against
# Wine's "xcopy /e" of the same tree; prints both times and their ratio.
# Needs about 1.5 GB of free space in the build tree's Wine prefix.
# Usage: scripts/bench-copy.sh [build-folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

bash "$here/scripts/build.sh" "$build"
trap 'WINEPREFIX="$build/wineprefix" wineserver -k >/dev/null 2>&1 || true' EXIT
"$build/wine-run.sh" "$build/tests/installer-copy-bench/installer_copy_bench.exe" --gtest_color=no
