#!/usr/bin/env bash
# Runs one command in a user session of its own: a fresh home, XDG folders and runtime folder in a
# temporary directory, and a private D-Bus session bus, all removed afterwards. Nothing the caller's
# desktop offers is reachable through the environment: no session bus, accessibility bus or
# display of the caller's (scripts/with-x.sh adds a private display). So a program under test can
# never find, or hand over to, a Quillbank the developer is running. The command's exit code is
# returned.
set -uo pipefail

[ $# -gt 0 ] || { echo "usage: with-session.sh command..." >&2; exit 2; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quillbank-session.XXXXXX")
bus=
cleanup() {
  if [ -n "$bus" ]; then
    kill "$bus" 2>/dev/null
    wait "$bus" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME="$tmp/home"
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache"
export XDG_STATE_HOME="$tmp/state" XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY AT_SPI_BUS_ADDRESS DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE
unset SESSION_MANAGER XDG_SESSION_ID XDG_SEAT XDG_VTNR

# The bus listens in the private runtime folder; it prints its address once it accepts clients.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
  --print-address=3 3>"$tmp/bus-address" >"$tmp/bus.log" 2>&1 &
bus=$!
for _ in $(seq 1 200); do
  [ -s "$tmp/bus-address" ] && break
  kill -0 "$bus" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$tmp/bus-address" ]; then
  echo "with-session.sh: the session bus did not start" >&2
  cat "$tmp/bus.log" >&2
  exit 1
fi
export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$tmp/bus-address")"

"$@"
