#!/usr/bin/env bash
# Builds the program (Release, incrementally, in build-run/, without tests and benchmarks) and
# starts it with the options given, e.g.  bash scripts/run.sh --demo   or
# bash scripts/run.sh --port /dev/ttyUSB0
# Run it as your normal user: missing Debian packages (only those that building and running
# need) are installed through sudo, which asks for your password; nothing else runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-run
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    # Started with sudo: the packages as root, the build and the program as the user.
    bash scripts/install-deps.sh --run >&2
    exec sudo -u "$SUDO_USER" -- bash "$0" "$@"
fi
if [ "$(id -u)" -eq 0 ]; then
    echo "run: running as root; run it as your normal user where there is one" >&2
fi
bash scripts/install-deps.sh --run --sudo >&2

if [ -e "$build" ] && [ ! -w "$build" ]; then
    echo "run: $build/ belongs to $(stat -c %U "$build") (an earlier run as that user); remove" \
        "it (sudo rm -rf $build) and run again" >&2
    exit 1
fi
if [ ! -f "$build/build.ninja" ] || ! grep -q '^PM_BUILD_TESTS:BOOL=OFF$' "$build/CMakeCache.txt"; then
    launcher=()
    if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPM_BUILD_TESTS=OFF \
        -DPM_BUILD_BENCH=OFF "${launcher[@]}" >&2
fi
jobs=$(nproc)
if [ "$jobs" -gt 6 ]; then jobs=6; fi
cmake --build "$build" -j "$jobs" --target pm3200 >&2

exec "$build/bin/pm3200" "$@"
