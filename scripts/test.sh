#!/usr/bin/env bash
# The whole test run: install what is missing, build and test the normal build; one clang build
# with AddressSanitizer + UndefinedBehaviorSanitizer that runs the tests and then every fuzz
# target for a bounded time; the serial and link tests under ThreadSanitizer. Fails on the first
# failure. The configurations are the presets of CMakePresets.json.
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

step "ThreadSanitizer build (serial and link tests)"
cmake --preset tsan
cmake --build --preset tsan -j "$JOBS"
ctest --preset tsan -j "$JOBS"

step "all tests passed"
