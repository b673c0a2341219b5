#!/usr/bin/env bash
# Installs what building and running take, builds and starts Quendle on the current X11
# desktop. With QUENDLE_PREFIX set, it installs Quendle under that prefix first (stripped: the
# bundle "$QUENDLE_PREFIX/Quendle", its desktop entry and icon) and starts that copy.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
build=${QUENDLE_BUILD_DIR:-build}
# A folder configured here builds the program alone: the tests and benchmarks need what
# scripts/install-deps.sh installs for them.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUENDLE_BUILD_TESTS=OFF -DQUENDLE_BUILD_BENCH=OFF >/dev/null
fi
scripts/build.sh --target quendle
if [ -n "${QUENDLE_PREFIX:-}" ]; then
  cmake --install "$build" --prefix "$QUENDLE_PREFIX" --strip >/dev/null
  exec "$QUENDLE_PREFIX/Quendle/bin/quendle" "$@"
fi
exec "$build/quendle" "$@"
