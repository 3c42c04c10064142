#!/usr/bin/env bash
# Builds the tests that start threads (the SIP stack, the mail worker, the web
# pages' workers, the catalogue) with clang under ThreadSanitizer in build-tsan
# and runs the unit, program and sip tests there. Any report fails its test.
# Arguments go to ctest, e.g. `scripts/tsan.sh -R SipLines`.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TSAN_BUILD_DIR="${PARLOWIN_TSAN_BUILD_DIR:-$ROOT/build-tsan}"

source "$ROOT/scripts/packages.sh"
install_packages

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/tsan.supp"
start=$SECONDS
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$TSAN_BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLOWIN_WERROR=ON -DPARLOWIN_TSAN=ON >/dev/null
cmake --build "$TSAN_BUILD_DIR" -j"$(nproc)" \
    --target parlowin_tests parlowin_program_tests parlowin_sipline_tests
echo "ThreadSanitizer build: $((SECONDS - start)) s"

export QT_QPA_PLATFORM=offscreen
source "$ROOT/scripts/sound-server.sh"
start_sound_server
trap stop_sound_server EXIT
cd "$TSAN_BUILD_DIR"
start=$SECONDS
# Left out: the tests that start a far end or a server as a process of its own
# (aiosmtpd, baresip, SIPp). clang 14's ThreadSanitizer stops on the clone() by
# which Qt starts a process from a program with threads; those tests run in
# ./test and under AddressSanitizer. A new test that starts a process joins
# this list (the tests of tests/program and tests/sipline that use SmtpTestServer,
# BaresipPhone, HousePhone, SippCall, SippProvider or Registrar).
started_processes='Mail\.(AMessageIsMailed|ACallerNameCannot|NamesOutsideAscii|AMailWaitsForAServerThatIsDown|AWrongPassword)'
started_processes+='|SipProgram\.|SipAnswering\.|SipExchangePhones\.|SipRecordingNotice\.|SipRemoteAccess\.'
started_processes+='|SipEarlyMedia\.'
started_processes+='|PhoneRegistrar\.(BaresipRegisters|ABurstOfWrongPasswords)'
ctest --output-on-failure -j"$(nproc)" --timeout 900 -L '^(unit|program|sip)$' \
    -E "^($started_processes)" "$@"
echo "ThreadSanitizer tests: $((SECONDS - start)) s"
