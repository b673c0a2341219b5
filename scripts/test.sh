#!/usr/bin/env bash
# Sets up, checks the includes against the layers, builds (warnings are errors) and runs the
# whole test suite inside its own desktop services.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-layers.sh
scripts/build.sh
build=${QUENDLE_BUILD_DIR:-build}
jobs=$(nproc)
scripts/with-test-services.sh ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
