#!/usr/bin/env bash
# Builds Parlowin with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan (warnings are errors) and runs the unit, ui, program, sip and modem tests
# there. Any sanitizer report fails its test.
# Arguments go to ctest, e.g. `scripts/sanitize.sh -R Greeting`.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ASAN_BUILD_DIR="${PARLOWIN_ASAN_BUILD_DIR:-$ROOT/build-asan}"

source "$ROOT/scripts/packages.sh"
install_packages
source "$ROOT/scripts/sanitizer-build.sh"

start=$SECONDS
configure_sanitizer_build "$ASAN_BUILD_DIR"
cmake --build "$ASAN_BUILD_DIR" -j"$(nproc)"
echo "Sanitizer build: $((SECONDS - start)) s"

export QT_QPA_PLATFORM=offscreen
source "$ROOT/scripts/sound-server.sh"
start_sound_server
trap stop_sound_server EXIT
cd "$ASAN_BUILD_DIR"
start=$SECONDS
# The e2e tests are real-time runs of the whole program: they stay with ./test.
ctest --output-on-failure -j"$(nproc)" --timeout 900 -L '^(unit|ui|program|sip|modem)$' "$@"
echo "Sanitizer tests: $((SECONDS - start)) s"
