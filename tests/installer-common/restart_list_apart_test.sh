#!/bin/sh
# The cases that read back the restart list hold while other programs of the
# shared test prefix write it: a writer queues deletions and clears the list
# in the build tree's prefix, and the cases run meanwhile as ctest runs them
# (with their properties, in the prefix they are given).
# Usage: restart_list_apart_test.sh <build folder> <restart_list_writer.exe>
set -u
build=$1
writer=$2
"$build/wine-run.sh" "$writer" 120 >/dev/null 2>&1 &
run=$!
stop() {
  # The writer's Wine process, the child of wine-run.sh, which then ends.
  pkill -P "$run" 2>/dev/null
  wait "$run" 2>/dev/null
}
trap stop EXIT
# The writer runs once wine-run.sh has started its Wine process; the cases
# take a few seconds, well within the writer's two minutes.
for _ in $(seq 1 100); do
  pgrep -P "$run" >/dev/null && break
  sleep 0.1
done
cd "$build" && ctest -R '^FileReplacement\.' --output-on-failure
