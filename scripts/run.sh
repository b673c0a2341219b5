#!/usr/bin/env bash
# Sets up, builds and starts Quendle on the current X11 desktop. With QUENDLE_PREFIX set, it
# installs the bundle into "$QUENDLE_PREFIX/Quendle" first and starts that copy.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh --target quendle
build=${QUENDLE_BUILD_DIR:-build}
if [ -n "${QUENDLE_PREFIX:-}" ]; then
  cmake --install "$build" --prefix "$QUENDLE_PREFIX" >/dev/null
  exec "$QUENDLE_PREFIX/Quendle/bin/quendle" "$@"
fi
exec "$build/quendle" "$@"
