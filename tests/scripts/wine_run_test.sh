#!/usr/bin/env bash
# build/wine-run.sh explains a Windows program that ends before GoogleTest's
# summary: its exit code, what the code means and what Wine said; a program
# whose tests ran and reported is passed through as it is.  A program that
# hangs shows what it printed before ctest's time limit killed it, and leaves
# no file behind.  With stand-ins for wine and wineserver: a program that met
# an ending Wine server is started once more after that server ended, says so,
# and waits for a server that does not end only for a while.
# Usage: wine_run_test.sh <wine-run.sh> <exit_with.exe> <needs_gone.exe>
#          <print_then_hang.exe> <wine-run.sh of the stand-ins> <their folder>
set -uo pipefail
run=$1
exit_with=$2
needs_gone=$3
print_then_hang=$4
stand_in_run=$5
stand_ins=$6
failed=0
. "$(dirname "$0")/../support/read_until_line.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Says how a case went: "ok", or "FAIL" with the problem and the output.
report() {
  local name=$1 problem=$2 got=$3
  if [ -z "$problem" ]; then
    echo "ok: $name"
    return
  fi
  failed=1
  echo "FAIL: $name: $problem"
  printf '%s\n' "$got" | sed 's/^/  | /'
}

# case name, expected exit code, pattern the output must hold ("" none),
# pattern it must not hold ("" none), command...
check() {
  check_with "$run" "$@"
}
# The same through the given wine-run.sh, which must end within a minute.
check_with() {
  local runner=$1 name=$2 code=$3 want=$4 unwanted=$5
  shift 5
  local got rc problem=
  got=$(timeout 60 "$runner" "$@" 2>&1)
  rc=$?
  if [ "$rc" -eq 124 ]; then
    problem="did not end within 60 s"
  elif [ "$rc" -ne "$code" ]; then
    problem="exit code $rc, not $code"
  elif [ -n "$want" ] && ! grep -qE -- "$want" <<<"$got"; then
    problem="no line matching: $want"
  elif [ -n "$unwanted" ] && grep -qE -- "$unwanted" <<<"$got"; then
    problem="a line matching: $unwanted"
  fi
  report "$name" "$problem" "$got"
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

# A program that hangs, killed as ctest kills a test at its time limit: each
# process of the test's tree is stopped, its children killed first, then
# itself (SIGSTOP, then SIGKILL).  What the program printed before is in the
# test's output, and no file that the test's processes held open in the
# temporary folder is left there.  (The folder is the usual one: Wine keeps
# its servers' sockets under it, and a run with a folder of its own would
# start a second server for the shared prefix.)
kill_like_ctest() {
  local child
  kill -STOP "$1" 2>/dev/null
  for child in $(pgrep -P "$1"); do
    kill_like_ctest "$child"
  done
  kill -KILL "$1" 2>/dev/null
}
tree_pids() {
  local child
  echo "$1"
  for child in $(pgrep -P "$1"); do
    tree_pids "$child"
  done
}
# the temporary files of wine-run.sh (wine-run.XXXXXX in the temporary
# folder) that the processes of a tree hold open and that still have a name.
# Only those: the build tree itself may lie in the temporary folder (a clone
# under /tmp), and its scripts and programs are held open too.
held_temporary_files() {
  local tmp=${TMPDIR:-/tmp} pid fd path
  for pid in $(tree_pids "$1"); do
    for fd in /proc/"$pid"/fd/*; do
      path=$(readlink "$fd") || continue
      [[ $path == "$tmp"/wine-run.?????? && -f $path ]] && echo "$path"
    done
  done | sort -u
}
hang_check() {
  local name="hang killed at the time limit" line="[ RUN      ] Suite.WaitsForever"
  local got seen= problem= held= left= file
  mkfifo "$work/hang-output"
  "$run" "$print_then_hang" "$line" >"$work/hang-output" 2>&1 &
  local runner=$!
  exec 6<"$work/hang-output"
  # The line is waited for as it comes; a glue that holds it back until the
  # program ends shows nothing within the minute.
  read_until_line 6 "$line" 60 && seen=1
  got=$lines_read
  held=$(held_temporary_files "$runner")
  {
    kill_like_ctest "$runner"
    got+=$(cat <&6)
    wait "$runner"
  } 2>/dev/null
  exec 6<&-
  for file in $held; do
    [ ! -e "$file" ] || left+=" $file"
  done
  rm -f $left
  [ -n "$seen" ] || problem="its line did not appear before it was killed"
  [ -z "$left" ] || problem="${problem:+$problem; }left in the temporary folder:$left"
  report "$name" "$problem" "$got"
}
hang_check

# Through the stand-ins: the first start meets an ending server, the second
# runs.  The output says that the program was started once more, and why.
"$stand_in_run" /dev/null >/dev/null 2>&1 # the stand-in prefix, made before anything is noted
export STAND_IN_WINE_LOG=$work/stand-in.log
ending_server() {
  rm -f "$work/first-start" "$STAND_IN_WINE_LOG"
  check_with "$stand_in_run" "$@" "$stand_ins/reached_ending_server.sh" "$work/first-start"
}
# what the stand-ins did, in order, against what they should have
check_log() {
  local name="$1: the order of starts and waits" want=$2 got problem=
  got=$(cat "$STAND_IN_WINE_LOG" 2>/dev/null)
  [ "$got" = "$want" ] || problem="the stand-ins did other than this"
  report "$name" "$problem" "$want"$'\n--- but did ---\n'"$got"
}
restarted="start that met the ending server
wait for the server
start that ran"
ending_server "program that met an ending server, started once more" 0 \
  "^wine-run.sh: .*reached_ending_server.sh never ran \(the line above is all that Wine said: its Wine server was ending\); started once more after that server ended" \
  "exit code"
check_log "program that met an ending server, started once more" "$restarted"
STAND_IN_SERVER_STAYS=1 QV_WINE_SERVER_WAIT=2 ending_server "a server that does not end is waited for a while" 0 \
  "^wine-run.sh: .*reached_ending_server.sh never ran .*; the prefix's Wine server was still running after 2 s, started once more beside it" \
  "exit code"
check_log "a server that does not end is waited for a while" "$restarted"

# A test program (one given a --gtest_ argument) that ends with an error
# before it printed anything ran none of its tests: it is started once more,
# and the output says why.  It is started twice at most, and a program that
# is not a test program is started once: what it did may count.
silent_start() {
  rm -f "$work/first-start" "$STAND_IN_WINE_LOG"
  check_with "$stand_in_run" "$@"
}
silent_start "test program silent at its first start, started once more" 0 \
  "^wine-run.sh: .*silent_at_first_start.sh ended with exit code 1, the program's own exit code, before it printed anything, so none of its tests ran; started once more" \
  "before any test summary" \
  "$stand_ins/silent_at_first_start.sh" "$work/first-start" --gtest_filter=Suite.Case --gtest_color=no
check_log "test program silent at its first start, started once more" "silent start
start that ran"
SILENT_EVERY_TIME=1 silent_start "test program silent at every start" 1 \
  "silent_at_first_start.sh ended with exit code 1, the program's own exit code, before any test summary; neither it nor Wine printed anything" \
  "" \
  "$stand_ins/silent_at_first_start.sh" "$work/first-start" --gtest_filter=Suite.Case
check_log "test program silent at every start" "silent start
silent start"
silent_start "other program silent at its first start, not started again" 1 \
  "ended with exit code 1, the program's own exit code, before any test summary; neither it nor Wine printed anything" \
  "started once more" \
  "$stand_ins/silent_at_first_start.sh" "$work/first-start" /quiet
check_log "other program silent at its first start, not started again" "silent start"
exit $failed
