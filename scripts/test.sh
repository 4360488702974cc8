#!/usr/bin/env bash
# The whole test run: install what is missing, build and test the normal build, the same under
# AddressSanitizer + UndefinedBehaviorSanitizer, the link and serial tests under
# ThreadSanitizer, and every fuzz target for a bounded time. Fails on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS=$(nproc)
FUZZ_SECONDS=${PM_FUZZ_SECONDS:-20}
export QT_QPA_PLATFORM=offscreen

bash scripts/install-deps.sh

step() { printf '\n==== %s ====\n' "$*"; }

step "normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 180
bash scripts/package-check.sh

step "AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPM_SANITIZE=address,undefined \
    -DPM_BUILD_BENCH=OFF
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 300

step "ThreadSanitizer build (serial and link tests)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPM_SANITIZE=thread -DPM_BUILD_BENCH=OFF
cmake --build build-tsan -j "$JOBS" --target tests_serial tests_link
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/support/tsan.supp" \
    ctest --test-dir build-tsan --output-on-failure -j "$JOBS" --timeout 300 --no-tests=error -L '^(serial|link)$'

step "fuzzing (${FUZZ_SECONDS}s per target)"
bash scripts/fuzz.sh "$FUZZ_SECONDS"

step "all tests passed"
