#!/usr/bin/env bash
# The sanitizer build (build-asan): clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors, the fuzz targets included.
# Sourced by scripts/sanitize.sh and scripts/fuzz.sh.

# Leaks are reported too. Test discovery runs the test programs while building,
# so these hold for the build as well as for the runs.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

configure_sanitizer_build() {
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPARLOWIN_WERROR=ON -DPARLOWIN_FUZZ=ON >/dev/null
}
