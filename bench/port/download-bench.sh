#!/usr/bin/env bash
# A history download of PM_BENCH_RECORDS records through CComPort, the termios port natively and
# the Win32 port under Wine, on the same kind of pseudo-terminal from the project's meter
# simulator: unpaced and at 9600-baud pacing. Reported: the time from the simulator's last byte
# (its "drained" stamp) to that byte's delivery to the port's owner, and the whole download.
#
# Run by scripts/windows-serial-check.sh --bench, which builds the programs, prepares the Wine
# prefix and exports WINEPREFIX; it passes PM_BENCH_WORK (a scratch folder), PM_BENCH_SIM,
# PM_BENCH_NATIVE and PM_BENCH_WINE (the two port_download programs), PM_BENCH_RECORDS.
# PM_BENCH_RUNS (default 5) unpaced runs, PM_BENCH_PACED_RUNS (default 1) paced runs.
set -euo pipefail

WORK=${PM_BENCH_WORK:?} SIM=${PM_BENCH_SIM:?} NATIVE=${PM_BENCH_NATIVE:?} WINE_PROG=${PM_BENCH_WINE:?}
RECORDS=${PM_BENCH_RECORDS:-1000}
RUNS=${PM_BENCH_RUNS:-5}
PACED_RUNS=${PM_BENCH_PACED_RUNS:-1}
LINK=$WORK/bench
LOG=$WORK/bench-wine.log

timeout 60 wine reg add 'HKLM\Software\Wine\Ports' /v COM3 /d "$LINK" /f >/dev/null 2>>"$LOG"
timeout 60 wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true

for pace in 0 1042; do
    runs=$RUNS
    label="unpaced"
    if [ "$pace" != 0 ]; then
        runs=$PACED_RUNS
        label="9600-baud pacing (${pace} us per byte)"
    fi
    rm -f "$LINK"
    "$SIM" --link "$LINK" --records "$RECORDS" --byte-delay-us "$pace" --stamp-drained \
        --history-out "$WORK/bench-history.bin" >"$WORK/bench-sim.out" 2>&1 &
    sim=$!
    for _ in $(seq 1 100); do
        [ -e "$LINK" ] && [ -s "$WORK/bench-sim.out" ] && break
        sleep 0.1
    done
    expected=$(stat -c %s "$WORK/bench-history.bin")
    limit=$((60 + runs * (expected * pace / 1000000 + 30)))
    timeout "$limit" "$NATIVE" "$LINK" "$expected" "$runs" >"$WORK/bench-native.out"
    timeout "$limit" wine "$WINE_PROG" COM3 "$expected" "$runs" >"$WORK/bench-win32.out" 2>>"$LOG"
    sleep 0.2
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    python3 - "$label" "$expected" "$runs" "$WORK/bench-sim.out" "$WORK/bench-native.out" \
        "$WORK/bench-win32.out" <<'EOF'
import statistics, sys
label, expected, runs, sim, native, win32 = sys.argv[1:]
runs = int(runs)
drained = [int(l.split()[2]) for l in open(sim) if l.startswith("drained")]
def rows(path):
    return [dict(zip(l.split()[::2], map(int, l.split()[1::2]))) for l in open(path) if l.startswith("run")]
print(f"\n{label}: {expected} bytes, {runs} run(s) per port")
print(f"{'port':<18}{'after last byte (ms)':>24}{'whole download (ms)':>24}")
for name, path, offset in (("termios (native)", native, 0), ("Win32 (Wine)", win32, runs)):
    r = rows(path)
    after = [(x["last_us"] - drained[offset + i]) / 1000 for i, x in enumerate(r)]
    whole = [(x["last_us"] - x["write_us"]) / 1000 for x in r]
    ok = all(x["bytes"] == int(expected) for x in r)
    print(f"{name:<18}{statistics.median(after):>14.2f} ({min(after):.2f}..{max(after):.2f})"
          f"{statistics.median(whole):>14.1f} ({min(whole):.1f}..{max(whole):.1f})"
          + ("" if ok else "  BYTE COUNT DIFFERS"))
EOF
done
