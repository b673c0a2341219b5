#!/usr/bin/env bash
# Sets up, builds and starts Quendle on the current X11 desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh --target quendle
exec "${QUENDLE_BUILD_DIR:-build}/quendle" "$@"
