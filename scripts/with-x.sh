#!/usr/bin/env bash
# Runs one command on a private X server: Xvfb, the openbox window manager (EWMH activation), in a
# session of its own (scripts/with-session.sh: home, XDG folders, runtime folder and D-Bus session
# bus in a temporary directory), all removed afterwards. The command's exit code is returned.
# Options before the command: --no-wm (no window manager), --tray (a tray host, trayer),
# --no-xtest (an X server without the XTEST extension, where keys cannot be synthesized).
set -uo pipefail

# The window manager and the tray host belong to the private session too: the caller's home could
# give them key bindings that take the hot key.
if [ "${1:-}" != "--in-private-session" ]; then
  exec "$(dirname "$0")/with-session.sh" "$0" --in-private-session "$@"
fi
shift

wm=1
tray=0
xtest=1
while [ $# -gt 0 ]; do
  case "$1" in
    --no-wm) wm=0; shift ;;
    --tray) tray=1; shift ;;
    --no-xtest) xtest=0; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: with-x.sh [--no-wm] [--tray] [--no-xtest] command..." >&2; exit 2; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quillbank-x.XXXXXX")
pids=()
cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

extensions=()
[ "$xtest" = 1 ] || extensions=(-extension XTEST)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset "${extensions[@]}" 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do
  [ -s "$tmp/display" ] && break
  sleep 0.05
done
if [ ! -s "$tmp/display" ]; then
  echo "with-x.sh: Xvfb did not start" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$tmp/display")"
unset WAYLAND_DISPLAY

export QT_QPA_PLATFORM=xcb

if [ "$wm" = 1 ]; then
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  pids+=($!)
  # The window manager is ready once it has announced itself on the root window.
  for _ in $(seq 1 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi
if [ "$tray" = 1 ]; then
  trayer --edge top --align right --widthtype request --height 24 >"$tmp/trayer.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 200); do
    xprop -root | grep -q '_NET_SYSTEM_TRAY_S0\|_NET_ACTIVE_WINDOW' && break
    sleep 0.05
  done
fi

"$@"
