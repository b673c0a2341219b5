#!/usr/bin/env bash
# Sets up, checks the includes against the layers, builds (warnings are errors) and runs the
# whole test suite inside its own desktop services.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-layers.sh
build=${QUENDLE_BUILD_DIR:-build}
# A folder that scripts/run.sh configured builds the program alone.
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DQUENDLE_BUILD_TESTS=ON -DQUENDLE_BUILD_BENCH=ON >/dev/null
fi
scripts/build.sh
jobs=$(nproc)
scripts/with-test-services.sh ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
