#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 60). Fails on a crash, a hang or a sanitizer report. PM_FUZZ_BUILD_DIR names a build
# tree configured with PM_FUZZ=ON to use (scripts/test.sh passes its sanitizer build); without
# it the fuzz preset's tree (build-fuzz) is configured and built.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}

if [ -n "${PM_FUZZ_BUILD_DIR:-}" ]; then
    dir=$PM_FUZZ_BUILD_DIR
    cmake --build "$dir" -j "$(nproc)" --target fuzz_all
else
    dir=build-fuzz
    cmake --preset fuzz
    cmake --build --preset fuzz -j "$(nproc)"
fi

mkdir -p "$dir/artifacts"
shopt -s nullglob
targets=("$dir"/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no fuzz targets were built" >&2
    exit 1
fi
for t in "${targets[@]}"; do
    name=$(basename "$t")
    corpus=tools/fuzz/corpus/${name#fuzz_}
    work=$dir/corpus/${name#fuzz_}
    mkdir -p "$work"
    echo "fuzz: $name for ${SECONDS_PER_TARGET}s"
    dirs=("$work")
    [ -d "$corpus" ] && dirs+=("$corpus")
    "$t" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$dir/artifacts/" "${dirs[@]}" 2>&1 | tail -n 3
done
