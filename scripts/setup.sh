#!/usr/bin/env bash
# Installs what Parlowin needs on Debian 12 and builds it in Release.
# Sourced by ./run and ./test; leaves BUILD_DIR set. A caller that sets
# BUILD_TARGETS (an array) gets only those built: ./run needs two programs, not
# the hundred-odd steps of every test.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${PARLOWIN_BUILD_DIR:-$ROOT/build}"

source "$ROOT/scripts/packages.sh"
install_packages

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPARLOWIN_WERROR="${PARLOWIN_WERROR:-OFF}" >/dev/null
if [ -n "${BUILD_TARGETS+set}" ] && [ ${#BUILD_TARGETS[@]} -gt 0 ]; then
    cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${BUILD_TARGETS[@]}"
else
    cmake --build "$BUILD_DIR" -j"$(nproc)"
fi
