#!/usr/bin/env bash
# Configures and builds Quillbank in build/ (or the folder given as QUILLBANK_BUILD_DIR).
# Extra arguments go to CMake's configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLBANK_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" "$@"
cmake --build "$build" --parallel "$(nproc)"
