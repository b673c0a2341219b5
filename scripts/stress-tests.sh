#!/usr/bin/env bash
# Runs the whole test suite five times in a row, each run with twice as many tests at once as
# the machine has cores, while another full run goes on beside it, again and again, in a test
# session of its own: the suite has to hold on a loaded, shared machine. Stops at the first run
# that fails. Builds nothing: run scripts/build.sh (or scripts/test.sh) first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUENDLE_BUILD_DIR:-build}
jobs=$((2 * $(nproc)))
logs=$(mktemp -d /tmp/quendle-stress.XXXXXX)

# Both runs read the lists of tests, which the test programs give (the X11 ones on an X
# server); they are made before either starts.
scripts/with-test-services.sh ctest --test-dir "$build" -N >/dev/null

setsid bash -c '
  beside=0
  while :; do
    beside=$((beside + 1))
    scripts/with-test-services.sh ctest --test-dir "$1" -j "$2" --output-on-failure \
      >"$3/beside-$beside.log" 2>&1 || true
  done' beside "$build" "$jobs" "$logs" &
beside_group=$!
stop_beside() {
  kill -TERM -- "-$beside_group" 2>/dev/null || true
  wait "$beside_group" 2>/dev/null || true
}
trap stop_beside EXIT

summary() { grep -E "tests passed|\((Failed|Timeout|SEGFAULT|Subprocess aborted)\)" "$1" || true; }

status=0
for run in 1 2 3 4 5; do
  log="$logs/run-$run.log"
  echo "run $run of 5 (ctest -j $jobs), log $log"
  if scripts/with-test-services.sh ctest --test-dir "$build" -j "$jobs" --output-on-failure \
    >"$log" 2>&1; then
    summary "$log"
  else
    summary "$log"
    echo "run $run failed"
    status=1
    break
  fi
done

stop_beside
trap - EXIT
for log in "$logs"/beside-*.log; do
  [ -e "$log" ] || continue
  echo "beside: $log"
  summary "$log"
done
exit "$status"
