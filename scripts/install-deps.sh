#!/usr/bin/env bash
# Installs the Debian packages Quendle needs. `install-deps.sh run` installs what building and
# running it take; without an argument it installs those and what the tests take besides.
# Idempotent and quiet: it prints nothing unless something fails.
# usage: scripts/install-deps.sh [run]
set -euo pipefail

case "${1:-all}" in
  run | all) mode=${1:-all} ;;
  *) echo "usage: $0 [run]" >&2; exit 2 ;;
esac

# What building and running take.
run_packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # Qt and coroutines
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-multimedia-dev libqt6multimedia6
  qt6-l10n-tools qcoro-qt6-dev libgl-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
  # platform layer
  libx11-dev libxi-dev libxtst-dev libxext-dev libxfixes-dev libx11-xcb-dev
  libxkbcommon-dev libxkbcommon-x11-dev libxcb1-dev libxcb-xkb-dev
  libatspi2.0-dev at-spi2-core libsecret-1-dev libglib2.0-dev libsystemd-dev
  libpulse-dev libsoxr-dev libicu-dev libssl-dev libarchive-dev
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx pocketsphinx-en-us
)

# What the tests take besides.
test_packages=(
  # tests
  clang-format git desktop-file-utils
  libgtest-dev libgmock-dev libbenchmark-dev libxrandr-dev
  xvfb xauth x11-utils x11-xserver-utils xdotool openbox trayer dbus dbus-x11 gnome-keyring libsecret-tools libgtk-3-dev
  pulseaudio pulseaudio-utils espeak-ng sox python3
  # terminals pasted into by their window class: the xterm family and a VTE one
  xterm xfce4-terminal
  # a second window manager, whose own shortcuts differ from openbox's
  icewm
  # the self-update tests: a maker's key and signature, a release packed with zip, a volume
  # mounted in a namespace of its own, the calls that make an update durable
  openssl zip util-linux strace
)

packages=("${run_packages[@]}")
[ "$mode" = run ] || packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
log=$(mktemp)
export DEBIAN_FRONTEND=noninteractive
if ! { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
