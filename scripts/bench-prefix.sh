# Sourced by the benchmark scripts once $build is set: the benchmark runs in a
# Wine prefix of its own (build/bench-prefixes/<name>, made on first use by
# wine-run.sh), and when the script exits it ends that prefix's Wine server
# only (and its virtual display, if it started one), so that no test run or
# other benchmark still going in the build tree is ended with it.
# Usage: . scripts/bench-prefix.sh <name>
export QV_TEST_WINEPREFIX="$build/bench-prefixes/$1"
export WINEPREFIX="$QV_TEST_WINEPREFIX"
qv_bench_exit() {
  WINEPREFIX="$QV_TEST_WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
  [ -z "${qv_xvfb_pid:-}" ] || kill "$qv_xvfb_pid" 2>/dev/null || true
}
trap qv_bench_exit EXIT
