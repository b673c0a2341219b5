#!/usr/bin/env bash
# Builds and runs every benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build=${QUENDLE_BUILD_DIR:-build}
for bench in "$build"/bench/bench_*; do
  [ -x "$bench" ] && scripts/with-test-services.sh "$bench"
done
