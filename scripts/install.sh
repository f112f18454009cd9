#!/usr/bin/env bash
# Builds Quillbank and installs it under a prefix (default: ~/.local): the program, its texts, a
# desktop entry and the icon. Usage: bash scripts/install.sh [prefix]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-$HOME/.local}
build=${QUILLBANK_BUILD_DIR:-$root/build-install}
QUILLBANK_BUILD_DIR=$build bash "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release \
  -DQUILLBANK_BUILD_TESTS=OFF -DQUILLBANK_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --install "$build"
echo "Installed. Start it with: $prefix/bin/quillbank"
