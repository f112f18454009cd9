#!/usr/bin/env bash
# Measures the capture of the real program on a private X server with 500 entries in its history:
# copy -> recorded (median and max of 20), 1,000 copies 50 ms apart and back to back (recorded, in
# order, never mixed, the last), CPU ticks and wake-ups over 60 s of idling after the panel was
# shown once, and the resident memory while a 100 MB text is captured and after.
# Usage: bash bench/capture/measure.sh [build folder] [program]
#   QUILLBANK_MEASURE_QUICK=1 leaves out the two streams of copies and the minute of idling.
#   the build gives the measuring tools (QUILLBANK_BUILD_BENCH on); the program measured is the
#   build's own unless another is given (to compare with another build).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
program=${2:-$build/src/quillbank}

quick=${QUILLBANK_MEASURE_QUICK:-}
if [ -z "${QUILLBANK_MEASURE_INSIDE:-}" ]; then
  QUILLBANK_MEASURE_INSIDE=1 exec bash "$root/scripts/with-x.sh" --tray bash "$0" "$build" "$program"
fi

db="$XDG_DATA_HOME/Quillbank/quillbank.sqlite"
status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Voluntary context switches of every thread of the process.
wakeups() { cat /proc/"$1"/task/*/status | awk '$1 == "voluntary_ctxt_switches:" { s += $2 } END { print s }'; }
rows() { sqlite3 "$db" 'SELECT count(*) FROM clipboardItem' 2>/dev/null || echo -1; }

"$build/bench/app/quillbank_populate"
. "$root/bench/app/start-program.sh"
# Room for the 2,000 copies below.
start_program "$program" '{"historyLimit": 10000, "firstStartMessageShown": true}'

"$build/bench/capture/capture_copies" "$db" latency 20
if [ -z "$quick" ]; then
"$build/bench/capture/capture_copies" "$db" stream 1000 50
"$build/bench/capture/capture_copies" "$db" stream 1000 0

# Idle, after the panel was shown once and hidden again.
xdotool key super+shift+v
sleep 1
xdotool key Escape
sleep 2
ticks_before=$(cpu_ticks $pid)
main_before=$(status_field $pid voluntary_ctxt_switches)
all_before=$(wakeups $pid)
sleep 60
echo "idle 60 s: $(( $(cpu_ticks $pid) - ticks_before )) CPU ticks, " \
  "$(( $(status_field $pid voluntary_ctxt_switches) - main_before )) wake-ups of the main thread, " \
  "$(( $(wakeups $pid) - all_before )) of all threads"
for task in /proc/$pid/task/*; do
  n=$(awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$task/status")
  echo "  thread $(cat "$task/comm"): $n voluntary switches since start"
done
fi

# A 100 MB text: the peak while it is captured, and what stays once the clipboard moved on.
text="$XDG_RUNTIME_DIR/text100"
python3 -c 'import base64, os, sys
line = lambda: base64.b64encode(os.urandom(75)) + b"\n"
sys.stdout.buffer.write(b"".join(line() for _ in range(100 * 1024 * 1024 // 101)))' >"$text"
rss_before=$(status_field $pid VmRSS)
echo 5 >"/proc/$pid/clear_refs" # resets the peak
count=$(rows)
xclip -quiet -selection clipboard -t UTF8_STRING -i "$text" &
xclip_pid=$!
for _ in $(seq 1 600); do
  [ "$(rows)" -gt "$count" ] && break
  sleep 0.1
done
peak=$(status_field $pid VmHWM)
echo small | xclip -selection clipboard -i
wait $xclip_pid 2>/dev/null || true
sleep 3
echo "100 MB text: RSS $((rss_before / 1024)) MiB before, peak $((peak / 1024)) MiB while captured," \
  "$(( $(status_field $pid VmRSS) / 1024 )) MiB after"
cat "$XDG_RUNTIME_DIR/quillbank.err" >&2
