#!/usr/bin/env bash
# Pictures of the main window after a history download from the meter simulator, in Chinese
# (language 0) and English (language 1): docs/main-window-cn.png and docs/main-window-en.png.
#
#   bash scripts/screenshots.sh [build-dir]     (default: build)
#
# The program runs on the offscreen platform; each language gets a copy of the program beside
# its own config.ini, since the language is read from the program's directory.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target pm3200 pm3200-meter-sim

work=$(mktemp -d)
sim_pid=
cleanup() {
    if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

"$build/bin/pm3200-meter-sim" --link "$work/meter" --records 14 --seed 11 --byte-delay-us 0 \
    >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -e "$work/meter" ] && break; sleep 0.05; done
[ -e "$work/meter" ] || { echo "the meter simulator did not start" >&2; exit 1; }

mkdir -p "$root/docs"
shoot() { # language value, file suffix
    local dir="$work/lang-$1"
    mkdir -p "$dir"
    cp "$build/bin/pm3200" "$dir/"
    printf '[config]\r\nlanguage=%s\r\n' "$1" >"$dir/config.ini"
    QT_QPA_PLATFORM=offscreen "$dir/pm3200" --port "$work/meter" \
        --screenshot "$root/docs/main-window-$2.png" 2>&1 | grep -v propagateSizeHints || true
    [ -s "$root/docs/main-window-$2.png" ] || { echo "no picture for language $1" >&2; exit 1; }
}
rm -f "$root/docs/main-window-cn.png" "$root/docs/main-window-en.png"
shoot 0 cn
shoot 1 en
echo "written: docs/main-window-cn.png docs/main-window-en.png"
