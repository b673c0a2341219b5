#!/usr/bin/env bash
# Configures and builds Quendle, its tests and benchmarks into build/ (or $QUENDLE_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUENDLE_BUILD_DIR:-build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" "$@"
