#!/usr/bin/env bash
# Benchmark of setup's copy engine: 2,000 files in 50 folders (500 MB) against
# Wine's "xcopy /e" of the same tree; prints both times and their ratio.
# Needs about 1.5 GB of free space in its Wine prefix (build/bench-prefixes/copy).
# Usage: scripts/bench-copy.sh [build-folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

bash "$here/scripts/build.sh" "$build"
. "$here/scripts/bench-prefix.sh" copy
"$build/wine-run.sh" "$build/tests/installer-copy-bench/installer_copy_bench.exe" --gtest_color=no
