#!/usr/bin/env bash
# Builds the program (Release, incrementally, in build-run/) and starts it with the options
# given, e.g.  bash scripts/run.sh --demo   or   bash scripts/run.sh --port /dev/ttyUSB0
# Missing Debian packages are installed first (as root; otherwise the apt-get line is printed).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh >&2

build=build-run
if [ ! -f "$build/build.ninja" ]; then
    launcher=()
    if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPM_BUILD_BENCH=OFF \
        "${launcher[@]}" >&2
fi
jobs=$(nproc)
if [ "$jobs" -gt 6 ]; then jobs=6; fi
cmake --build "$build" -j "$jobs" --target pm3200 >&2

exec "$build/bin/pm3200" "$@"
