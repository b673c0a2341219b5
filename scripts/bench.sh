#!/usr/bin/env bash
# Builds and runs every benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build=${QUENDLE_BUILD_DIR:-build}
# The benchmark executables alone: CMake keeps folders of the same prefix beside them.
for bench in "$build"/bench/bench_*; do
  if [ -f "$bench" ] && [ -x "$bench" ]; then scripts/with-test-services.sh "$bench"; fi
done
