#!/bin/sh
# Files left for the next restart are really handled by it.  In a Wine prefix
# of this test's own, the test program schedules the deletion of a file and the
# replacement of another, both held open by a second process; "wineboot -r"
# then restarts the prefix, which carries the operations out.
# Usage: restart_test.sh <installer_common_tests.exe> <prefix folder> <wine> <wineserver>
set -eu
exe=$1
prefix=$2
wine=$3
wineserver=$4
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
rm -rf "$prefix"
"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w

folder="$prefix/drive_c/qvrestart"
mkdir -p "$folder"
printf x >"$folder/held.dat"
printf old >"$folder/target.dll"
printf new >"$folder/ins.tmp"

QV_RESTART_FOLDER='C:\qvrestart' "$wine" "$exe" --gtest_filter='DeferredAtRestart.*' --gtest_also_run_disabled_tests
"$wineserver" -w

fail() { echo "FAILED: $*" >&2; exit 1; }
[ -f "$folder/held.dat" ] || fail "held.dat deleted before the restart"
[ "$(cat "$folder/target.dll")" = old ] || fail "target.dll replaced before the restart"

"$wine" wineboot -r >/dev/null 2>&1
"$wineserver" -w

[ ! -e "$folder/held.dat" ] || fail "held.dat still there after the restart"
[ "$(cat "$folder/target.dll")" = new ] || fail "target.dll not replaced at the restart"
[ ! -e "$folder/ins.tmp" ] || fail "ins.tmp still there after the restart"
echo "carried out at the restart"
