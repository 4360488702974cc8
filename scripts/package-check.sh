#!/usr/bin/env bash
# Builds the Debian package and checks what a user gets:
# - lintian reports no error and no warning (its whole report is printed);
# - the package names the run-time packages the program needs, holds its files, marks
#   /etc/pm3200/config.ini as a conffile and links it beside the program;
# - installed with dpkg into a root of its own: the window program and its launcher start
#   (--version, and offscreen until the main window shows); the installed pm3200-cli converts a
#   file with the column titles of that config.ini, and a user's own ~/.config/pm3200/config.ini
#   comes first; it downloads from the meter simulator on a pseudo-terminal named only by the
#   ports= key; an upgrade keeps the edited config.ini; a purge leaves nothing behind;
# - an upgrade from 1.0 (a package made here with that layout: config.ini a plain file beside
#   the program) brings an edited config.ini to /etc/pm3200/config.ini without a question, the
#   installed pm3200-cli reads it and later upgrades keep it; an unedited one gives way to the
#   default;
# - the data files' MIME types are found by extension and by content, and the desktop entry
#   and the metainfo pass their validators.
#
#   bash scripts/package-check.sh              a Release build of its own in build-package/,
#                                              without the tests (-DPM_BUILD_TESTS=OFF) and
#                                              with the flags of dpkg-buildflags (hardening)
#   bash scripts/package-check.sh BUILD-DIR    the package of a tree already configured there
#                                              (the test command passes its normal build)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
export QT_QPA_PLATFORM=offscreen

build=${1:-build-package}
if [ $# -eq 0 ]; then
    launcher=()
    if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPM_BUILD_TESTS=OFF \
        -DPM_BUILD_BENCH=OFF -DPM_DPKG_BUILDFLAGS=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
        "${launcher[@]}" >/dev/null
fi
jobs=$(nproc)
if [ "$jobs" -gt 6 ]; then jobs=6; fi
# The simulator is not packaged; the check downloads from it.
cmake --build "$build" -j "$jobs" --target pm3200_packaged pm3200-meter-sim
rm -f "$build"/pm3200_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/pm3200_*.deb)
sim=$(realpath "$build/bin/pm3200-meter-sim")
echo "package-check: built $deb"

work=$(mktemp -d)
simpid=
cleanup() {
    if [ -n "$simpid" ]; then kill "$simpid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package-check: $*" >&2; exit 1; }

echo "package-check: lintian:"
lintian -I --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"
echo "package-check: lintian passed (no error, no warning)"

depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6charts6 libqt6serialport6 libqt6printsupport6 libxlsxwriter \
    qt6-qpa-plugins fonts-wqy-microhei qt6-translations-l10n libqt6sql6-sqlite; do
    grep -q "$p" <<<"$depends" || fail "the package does not depend on $p (Depends: $depends)"
done
dpkg-deb -e "$deb" "$work/control"
[ "$(cat "$work/control/conffiles")" = /etc/pm3200/config.ini ] ||
    fail "conffiles: $(cat "$work/control/conffiles")"

# Installed with dpkg into a root of its own (its own database; the dependencies are those of
# this machine). The root holds no shell, so the maintainer scripts run outside it, on the paths
# under DPKG_ROOT that dpkg gives them.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
pmdpkg() {
    dpkg --root="$root" --log="$work/dpkg.log" --force-not-root --force-depends \
        --force-script-chrootless "$@" </dev/null
}
pmdpkg -i "$deb" >/dev/null
default=$(printf '[config]\r\nlanguage=1\r')
[ "$(cat "$root/etc/pm3200/config.ini")" = "$default" ] ||
    fail "a fresh install's config.ini is not the default"

for f in usr/bin/pm3200 usr/bin/pm3200-cli usr/lib/pm3200/pm3200 usr/lib/pm3200/config.ini \
    etc/pm3200/config.ini usr/lib/pm3200/help_opm_e.html usr/lib/pm3200/help_opm_c.html \
    usr/share/doc/pm3200/copyright usr/share/doc/pm3200/changelog.gz \
    usr/share/man/man1/pm3200.1.gz usr/share/man/man1/pm3200-cli.1.gz \
    usr/share/mime/packages/org.pm3200.Pm3200.xml \
    usr/share/icons/hicolor/scalable/apps/pm3200.svg \
    usr/share/icons/hicolor/48x48/apps/pm3200.png; do
    [ -e "$root/$f" ] || [ -L "$root/$f" ] || fail "missing in the package: $f"
