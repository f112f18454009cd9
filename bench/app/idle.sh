#!/usr/bin/env bash
# Measures the real program idling on a private X server (Xvfb, openbox, a tray host) with 500
# entries in its history, after the panel was shown once and hidden: CPU ticks (utime + stime of
# /proc/PID/stat) and voluntary context switches over 60 s, of the main thread (/proc/PID/status)
# and of every thread, with the threads that woke up and those that ended meanwhile.
# Usage: bash bench/app/idle.sh [build folder] [seconds]   (QUILLBANK_BUILD_BENCH on)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-60}

if [ -z "${QUILLBANK_MEASURE_INSIDE:-}" ]; then
  QUILLBANK_MEASURE_INSIDE=1 exec bash "$root/scripts/with-x.sh" --tray bash "$0" "$build" "$seconds"
fi

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
switches() { awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$1/status"; }
# One line per thread: id, voluntary switches, name.
threads() {
  for task in /proc/"$1"/task/*; do
    echo "${task##*/} $(switches "$task") $(tr ' ' _ <"$task/comm")"
  done | sort
}

"$build/bench/app/quillbank_populate"
. "$root/bench/app/start-program.sh"
start_program "$build/src/quillbank"

xdotool key super+shift+v
sleep 1
xdotool key Escape
sleep 2

before=$(mktemp)
after=$(mktemp)
threads $pid >"$before"
ticks=$(cpu_ticks $pid)
main=$(switches /proc/$pid)
sleep "$seconds"
threads $pid >"$after"
echo "idle $seconds s after the panel was shown: $(( $(cpu_ticks $pid) - ticks )) CPU ticks," \
  "$(( $(switches /proc/$pid) - main )) voluntary switches of the main thread," \
  "$(join "$before" "$after" | awk '{ s += $4 - $2 } END { print s + 0 }') of the threads that" \
  "ran throughout"
join "$before" "$after" | awk '$4 != $2 { print "  thread " $3 ": " $4 - $2 " switches" }'
join -v1 "$before" "$after" | awk '{ print "  thread " $3 " ended" }'
join -v2 "$before" "$after" | awk '{ print "  thread " $3 " started, " $2 " switches" }'
rm -f "$before" "$after"
cat "$XDG_RUNTIME_DIR/quillbank.err" >&2
