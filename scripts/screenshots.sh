#!/usr/bin/env bash
# The user guide's pictures, in Chinese (language 0) and English (language 1), made with the
# built-in demo meter on the offscreen platform:
#   docs/main-window-<cn|en>.png  the main window after Link and a history download
#   docs/chart-<cn|en>.png        the chart of a real-time file
#   docs/report-<cn|en>.png       the first page of the printed report (PDF, rendered by pdftoppm)
#
#   bash scripts/screenshots.sh [build-dir]     (default: build)
#
# Each language gets a copy of the screenshot tool beside its own config.ini, since the
# language is read from the program's directory (a user's own ~/.config/pm3200/config.ini would
# come first: the configuration and data directories are the run's own).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target pm3200-screenshot

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$root/docs"

shoot() { # language value, file suffix
    local dir="$work/lang-$1"
    mkdir -p "$dir"
    cp "$build/bin/pm3200-screenshot" "$dir/"
    printf '[config]\r\nlanguage=%s\r\n' "$1" >"$dir/config.ini"
    rm -f "$root/docs/main-window-$2.png" "$root/docs/chart-$2.png" "$root/docs/report-$2.png"
    # Run in its directory: the chart's header then names the file without a machine's path.
    (cd "$dir" && XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
        QT_QPA_PLATFORM=offscreen ./pm3200-screenshot --demo \
        --window "$root/docs/main-window-$2.png" --report-pdf report.pdf \
        --chart "$root/docs/chart-$2.png" --real-time-file readings.ref) 2>&1 |
        grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR || true
    for f in main-window chart; do
        [ -s "$root/docs/$f-$2.png" ] || { echo "no $f picture for language $1" >&2; exit 1; }
    done
    pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$dir/report.pdf" "$root/docs/report-$2"
    [ -s "$root/docs/report-$2.png" ] || { echo "no report picture for language $1" >&2; exit 1; }
}
shoot 0 cn
shoot 1 en
echo "written: docs/{main-window,chart,report}-{cn,en}.png"
