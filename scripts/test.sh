#!/usr/bin/env bash
# The whole test run: install what is missing, build and test the normal build; one clang build
# with AddressSanitizer + UndefinedBehaviorSanitizer that runs the tests and then every fuzz
# target for a bounded time; the serial, link, meter session and team sync thread tests under
# ThreadSanitizer. Fails on the first failure. The configurations are the presets of
# CMakePresets.json. When mingw-w64 and Wine are installed (the install script installs them),
# the serial layer is also cross-built for Windows and its tests run under Wine against the meter
# simulator (scripts/windows-serial-check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS=$(nproc)
FUZZ_SECONDS=${PM_FUZZ_SECONDS:-20}
export QT_QPA_PLATFORM=offscreen

bash scripts/install-deps.sh

step() { printf '\n==== %s ====\n' "$*"; }

step "normal build"
cmake --preset default
cmake --build --preset default -j "$JOBS"
ctest --preset default -j "$JOBS"
# The Debian package of the normal build, unpacked and checked.
bash scripts/package-check.sh build

step "AddressSanitizer + UndefinedBehaviorSanitizer build (tests and fuzz targets)"
cmake --preset asan
cmake --build --preset asan -j "$JOBS"
ctest --preset asan -j "$JOBS"

step "fuzzing (${FUZZ_SECONDS}s per target, in the sanitizer build)"
PM_FUZZ_BUILD_DIR=build-asan bash scripts/fuzz.sh "$FUZZ_SECONDS"

step "ThreadSanitizer build (serial, link, meter session and team sync thread tests)"
cmake --preset tsan
cmake --build --preset tsan -j "$JOBS"
ctest --preset tsan -j "$JOBS"

if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
    step "the serial layer on Windows (mingw-w64 cross build, tests under Wine)"
    PM_NATIVE_BUILD_DIR=build bash scripts/windows-serial-check.sh
else
    step "the serial layer on Windows: skipped (mingw-w64 or Wine is not installed)"
fi

step "all tests passed"
