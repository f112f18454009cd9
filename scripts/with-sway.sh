#!/usr/bin/env bash
# Runs one command inside a private headless sway session with Xwayland: its own Wayland socket,
# X display, session D-Bus, runtime folder, HOME and XDG folders, all removed afterwards. The
# command's exit code is returned; a session that does not come up fails the command (exit 1).
#
# sway refuses to run as root. Started as root, the script runs the session and the command as an
# unprivileged user that it creates when missing ($QUILLBANK_TEST_USER, "quillbank-test"), in a
# mount namespace of its own whose /tmp (with /tmp/.X11-unix) is private: wlroots' Xwayland takes
# only displays :0 to :32, and parallel sessions would otherwise compete for them. A network
# namespace of its own keeps the abstract X sockets (@/tmp/.X11-unix/X<n>) private too. Started as another
# user, it runs everything as that user, on the shared /tmp/.X11-unix.
#
# In the command's environment: WAYLAND_DISPLAY, DISPLAY (the Xwayland display), SWAYSOCK,
# DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
# XDG_STATE_HOME, TMPDIR, QT_QPA_PLATFORM=xcb, and QUILLBANK_SWAY_LOG (sway's log, for a failure
# report). As root, the command sees a private, empty /tmp.
set -uo pipefail

[ $# -gt 0 ] || { echo "usage: with-sway.sh command..." >&2; exit 2; }

script=$(readlink -f "$0")

# Listing a test program's tests needs no session (CTest lists them through this script too).
for argument in "$@"; do
  [ "$argument" = --gtest_list_tests ] && exec "$@"
done

# Second stage: inside the mount namespace (as root) or directly (as another user).
if [ "${QUILLBANK_SWAY_STAGE:-}" = session ]; then
  unset QUILLBANK_SWAY_STAGE
  tmp=$QUILLBANK_SWAY_TMP
  unset QUILLBANK_SWAY_TMP
  run_as=()
  if [ "$(id -u)" = 0 ]; then
    # Xwayland's lock files (/tmp/.X<n>-lock) and sockets (/tmp/.X11-unix) both take part in the
    # choice of the display: the whole /tmp is private. The new /tmp is made inside the session
    # folder, given that folder, and then moved over /tmp.
    mkdir "$tmp/newtmp" && mount -t tmpfs -o mode=1777 tmpfs "$tmp/newtmp" \
      && mkdir -m 1777 "$tmp/newtmp/.X11-unix" && mkdir "$tmp/newtmp/session" \
      && mount --bind "$tmp" "$tmp/newtmp/session" && mount --move "$tmp/newtmp" /tmp \
      || { echo "with-sway.sh: cannot make a private /tmp" >&2; exit 1; }
    tmp=/tmp/session
    run_as=(setpriv --reuid="$QUILLBANK_SWAY_USER" --regid="$QUILLBANK_SWAY_USER" --init-groups --)
  fi
  unset QUILLBANK_SWAY_USER

  pids=()
  cleanup() {
    for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  }
  trap cleanup EXIT
  trap 'exit 130' INT TERM

  export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
  export XDG_CACHE_HOME="$tmp/cache" XDG_STATE_HOME="$tmp/state" XDG_RUNTIME_DIR="$tmp/runtime"
  export TMPDIR="$tmp/tmp"
  unset WAYLAND_DISPLAY DISPLAY SWAYSOCK DBUS_SESSION_BUS_ADDRESS I3SOCK XAUTHORITY
  export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
  export QUILLBANK_SWAY_LOG="$tmp/sway.log"
  fail() {
    echo "with-sway.sh: $1" >&2
    [ -f "$tmp/sway.log" ] && tail -n 40 "$tmp/sway.log" >&2
    exit 1
  }

  "${run_as[@]}" dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
    >"$tmp/dbus.log" 2>&1 &
  pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"

  cat >"$XDG_CONFIG_HOME/sway/config" <<'EOF'
xwayland force
output * resolution 1280x800
EOF
  "${run_as[@]}" sway --config "$XDG_CONFIG_HOME/sway/config" >"$tmp/sway.log" 2>&1 &
  sway_pid=$!
  pids+=($sway_pid)

  # Ready when the Wayland socket exists and answers, then when Xwayland answers.
  socket=
  for _ in $(seq 1 1200); do
    kill -0 "$sway_pid" 2>/dev/null || fail "sway ended while starting"
    for candidate in "$XDG_RUNTIME_DIR"/wayland-*; do
      case "$candidate" in *.lock) continue ;; esac
      [ -S "$candidate" ] && socket=$(basename "$candidate") && break
    done
    [ -n "$socket" ] && break
    sleep 0.05
  done
  [ -n "$socket" ] || fail "sway made no Wayland socket"
  export WAYLAND_DISPLAY=$socket
  answered=0
  for _ in $(seq 1 1200); do
    "${run_as[@]}" wayland-info >/dev/null 2>&1 && { answered=1; break; }
    sleep 0.05
  done
  [ "$answered" = 1 ] || fail "sway does not answer on $WAYLAND_DISPLAY"
  display=
  for _ in $(seq 1 1200); do
    kill -0 "$sway_pid" 2>/dev/null || fail "sway ended while Xwayland started"
    if [ -z "$display" ]; then
      for candidate in /tmp/.X11-unix/X*; do
        [ -S "$candidate" ] || continue
        # As another user the folder is shared: the display is the one sway's Xwayland took.
        if [ "${#run_as[@]}" = 0 ] && [ "$(stat -c %U "$candidate")" != "$(id -un)" ]; then continue; fi
        display=":${candidate#/tmp/.X11-unix/X}"
        break
      done
    fi
    if [ -n "$display" ] && "${run_as[@]}" env DISPLAY="$display" xdpyinfo >/dev/null 2>&1; then
      break
    fi
    sleep 0.05
  done
  [ -n "$display" ] && "${run_as[@]}" env DISPLAY="$display" xdpyinfo >/dev/null 2>&1 \
    || fail "Xwayland does not answer"
  export DISPLAY=$display
  export SWAYSOCK
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1)
  export QT_QPA_PLATFORM=xcb

  "${run_as[@]}" "$@"
  exit $?
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quillbank-sway.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/tmp" "$tmp/config/sway" "$tmp/data" "$tmp/cache" "$tmp/state"
mkdir -m 0700 "$tmp/runtime"

