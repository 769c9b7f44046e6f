#!/bin/sh
# Files left for the next restart are really handled by it.  In a Wine prefix
# of this test's own, the test program schedules the deletion of a file and the
# replacement of two others (one read-only), all held open by a second process,
# and replaces and deletes two read-only programs while they run; "wineboot -r"
# then restarts the prefix, which carries the operations out and leaves no old
# copy.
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
printf old >"$folder/locked.dll"
printf new >"$folder/ins3.tmp"
# Two programs that run (each holding a file) while one is replaced and the
# other deleted, both read-only.
cp "$exe" "$folder/replaced.exe"
cp "$exe" "$folder/deleted.exe"
printf 'new program' >"$folder/ins2.tmp"
printf x >"$folder/run1.dat"
printf x >"$folder/run2.dat"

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
[ "$(cat "$folder/locked.dll")" = new ] || fail "read-only locked.dll not replaced at the restart"
[ "$(cat "$folder/replaced.exe")" = "new program" ] || fail "replaced.exe not the new program"
left=$(find "$prefix/drive_c" -iname 'dll*.tmp' -o -iname 'stp*.tmp')
[ -z "$left" ] || fail "old copies still there after the restart: $left"
echo "carried out at the restart"
