#!/usr/bin/env bash
# build/wine-run.sh explains a Windows program that ends before GoogleTest's
# summary: its exit code, what the code means and what Wine said; a program
# whose tests ran and reported is passed through as it is.
# Usage: wine_run_test.sh <wine-run.sh> <exit_with.exe> <needs_gone.exe>
set -uo pipefail
run=$1
exit_with=$2
needs_gone=$3
failed=0

# case name, expected exit code, pattern the output must hold ("" none),
# pattern it must not hold ("" none), command...
check() {
  local name=$1 code=$2 want=$3 unwanted=$4
  shift 4
  local got rc problem=
  got=$("$run" "$@" 2>&1)
  rc=$?
  if [ "$rc" -ne "$code" ]; then
    problem="exit code $rc, not $code"
  elif [ -n "$want" ] && ! grep -qE -- "$want" <<<"$got"; then
    problem="no line matching: $want"
  elif [ -n "$unwanted" ] && grep -qE -- "$unwanted" <<<"$got"; then
    problem="a line matching: $unwanted"
  fi
  if [ -z "$problem" ]; then
    echo "ok: $name"
    return
  fi
  failed=1
  echo "FAIL: $name: $problem"
  printf '%s\n' "$got" | sed 's/^/  | /'
}

check "silent failure at start" 2 \
  "wine-run.sh: .*exit_with.* ended with exit code 2, the program's own exit code, before any test summary; neither it nor Wine printed anything" "" \
  "$exit_with" 2
check "missing DLL" 53 \
  "gone\.dll.*not found" "" \
  "$needs_gone"
check "missing DLL explained" 53 \
  "exit code 53, a DLL it needs was not found" "" \
  "$needs_gone"
check "tests ran and failed" 1 \
  "" "wine-run.sh:" \
  "$exit_with" 1 "[==========] 3 tests from 1 test suite ran. (12 ms total)"
check "crash after the first test started" 3 \
  "exit code 3, abort\(\) or an uncaught C\+\+ exception, before any test summary; its output is above" "" \
  "$exit_with" 3 "[ RUN      ] Suite.Case"
check "success" 0 "" "wine-run.sh:" "$exit_with" 0
exit $failed
