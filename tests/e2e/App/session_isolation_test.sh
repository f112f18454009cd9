#!/usr/bin/env bash
# What a program under test sees of the caller's desktop: nothing. Beside a desktop of its own (a
# session bus, home, runtime folder, display and accessibility bus of the caller's), every way the
# tests start a program, scripts/with-x.sh and scripts/with-session.sh, gives it a home, runtime
# folder and session bus of its own, and ends that bus afterwards.
# Usage: session_isolation_test.sh <source folder>
set -uo pipefail
source_dir=$1
desk=$(mktemp -d "${TMPDIR:-/tmp}/quillbank-desk.XXXXXX")
bus=
finish() {
  [ -z "$bus" ] || { kill "$bus" 2>/dev/null; wait "$bus" 2>/dev/null; }
  rm -rf "$desk"
}
trap finish EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

bus_id() {
  dbus-send --session --print-reply=literal --reply-timeout=5000 --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.GetId 2>/dev/null | tr -d '[:space:]'
}

# The developer's desktop.
mkdir -p "$desk/home" && mkdir -m 0700 "$desk/runtime"
dbus-daemon --session --nofork --nopidfile --address="unix:path=$desk/runtime/bus" \
  --print-address=3 3>"$desk/address" >/dev/null 2>&1 &
bus=$!
for _ in $(seq 1 200); do [ -s "$desk/address" ] && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$desk/address")
export HOME="$desk/home" XDG_RUNTIME_DIR="$desk/runtime" XDG_CONFIG_HOME="$desk/home/.config"
export XDG_DATA_HOME="$desk/home/.local/share" DISPLAY=:7 AT_SPI_BUS_ADDRESS="unix:path=$desk/a11y"
desk_bus=$(bus_id)
[ -n "$desk_bus" ] || { echo "FAIL: the desktop's own bus does not answer" >&2; exit 1; }

report() {
  echo "bus=$(bus_id)"
  echo "address=$DBUS_SESSION_BUS_ADDRESS"
  for name in HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME DISPLAY AT_SPI_BUS_ADDRESS; do
    echo "$name=${!name-}"
  done
  echo "runtime_mode=$(stat -c %a "$XDG_RUNTIME_DIR")"
}
export -f report bus_id

for wrapper in with-x.sh with-session.sh; do
  "$source_dir/scripts/$wrapper" bash -c report >"$desk/seen" 2>"$desk/errors" ||
    { fail "$wrapper failed: $(cat "$desk/errors")"; continue; }
  seen() { sed -n "s/^$1=//p" "$desk/seen"; }
  [ -n "$(seen bus)" ] || fail "$wrapper: the program has no session bus that answers"
  [ "$(seen bus)" != "$desk_bus" ] || fail "$wrapper: the program is on the desktop's session bus"
  for name in HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME; do
    case "$(seen "$name")" in
      "" | "$desk"*) fail "$wrapper: $name is the desktop's: '$(seen "$name")'" ;;
    esac
  done
  [ "$(seen runtime_mode)" = 700 ] || fail "$wrapper: the runtime folder is $(seen runtime_mode)"
  [ "$(seen DISPLAY)" != :7 ] || fail "$wrapper: the program sees the desktop's display"
  [ -z "$(seen AT_SPI_BUS_ADDRESS)" ] || fail "$wrapper: the program sees the desktop's accessibility bus"
  # The private bus ended with the command.
  if DBUS_SESSION_BUS_ADDRESS=$(seen address) dbus-send --session --dest=org.freedesktop.DBus \
    --print-reply /org/freedesktop/DBus org.freedesktop.DBus.GetId >/dev/null 2>&1; then
    fail "$wrapper: the private session bus outlived the command"
  fi
done

[ "$failures" -eq 0 ] && echo PASS
exit $((failures > 0))
