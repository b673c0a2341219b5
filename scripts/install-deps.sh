#!/usr/bin/env bash
# Installs every Debian package Quendle needs to build, run and test. Idempotent and quiet:
# it prints nothing unless something fails.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format git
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
  # tests
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool openbox trayer dbus dbus-x11 gnome-keyring libsecret-tools libgtk-3-dev
  pulseaudio pulseaudio-utils espeak-ng sox python3
  # terminals pasted into by their window class: the xterm family and a VTE one
  xterm xfce4-terminal
  # the self-update tests: a maker's key and signature, a release packed with zip, a volume
  # mounted in a namespace of its own, the calls that make an update durable
  openssl zip util-linux strace
)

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
