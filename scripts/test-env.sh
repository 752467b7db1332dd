#!/usr/bin/env bash
# Runs a command inside what the tests need: a private HOME, a D-Bus session with an unlocked
# gnome-keyring (Secret Service), and a PulseAudio daemon whose only input is a virtual microphone
# fed from the null sink "norvel_speaker" (play into it with: paplay --device=norvel_speaker file.wav).
set -euo pipefail
if [ -z "${NORVEL_TEST_ENV_INNER:-}" ]; then
  export NORVEL_TEST_ENV_INNER=1
  TEST_HOME="$(mktemp -d /tmp/norvel-test-home.XXXXXX)"
  export HOME="$TEST_HOME" XDG_RUNTIME_DIR="$TEST_HOME/run" XDG_DATA_HOME="$TEST_HOME/.local/share" \
         XDG_CONFIG_HOME="$TEST_HOME/.config" XDG_CACHE_HOME="$TEST_HOME/.cache"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  status=0
  dbus-run-session -- "$0" "$@" || status=$?
  rm -rf "$TEST_HOME"
  exit $status
fi

# Keyring: a fresh login keyring, created and unlocked with a throw-away password.
eval "$(echo -n norvel-test | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true

# PulseAudio in user mode with only our virtual microphone as input.
PA_CONF="$HOME/pulse.pa"
cat > "$PA_CONF" <<'PA'
load-module module-native-protocol-unix
load-module module-null-sink sink_name=norvel_speaker rate=48000 channels=1 sink_properties=device.description=NorvelSpeaker
load-module module-remap-source source_name=norvel_mic master=norvel_speaker.monitor channels=1 source_properties=device.description=NorvelMic
set-default-source norvel_mic
set-default-sink norvel_speaker
PA
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n -F "$PA_CONF" --log-target=file:"$HOME/pulse.log" >/dev/null 2>&1 &
PA_PID=$!
for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"

status=0
"$@" || status=$?
kill "$PA_PID" 2>/dev/null || true
wait "$PA_PID" 2>/dev/null || true
exit $status
