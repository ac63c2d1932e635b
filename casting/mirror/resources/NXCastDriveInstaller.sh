#!/bin/sh
# Installs or removes the virtual sound device "Relay Audio" of the mirror:
# on Linux a PulseAudio null sink, whose monitor carries what plays into it.
# Arguments: install|remove, the application path, the resources path, the
# user and the home folder (unused here).
set -u
# Run as root through pkexec, which clears the environment: the sound server
# is the calling user's, so pactl runs as that user (pkexec names them, the
# arguments do not) in their runtime folder.
pactl() {
  if [ "$(id -u)" = 0 ] && [ -n "${PKEXEC_UID:-}" ]; then
    runuser -u "$(id -nu "$PKEXEC_UID")" -- \
      env XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/run/user/$PKEXEC_UID}" pactl "$@"
  else
    command pactl "$@"
  fi
}
case "${1:-}" in
  install)
    if ! pactl list short sinks | awk '{print $2}' | grep -qx relay_audio; then
      pactl load-module module-null-sink sink_name=relay_audio \
        "sink_properties='device.description=\"Relay Audio\"'" >/dev/null
    fi
    ;;
  remove)
    for module in $(pactl list short modules | awk '/sink_name=relay_audio/ {print $1}'); do
      pactl unload-module "$module"
    done
    ;;
  *)
    echo "usage: $0 install|remove" >&2
    exit 2
    ;;
esac