done
[ "$(readlink "$root/usr/lib/pm3200/config.ini")" = /etc/pm3200/config.ini ] ||
    fail "usr/lib/pm3200/config.ini is no link to /etc/pm3200/config.ini"
# The installed programs run as on a machine where the package is installed: in a mount
# namespace of their own, the root's /etc/pm3200 lies over the machine's /etc.
userns=()
if [ "$(id -u)" -ne 0 ]; then userns=(--map-root-user); fi
inroot() {
    unshare "${userns[@]}" --mount sh -c \
        'mount -t overlay overlay -o "lowerdir=$0/etc:/etc" /etc && exec "$@"' "$root" "$@"
}

for program in usr/lib/pm3200/pm3200 usr/bin/pm3200; do
    version=$(inroot "$root/$program" --version) || fail "$program --version failed"
    grep -q '^pm3200 ' <<<"$version" || fail "$program --version printed: $version"
    shown=$(inroot timeout 60 "$root/$program" --quit-after-show 2>/dev/null) ||
        fail "$program did not show its window"
    [ "$shown" = "window shown" ] || fail "$program printed: $shown"
done
echo "package-check: the installed program starts: $version"

# The command line reads the configuration the window reads: the column titles of the language
# set there head a converted CSV file (GBK; "No." first in English).
home=$work/home
mkdir -p "$home"
cli() { HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    inroot timeout 120 "$root/usr/bin/pm3200-cli" "$@"; }
cli convert "$src/tests/data/fixtures/history_3.hif" "$work/en.csv" >/dev/null
english=$(head -n 1 "$work/en.csv" | tr -d '\r')
[[ "$english" == No.,* ]] || fail "the installed pm3200-cli wrote the header '$english'"
# A user's own config.ini comes first: Chinese titles.
mkdir -p "$home/.config/pm3200"
printf '[config]\r\nlanguage=0\r\n' >"$home/.config/pm3200/config.ini"
cli convert "$src/tests/data/fixtures/history_3.hif" "$work/cn.csv" >/dev/null
chinese=$(head -n 1 "$work/cn.csv" | iconv -f GBK -t UTF-8 | tr -d '\r')
[[ "$chinese" == *波长* ]] || fail "the user's config.ini was not read: header '$chinese'"
rm -r "$home/.config/pm3200"
echo "package-check: the installed pm3200-cli reads /etc/pm3200/config.ini: $english"

# A download from the simulator on a pseudo-terminal that only the ports= key names.
"$sim" --link "$work/meter" --records 4 --byte-delay-us 0 >"$work/sim.out" &
simpid=$!
for _ in $(seq 50); do [ -e "$work/meter" ] && break; sleep 0.1; done
[ -e "$work/meter" ] || fail "the meter simulator did not start"
printf '[config]\r\nlanguage=1\r\nports=%s\r\n' "$work/meter" >"$root/etc/pm3200/config.ini"
cli download --no-library -o "$work/meter.csv" >/dev/null ||
    fail "the installed pm3200-cli did not download through the ports= key"
rows=$(($(wc -l <"$work/meter.csv") - 1))
[ "$rows" -eq 4 ] || fail "the download wrote $rows rows, not 4"
kill "$simpid"
wait "$simpid" 2>/dev/null || true
simpid=
echo "package-check: the installed pm3200-cli downloads from the port of the ports= key"

# An upgrade keeps the edited configuration; a purge removes it with the rest.
printf '[config]\r\nlanguage=0\r\n' >"$root/etc/pm3200/config.ini"
dpkg-deb -R "$deb" "$work/next"
sed -i 's/^Version: .*/&+check1/' "$work/next/DEBIAN/control"
dpkg-deb -b --root-owner-group "$work/next" "$work/next.deb" >/dev/null
pmdpkg -i "$work/next.deb" >/dev/null
[ "$(cat "$root/etc/pm3200/config.ini")" = "$(printf '[config]\r\nlanguage=0\r')" ] ||
    fail "the upgrade did not keep the edited config.ini"
pmdpkg --purge pm3200 >/dev/null
left=$(cd "$root" && find . -path ./var -prune -o ! -type d -print)
[ -z "$left" ] || fail "left after the purge: $left"
echo "package-check: an upgrade keeps the edited config.ini; the purge leaves nothing"

