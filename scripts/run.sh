#!/usr/bin/env bash
# Builds Quillbank and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLBANK_BUILD_DIR:-$root/build}
QUILLBANK_BUILD_DIR=$build bash "$root/scripts/build.sh" -DQUILLBANK_BUILD_TESTS=OFF -DQUILLBANK_BUILD_BENCH=OFF
exec "$build/src/quillbank"
