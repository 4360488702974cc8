#!/usr/bin/env bash
# The serial layer on Windows, checked here: cross-builds the serial layer and its standalone tests
# with mingw-w64 (GoogleTest from Debian's googletest sources), starts the project's meter
# simulator (a Linux program) on pseudo-terminals, maps them as COM ports under a private Wine
# prefix and runs the tests under Wine against the Win32 port. The same tests run natively first,
# on the termios port and the same kind of simulators, so a failure tells a Windows fault from a
# fault of the test.
#
#   bash scripts/windows-serial-check.sh            # the check (the test command runs it)
#   bash scripts/windows-serial-check.sh --bench    # plus the download benchmark, both ports
#
# The simulators are controlled by their options alone: the meter on COM1 holds 1000 records and
# sends unpaced, the one on COM2 vanishes after PM_VANISH_AFTER bytes (one simulator per run,
# as a vanished meter is gone). COM9 is mapped to nothing (the missing port).
#
# Environment: PM_NATIVE_BUILD_DIR (default build: the normal build that holds the simulator),
# PM_WINE_TIMEOUT (seconds for each Wine step, default 300). Every step has a time limit; the
# script never waits for ever, and a failure says which step failed.
set -euo pipefail
cd "$(dirname "$0")/.."

BENCH=0
[ "${1:-}" = "--bench" ] && BENCH=1

NATIVE_BUILD=${PM_NATIVE_BUILD_DIR:-build}
WIN_BUILD=build-win
SERIAL_BUILD=build-serial
WINE_TIMEOUT=${PM_WINE_TIMEOUT:-300}
RECORDS=1000
VANISH_AFTER=20000
JOBS=${PM_JOBS:-$(nproc)}

fail() {
    echo "windows-serial-check: $*" >&2
    exit 1
}
step() { printf '\n---- windows-serial-check: %s ----\n' "$*"; }

for tool in x86_64-w64-mingw32-g++-posix wine wineserver wineboot cmake ninja timeout; do
    command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/install-deps.sh installs it)"
done
[ -f /usr/src/googletest/CMakeLists.txt ] ||
    fail "GoogleTest's sources are missing (Debian package googletest)"

step "cross build (mingw-w64, serial layer only)"
cmake -S . -B "$WIN_BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DPM_SERIAL_ONLY=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$WIN_BUILD" -j "$JOBS"

step "native build of the same tests (serial layer only)"
cmake -S . -B "$SERIAL_BUILD" -G Ninja -DPM_SERIAL_ONLY=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$SERIAL_BUILD" -j "$JOBS"

step "the meter simulator (native)"
if [ ! -f "$NATIVE_BUILD/CMakeCache.txt" ]; then
    cmake --preset default >/dev/null
    NATIVE_BUILD=build
fi
cmake --build "$NATIVE_BUILD" -j "$JOBS" --target pm3200-meter-sim
SIM=$NATIVE_BUILD/bin/pm3200-meter-sim
[ -x "$SIM" ] || fail "the simulator was not built at $SIM"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/pm3200-wine.XXXXXX")
export WINEPREFIX=$WORK/prefix
export WINEARCH=win64
export WINEDEBUG=-all
# What Wine and its server say goes here (shown when a step fails), not into the test output.
WINE_LOG=$WORK/wine.log
# No Mono or Gecko installers (they would ask, and wait for ever); no display needed.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY
SIM_PIDS=()

cleanup() {
    for pid in "${SIM_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${SIM_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ -d "$WINEPREFIX" ]; then
        timeout 30 wineserver -k >/dev/null 2>&1 || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

# start_sim <link> <stdout file> <options...>: starts a simulator, waits for its device.
start_sim() {
    local link=$1 out=$2
    shift 2
    "$SIM" --link "$link" "$@" >"$out" 2>&1 &
    SIM_PIDS+=($!)
    for _ in $(seq 1 100); do
        [ -e "$link" ] && [ -s "$out" ] && return 0
        sleep 0.1
    done
    cat "$out" >&2
    fail "the simulator did not start ($link)"
}

wine_step() { # wine_step <what> <command...>
    local what=$1
    shift
    if ! timeout "$WINE_TIMEOUT" "$@"; then
        tail -n 20 "$WINE_LOG" >&2 || true
        fail "Wine step failed or took more than ${WINE_TIMEOUT}s: $what"
    fi
}

step "Wine prefix (first start)"
wine_step "wineboot -i" wineboot -i >/dev/null 2>>"$WINE_LOG"
wine_step "wineserver -w (first start finished)" wineserver -w >/dev/null 2>&1

step "simulators on pseudo-terminals, mapped as COM1 and COM2"
start_sim "$WORK/meter" "$WORK/meter.out" --records "$RECORDS" --byte-delay-us 0 \
    --history-out "$WORK/history.bin" --stamp-drained
wine_step "map COM1" wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$WORK/meter" /f \
    >/dev/null 2>>"$WINE_LOG"
wine_step "map COM2" wine reg add 'HKLM\Software\Wine\Ports' /v COM2 /d "$WORK/vanish" /f \
    >/dev/null 2>>"$WINE_LOG"
# The mapping takes effect when Wine starts again.
wine_step "wineserver -k" wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1 || true

run_tests() { # run_tests <label> <meter port> <vanish port> <missing port> <history> <command...>
    local label=$1 meter=$2 vanish=$3 missing=$4 history=$5
    shift 5
    # A fresh vanishing meter for each run: it is gone once it has vanished.
    rm -f "$WORK/vanish"
    start_sim "$WORK/vanish" "$WORK/vanish.out" --records "$RECORDS" --byte-delay-us 0 \
        --vanish-after "$VANISH_AFTER"
    step "tests: $label"
    if ! PM_TEST_METER_PORT=$meter PM_TEST_VANISH_PORT=$vanish PM_TEST_VANISH_AFTER=$VANISH_AFTER \
        PM_TEST_MISSING_PORT=$missing PM_TEST_HISTORY=$history \
        timeout "$WINE_TIMEOUT" "$@" 2>>"$WINE_LOG"; then
        tail -n 20 "$WINE_LOG" >&2 || true
        fail "the serial tests failed or took more than ${WINE_TIMEOUT}s: $label"
    fi
}

run_tests "termios port, natively" "$WORK/meter" "$WORK/vanish" "$WORK/missing" \
    "$WORK/history.bin" "$SERIAL_BUILD/bin/tests_serial_standalone"
run_tests "Win32 port under Wine" COM1 COM2 COM9 "Z:$WORK/history.bin" \
    wine "$WIN_BUILD/bin/tests_serial_standalone.exe"

if [ "$BENCH" = 1 ]; then
    step "benchmark: a ${RECORDS}-record download, both ports"
    PM_BENCH_WORK=$WORK PM_BENCH_SIM=$SIM PM_BENCH_RECORDS=$RECORDS \
        PM_BENCH_NATIVE=$SERIAL_BUILD/bin/port_download \
        PM_BENCH_WINE=$WIN_BUILD/bin/port_download.exe \
        bash bench/port/download-bench.sh
fi

step "passed"
