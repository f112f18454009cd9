#!/usr/bin/env bash
# The floor of measure.sh's memory figures on this machine: resident memory of a bare Qt tray
# program (quillbank_bare_tray), idle and with a plain window of the panel's size shown, started
# and measured as measure.sh starts and measures the program.
# Usage: bash bench/app/floor.sh [build folder]   (the build must have QUILLBANK_BUILD_BENCH on)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)

if [ -z "${QUILLBANK_MEASURE_INSIDE:-}" ]; then
  QUILLBANK_MEASURE_INSIDE=1 exec bash "$root/scripts/with-x.sh" --tray bash "$0" "$build"
fi

rss_mib() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

measure() {
  "$build/bench/app/quillbank_bare_tray" "$@" &
  local pid=$!
  for _ in $(seq 1 200); do
    xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
    sleep 0.05
  done
  sleep 3
  rss_mib $pid
  kill $pid
  wait $pid 2>/dev/null || true
}

echo "bare Qt tray program, resident memory idle: $(measure) MiB"
echo "bare Qt tray program, resident memory with a window shown: $(measure --window) MiB"
