#!/usr/bin/env bash
# Measures the real program on a private X server (Xvfb, openbox, a tray host) with 500 entries in
# its history, 50 of them images: the hot key's time to a viewable panel (median of 20), resident
# memory idle and with the panel shown, and CPU time over 60 s of idling.
# Usage: bash bench/app/measure.sh [build folder]   (the build must have QUILLBANK_BUILD_BENCH on)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)

if [ -z "${QUILLBANK_MEASURE_INSIDE:-}" ]; then
  QUILLBANK_MEASURE_INSIDE=1 exec bash "$root/scripts/with-x.sh" --tray bash "$0" "$build"
fi

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

"$build/bench/app/quillbank_populate"
. "$root/bench/app/start-program.sh"
start_program "$build/src/quillbank"

echo "resident memory, idle: $(( $(rss_kib $pid) / 1024 )) MiB"

ticks_per_second=$(getconf CLK_TCK)
before=$(cpu_ticks $pid)
sleep 60
after=$(cpu_ticks $pid)
awk -v t=$((after - before)) -v hz="$ticks_per_second" \
  'BEGIN { printf "CPU over 60 s idle: %.3f %% of one core\n", 100 * t / hz / 60 }'

"$build/bench/app/hotkey_latency" "$pid" 20

xdotool key super+shift+v
sleep 2
echo "resident memory, panel shown: $(( $(rss_kib $pid) / 1024 )) MiB"
