#!/usr/bin/env bash
# Runs every libFuzzer target of tests/fuzz for the given number of seconds
# (default 60) each, built in build-asan with AddressSanitizer and
# UndefinedBehaviorSanitizer. Inputs that find something are kept in
# build-asan/fuzz/<target>/ as crash-*, timeout-* or leak-*; the script then
# fails. New corpus entries collect in build-asan/fuzz/<target>/corpus.
# Optional further arguments name the targets to run, e.g.
# `scripts/fuzz.sh 300 Scenario SettingsFile`.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ASAN_BUILD_DIR="${PARLOWIN_ASAN_BUILD_DIR:-$ROOT/build-asan}"
SECONDS_EACH="${1:-60}"
shift || true

source "$ROOT/scripts/packages.sh"
install_packages
source "$ROOT/scripts/sanitizer-build.sh"

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for src in "$ROOT"/tests/fuzz/*.cpp; do
        targets+=("$(basename "$src" .cpp)")
    done
fi
configure_sanitizer_build "$ASAN_BUILD_DIR"
cmake --build "$ASAN_BUILD_DIR" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

failed=()
for t in "${targets[@]}"; do
    work="$ASAN_BUILD_DIR/fuzz/$t"
    mkdir -p "$work/corpus"
    args=(-max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=4096
        -print_final_stats=1 -artifact_prefix="$work/")
    [ -f "$ROOT/tests/fuzz/$t.dict" ] && args+=(-dict="$ROOT/tests/fuzz/$t.dict")
    echo "== $t: $SECONDS_EACH s"
    # New inputs go to the first folder only: the corpus in the repository stays as it is.
    if ! "$ASAN_BUILD_DIR/fuzz_$t" "${args[@]}" "$work/corpus" "$ROOT/tests/fuzz/corpus/$t" \
        >"$work/log" 2>&1; then
        failed+=("$t")
        tail -n 60 "$work/log"
    fi
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$work/log" | sed "s/^/   $t /"
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found problems in: ${failed[*]} (inputs in $ASAN_BUILD_DIR/fuzz/<target>/)"
    exit 1
fi
