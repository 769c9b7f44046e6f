#!/usr/bin/env bash
# The cases that read back the restart list hold while other programs of the
# shared test prefix write it: a writer queues deletions and clears the list
# in the build tree's prefix, and the cases run meanwhile as ctest runs them:
# listed as the test run lists them, each one alone through wine-run.sh with
# its filter and arguments, in its folder and the prefix it is given.  The
# writer has to be writing before the first case starts and still after the
# last one ends; a writer that never starts, or stops on the way, fails the
# test.
# Usage: restart_list_apart_test.sh <wine-run.sh> <restart_list_writer.exe>
#          <test program> <gtest filter of the cases> <their prefix> <their folder>
set -u
. "$(dirname "$0")/../support/read_until_line.sh"
run=$1
writer=$2
program=$3
filter=$4
prefix=$5
folder=$6

work=$(mktemp -d "${TMPDIR:-/tmp}/restart-list-apart.XXXXXX")
stop=$work/stop
writer_run=
finish() {
  # The writer ends at the stop file; ending its wine-run.sh ends it as well.
  : >"$stop"
  if [ -n "$writer_run" ]; then
    kill -TERM "$writer_run" 2>/dev/null
    wait "$writer_run" 2>/dev/null
  fi
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL: $1"
  [ -z "${2:-}" ] || printf '%s\n' "$2" | sed 's/^/  | /'
  exit 1
}

# The writer, in the shared prefix, for at most four minutes (the test's own
# limit is five).  Its output comes through a pipe, line by line, as it says it.
mkfifo "$work/writer-output"
"$run" "$writer" 240 "Z:${stop//\//\\}" >"$work/writer-output" 2>&1 &
writer_run=$!
exec 5<"$work/writer-output"
read_until_line 5 writing 120
started=$?
said=$lines_read
[ "$started" -eq 0 ] || fail "the restart list writer never started ($writer); what it and wine-run.sh said:" "$said"

# The cases as the test run registers them: listed by the program with the
# filter, then each one alone, with the arguments and settings of its ctest
# test.  Cases whose suite or name begins with DISABLED_ are not run there.
cd "$folder" || fail "no folder $folder"
listing=$("$run" "$program" --gtest_list_tests --gtest_filter="$filter") ||
  fail "the cases of $filter could not be listed" "$listing"
cases=()
suite=
while IFS= read -r line; do
  line=${line%$'\r'}
  if [[ $line =~ ^([A-Za-z_][A-Za-z0-9_/]*)\.( +#.*)?$ ]]; then
    suite=${BASH_REMATCH[1]}
  elif [[ -n $suite && $line =~ ^\ \ ([A-Za-z_][A-Za-z0-9_/]*)( +#.*)?$ ]]; then
    name=${BASH_REMATCH[1]}
    [[ $suite == DISABLED_* || $name == DISABLED_* ]] || cases+=("$suite.$name")
  fi
done <<<"$listing"
[ "${#cases[@]}" -gt 0 ] || fail "no case matches $filter" "$listing"

failed=0
for case in "${cases[@]}"; do
  out=$(QV_TEST_WINEPREFIX=$prefix "$run" "$program" --gtest_filter="$case" \
        --gtest_also_run_disabled_tests --gtest_color=no 2>&1)
  rc=$?
  if [ "$rc" -ne 0 ]; then
    failed=1
    echo "FAIL: $case (exit code $rc)"
    printf '%s\n' "$out" | sed 's/^/  | /'
  elif grep -q '\[  SKIPPED \]' <<<"$out"; then
    echo "skipped: $case"
  else
    echo "ok: $case"
  fi
done

# The writer, told to stop, says how much it wrote: it was writing all along.
: >"$stop"
rest=$(timeout 60 cat <&5)
wait "$writer_run"
writer_rc=$?
writer_run=
said+=$(tr -d '\r' <<<"$rest")
if [ "$writer_rc" -ne 0 ] || ! grep -q '^stopped after' <<<"$said"; then
  fail "the restart list writer did not write until the last case ended (exit code $writer_rc); what it said:" "$said"
fi
grep '^stopped after' <<<"$said" | sed 's/^/restart list writer: /'
exit $failed
