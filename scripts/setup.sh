#!/usr/bin/env bash
# Installs what Parlowin needs on Debian 12 and builds it in Release.
# Sourced by ./run and ./test; leaves BUILD_DIR set.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${PARLOWIN_BUILD_DIR:-$ROOT/build}"

source "$ROOT/scripts/packages.sh"
install_packages

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPARLOWIN_WERROR="${PARLOWIN_WERROR:-OFF}" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