if [ "$(id -u)" = 0 ]; then
  user=${QUILLBANK_TEST_USER:-quillbank-test}
  if ! id -u "$user" >/dev/null 2>&1; then
    # Tests start in parallel: one of them adds the user, the others find it.
    flock /tmp/.quillbank-test-user.lock sh -c \
      "id -u '$user' >/dev/null 2>&1 || useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin '$user'" \
      || { echo "with-sway.sh: cannot add the user $user" >&2; exit 1; }
  fi
  chown -R "$user:" "$tmp"
  chmod 0711 "$tmp"
  # The user runs the command: every folder above it must let the user through.
  first=$1
  if [[ "$first" == */* ]]; then
    dir=$(dirname "$(readlink -f "$first")")
    while [ "$dir" != / ]; do
      [ "$(stat -c %A "$dir" | cut -c10)" = x ] || [ "$(stat -c %A "$dir" | cut -c10)" = t ] || chmod o+x "$dir"
      dir=$(dirname "$dir")
    done
  fi
  QUILLBANK_SWAY_STAGE=session QUILLBANK_SWAY_TMP=$tmp QUILLBANK_SWAY_USER=$user \
    unshare --mount --net --propagation private "$script" "$@"
  exit $?
fi

QUILLBANK_SWAY_STAGE=session QUILLBANK_SWAY_TMP=$tmp "$script" "$@"
exit $?