# An upgrade from 1.0, whose /usr/lib/pm3200/config.ini was a plain file and no conffile: a
# package of that layout, with the default 1.0 shipped.
old=$work/old
mkdir -p "$old/DEBIAN" "$old/usr/lib/pm3200"
printf '[config]\r\nlanguage=1\r\n' >"$old/usr/lib/pm3200/config.ini"
cat >"$old/DEBIAN/control" <<EOF
Package: pm3200
Version: 1.0
Architecture: $(dpkg-deb -f "$deb" Architecture)
Maintainer: $(dpkg-deb -f "$deb" Maintainer)
Description: $(dpkg-deb -f "$deb" Description | head -n 1)
EOF
dpkg-deb -b --root-owner-group "$old" "$work/old.deb" >/dev/null
conffile_md5() {
    dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Conffiles}' pm3200 | awk '{print $2}'
}
edit=$(printf '[config]\r\nlanguage=0\r')
oldconf=$root/usr/lib/pm3200/config.ini
for case in edited unedited; do
    pmdpkg -i "$work/old.deb" >/dev/null
    [ -f "$oldconf" ] && [ ! -L "$oldconf" ] || fail "1.0 did not install a plain config.ini"
    if [ $case = edited ]; then printf '%s\n' "$edit" >"$oldconf"; fi
    # No question on the way (dpkg would read the answer from /dev/null and fail).
    pmdpkg -i "$deb" >"$work/upgrade.out" || fail "the upgrade from 1.0 ($case) failed"
    [ "$(readlink "$oldconf")" = /etc/pm3200/config.ini ] ||
        fail "after the upgrade from 1.0 usr/lib/pm3200/config.ini is no link"
    want=$default
    if [ $case = edited ]; then want=$edit; fi
    [ "$(cat "$root/etc/pm3200/config.ini")" = "$want" ] ||
        fail "the upgrade from 1.0 ($case) left /etc/pm3200/config.ini as" \
            "$(cat -A "$root/etc/pm3200/config.ini")"
    [ ! -e "$root/etc/pm3200/config.ini.before-1.0.1" ] || fail "the kept copy is left over"
    # dpkg records the package's default: where the file differs, it is the user's.
    [ "$(conffile_md5)" = "$(md5sum <"$src/resources/config.ini" | cut -d ' ' -f 1)" ] ||
        fail "dpkg records the conffile's checksum $(conffile_md5)"
    if [ $case = edited ]; then
        grep -q 'Keeping your edited' "$work/upgrade.out" || fail "the upgrade said nothing"
        cli convert "$src/tests/data/fixtures/history_3.hif" "$work/moved.csv" >/dev/null
        chinese=$(head -n 1 "$work/moved.csv" | iconv -f GBK -t UTF-8 | tr -d '\r')
        [[ "$chinese" == *波长* ]] || fail "the moved config.ini was not read: '$chinese'"
        pmdpkg -i "$work/next.deb" >/dev/null
        [ "$(cat "$root/etc/pm3200/config.ini")" = "$edit" ] ||
            fail "the next upgrade did not keep the moved config.ini"
    fi
    pmdpkg --purge pm3200 >/dev/null
    left=$(cd "$root" && find . -path ./var -prune -o ! -type d -print)
    [ -z "$left" ] || fail "left after the purge: $left"
done
echo "package-check: an upgrade from 1.0 moves an edited config.ini to /etc/pm3200 (read by" \
    "pm3200-cli, kept by the next upgrade); an unedited one gives way to the default"

# The data files' types, by extension and by content (a file manager's view of them).
dpkg-deb -x "$deb" "$work/unpacked"
share=$work/unpacked/usr/share
update-mime-database "$share/mime" >/dev/null 2>&1
mkdir -p "$work/files"
cp "$src/tests/data/fixtures/history_3.hif" "$work/files/a.hif"
cp "$src/tests/data/fixtures/history_3.hif" "$work/files/history"
cp "$src/tests/data/fixtures/realtime_3.ref" "$work/files/realtime"
cp "$src/tests/data/fixtures/sysparam_2.syf" "$work/files/sysparam"
for pair in a.hif:history history:history realtime:realtime sysparam:sysparam; do
    type=$(XDG_DATA_DIRS="$share:/usr/share" gio info -a standard::content-type \
        "$work/files/${pair%%:*}" | sed -n 's/.*content-type: //p')
    [ "$type" = "application/x-pm3200-${pair#*:}" ] || fail "${pair%%:*} is $type"
done
echo "package-check: the data files' MIME types are found by extension and content"

desktop-file-validate "$share"/applications/*.desktop
appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml
echo "package-check: passed"
