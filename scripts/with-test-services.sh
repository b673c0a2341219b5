#!/usr/bin/env bash
# Runs a command inside the desktop services the tests use, started for this run alone and
# stopped after it: a D-Bus session with gnome-keyring (unlocked) and the accessibility bus, an
# X server (Xvfb), and PulseAudio with a virtual microphone "quendle_mic" that playing into the
# sink "quendle_mic_feed" feeds (paplay -d quendle_mic_feed speech.wav).
set -euo pipefail

if [ -z "${QUENDLE_TEST_SESSION:-}" ]; then
  export QUENDLE_TEST_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

scratch=$(mktemp -d /tmp/quendle-test-session.XXXXXX)
chmod 700 "$scratch"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# Ended from outside (a stress run stopping the run beside it), the services stop too.
trap 'exit 143' TERM INT

export XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/data"
export XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"

# Generous: a loaded machine may take long to start a service.
wait_for() { # seconds, command...
  local tries=$(($1 * 10)); shift
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { echo "test service did not start: $*" >&2; return 1; }
    sleep 0.1
  done
}

# X server on a display that the server itself finds free and names once it listens, so two
# sessions starting at the same moment never share one.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -ac 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
display_named() { grep -q '^[0-9]' "$scratch/display"; }
wait_for 60 display_named
export DISPLAY=":$(head -n 1 "$scratch/display")"
wait_for 60 xdpyinfo

# Secret Service, unlocked with a throwaway password. It stays in the foreground, so that the
# process stopped at the end is the one started here and no other program's daemon.
export GNOME_KEYRING_CONTROL="$scratch/keyring"
printf 'test' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  --control-directory="$GNOME_KEYRING_CONTROL" >"$scratch/keyring.log" 2>&1 &
pids+=($!)
secrets_served() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q "boolean true"
}
wait_for 60 secrets_served

# Accessibility bus.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/atspi.log" 2>&1 &
pids+=($!)

# Sound server with a virtual microphone that is not a monitor. The speakers come first: Qt
# Multimedia takes the first sink as its default output, and cues played into the microphone's
# feed would be recorded.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --load=module-native-protocol-unix \
  --load="module-null-sink sink_name=quendle_speakers sink_properties=device.description=QuendleTestSpeakers" \
  --load="module-null-sink sink_name=quendle_mic_feed sink_properties=device.description=QuendleTestMicrophoneFeed" \
  --load="module-remap-source master=quendle_mic_feed.monitor source_name=quendle_mic source_properties=device.description=QuendleTestMicrophone" \
  >"$scratch/pulse.log" 2>&1 &
pids+=($!)
wait_for 60 pactl info
pactl set-default-source quendle_mic >/dev/null
pactl set-default-sink quendle_speakers >/dev/null

"$@"
