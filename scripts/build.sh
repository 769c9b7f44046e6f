#!/usr/bin/env bash
# Installs what the build needs, builds wxWidgets for Windows once (cached), then
# configures and builds every Windows program, test program and native tool.
# Usage: scripts/build.sh [build-folder]   (default: build/)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

bash "$here/scripts/install-deps.sh"
wx_prefix=$(bash "$here/scripts/build-wx.sh" | tail -n 1)

cmake -S "$here" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DWX_PREFIX="$wx_prefix" >/dev/null
cmake --build "$build" -j "$(nproc)"
