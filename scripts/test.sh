#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test (unit, ui and e2e).
# Extra arguments go to ctest (for instance -L unit, or -R Storage).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLBANK_BUILD_DIR:-$root/build}
# Tests and benchmarks on, also in a build folder that scripts/run.sh configured without them.
QUILLBANK_BUILD_DIR=$build bash "$root/scripts/build.sh" -DQUILLBANK_BUILD_TESTS=ON -DQUILLBANK_BUILD_BENCH=ON
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
