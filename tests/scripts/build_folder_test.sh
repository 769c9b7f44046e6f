#!/usr/bin/env bash
# run.sh and test.sh with a build folder made elsewhere: they refuse it in one
# line that names the command to start afresh, before anything is built.  The
# scripts run from a checkout made here, whose build.sh only notes that it was
# called, so a check that lets a folder through builds nothing.
set -euo pipefail
scripts=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/build-folder-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
checkout=$work/checkout
mkdir -p "$checkout/scripts"
cp "$scripts"/run.sh "$scripts"/test.sh "$scripts"/build-folder.sh "$scripts"/xvfb.sh "$checkout/scripts/"
cat >"$checkout/scripts/build.sh" <<'STUB'
echo "build $(realpath -m "$1")" >>"$(dirname "$0")/../built"
exit 3
STUB
status=0

# A cache as CMake writes it (the lines the check reads among others).
make_build_folder() {  # folder, source it names, build folder it names
  mkdir -p "$1"
  cat >"$1/CMakeCache.txt" <<CACHE
# This is the CMakeCache file.
CMAKE_BUILD_TYPE:STRING=Release
CMAKE_CACHEFILE_DIR:INTERNAL=$3
CMAKE_HOME_DIRECTORY:INTERNAL=$2
WX_PREFIX:PATH=/var/cache/quorvantis/wx/3.2.2-static
CACHE
}

# script, build folder, case name, expected: "refused" or "built"
check() {
  local out err rc=0 lines
  rm -f "$checkout/built"
  out=$(DISPLAY=:0 bash "$checkout/scripts/$1" "$2" 2>"$work/err") || rc=$?
  err=$(cat "$work/err")
  lines=$(printf '%s' "$err" | grep -c '' || true)
  if [ "$4" = refused ]; then
    if [ $rc -ne 0 ] && [ ! -e "$checkout/built" ] && [ -z "$out" ] && [ "$lines" -eq 1 ] &&
      [[ "$err" == *"rm -rf '$(realpath -m "$2")'"* ]]; then
      echo "ok: $1: $3"
    else
      echo "FAIL: $1: $3: exit $rc, built: $(cat "$checkout/built" 2>/dev/null), output:"; printf '%s\n%s\n' "$out" "$err"
      status=1
    fi
  else
    if [ "$(cat "$checkout/built" 2>/dev/null)" = "build $(realpath -m "$2")" ]; then
      echo "ok: $1: $3"
    else
      echo "FAIL: $1: $3: not built; exit $rc, output:"; printf '%s\n%s\n' "$out" "$err"
      status=1
    fi
  fi
}

# A checkout copied with its build folder: the cache names the first place.
make_build_folder "$checkout/build" /home/anna/quorvantis /home/anna/quorvantis/build
check test.sh "$checkout/build" "copied checkout" refused
check run.sh "$checkout/build" "copied checkout" refused
# The default build folder, when none is named.
rm -f "$checkout/built"
rc=0; (cd "$work" && bash "$checkout/scripts/test.sh" 2>"$work/err" >/dev/null) || rc=$?
if [ $rc -ne 0 ] && [ ! -e "$checkout/built" ] && grep -q "rm -rf '$checkout/build'" "$work/err"; then
  echo "ok: test.sh: copied checkout, default build folder"
else
  echo "FAIL: test.sh: copied checkout, default build folder: exit $rc"; cat "$work/err"; status=1
fi
# A build folder copied beside the original within this checkout.
make_build_folder "$checkout/build-copy" "$checkout" "$checkout/build"
check test.sh "$checkout/build-copy" "build folder copied within the checkout" refused
# A copied checkout whose top cache was deleted: the native tools' cache
# (an ExternalProject's build folder, native/) still names the first place.
rm -rf "$checkout/build" "$checkout/build-copy"
make_build_folder "$checkout/build/native" /home/anna/quorvantis/tools /home/anna/quorvantis/build/native
check test.sh "$checkout/build" "copied checkout, top cache deleted" refused
check run.sh "$checkout/build" "copied checkout, top cache deleted" refused
# The top cache made anew here beside the copied native one.
make_build_folder "$checkout/build" "$checkout" "$checkout/build"
check test.sh "$checkout/build" "copied checkout, top cache made anew" refused
# A native cache copied within the checkout to another build folder.
make_build_folder "$checkout/build-copy/native" "$checkout/tools" "$checkout/build/native"
check test.sh "$checkout/build-copy" "native cache copied within the checkout" refused
# The same folders reached through a link: this checkout's own, with the
# native tools' cache and without the top one.
ln -s "$checkout" "$work/link"
make_build_folder "$checkout/build/native" "$checkout/tools" "$checkout/build/native"
check test.sh "$work/link/build" "own build folder through a link" built
check run.sh "$checkout/build" "own build folder" built
rm "$checkout/build/CMakeCache.txt"
check test.sh "$checkout/build" "own build folder, top cache deleted" built
# A cache deeper down is no cache of this build folder (a Wine prefix may
# hold any file).
make_build_folder "$checkout/build/wineprefix/drive_c" /elsewhere /elsewhere
check test.sh "$checkout/build" "own build folder, a file of that name deeper down" built
# A new folder has no cache yet.
check test.sh "$work/new-build" "new build folder" built
exit $status
