#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with its own unlocked
# gnome-keyring, so that tests never reach the user's credential store, and
# stops that keyring daemon afterwards (it outlives the bus).
set -euo pipefail

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 "$scratch/home" "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
# Without a display no unlock prompt can appear and block a call.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export QV_TEST_PRIVATE_KEYRING=1

dbus-run-session -- bash -c '
    set -u
    eval "$(printf %s pw | gnome-keyring-daemon --unlock --components=secrets)"
    daemon=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk "{print \$2}")
    status=0
    "$@" || status=$?
    if [ -n "$daemon" ]; then kill "$daemon" 2>/dev/null || true; fi
    exit $status
' with_private_keyring "$@"
