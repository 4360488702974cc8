#!/usr/bin/env bash
# Builds the Debian package, unpacks it and checks what a user gets:
# the unpacked program and its launcher start (--version, and offscreen until the main window
# shows), the package names the run-time packages the program needs, and the desktop entry and
# the metainfo pass their validators.
#
#   bash scripts/package-check.sh              a Release build of its own, in build-package/
#   bash scripts/package-check.sh BUILD-DIR    the package of a tree already configured there
#                                              (the test command passes its normal build)
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

build=${1:-build-package}
if [ $# -eq 0 ]; then
    launcher=()
    if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPM_BUILD_BENCH=OFF \
        -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" >/dev/null
fi
jobs=$(nproc)
if [ "$jobs" -gt 6 ]; then jobs=6; fi
cmake --build "$build" -j "$jobs" --target pm3200_packaged
rm -f "$build"/pm3200_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/pm3200_*.deb)
echo "package-check: built $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
fail() { echo "package-check: $*" >&2; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6charts6 libqt6serialport6 libqt6printsupport6 libxlsxwriter \
    qt6-qpa-plugins fonts-wqy-microhei qt6-translations-l10n libqt6sql6-sqlite; do
    grep -q "$p" <<<"$depends" || fail "the package does not depend on $p (Depends: $depends)"
done

for f in usr/bin/pm3200 usr/lib/pm3200/pm3200 usr/lib/pm3200/config.ini \
    usr/lib/pm3200/help_opm_e.html usr/lib/pm3200/help_opm_c.html \
    usr/share/icons/hicolor/scalable/apps/pm3200.svg \
    usr/share/icons/hicolor/48x48/apps/pm3200.png; do
    [ -e "$work/root/$f" ] || fail "missing in the package: $f"
done

for program in usr/lib/pm3200/pm3200 usr/bin/pm3200; do
    version=$("$work/root/$program" --version) || fail "$program --version failed"
    grep -q '^pm3200 ' <<<"$version" || fail "$program --version printed: $version"
    shown=$(timeout 60 "$work/root/$program" --quit-after-show 2>/dev/null) ||
        fail "$program did not show its window"
    [ "$shown" = "window shown" ] || fail "$program printed: $shown"
done
echo "package-check: the unpacked program starts: $version"

desktop-file-validate "$work"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml
echo "package-check: passed"
