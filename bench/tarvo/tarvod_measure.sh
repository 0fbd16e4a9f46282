#!/usr/bin/env bash
# Inside the lab: starts tarvod with every watch on, waits for its READY=1 and prints its
# resident memory and its idle CPU over IDLE_SECONDS.
set -euo pipefail
tarvod=${1:?tarvod}
work=$(mktemp -d "${QS_LAB_DIR:-/tmp}/tarvod-bench.XXXXXX")
pid=""
cleanup() {
    [[ -n $pid ]] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
start=$(date -d '+3 hours' +%H%M)
end=$(date -d '+4 hours' +%H%M)
printf '[Standard]\r\nIP=10.77.1.2\r\nAutoStart=1\r\nStartTime=%s\r\nEndTime=%s\r\n[Watch]\r\nWatch=1\r\nWatchTime=1\r\nWatch2=1\r\nWatchTime2=1\r\nCorvastineWatch=1\r\nCorvastineWatchTime=1\r\n[Other]\r\nLOG=1\r\n' \
    "$start" "$end" >"$work/InitData.ini"
# systemd's notification socket, played by a reader that only records.
/usr/bin/python3 - "$work/notify" "$work/notified" <<'PY' &
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
with open(sys.argv[2], "ab", buffering=0) as out:
    while True:
        out.write(s.recv(4096) + b"\n")
PY
reader=$!
for _ in $(seq 50); do [[ -S $work/notify ]] && break; sleep 0.1; done
started_ns=$(date +%s%N)
NOTIFY_SOCKET=$work/notify DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus" \
    "$tarvod" --config "$work/InitData.ini" 2>"$work/tarvod.err" &
pid=$!
for _ in $(seq 300); do grep -qx 'READY=1' "$work/notified" 2>/dev/null && break; sleep 0.05; done
ready_ns=$(date +%s%N)
grep -qx 'READY=1' "$work/notified" || { echo "tarvod sent no READY=1" >&2; kill "$reader"; exit 1; }
sleep 1
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
rss_mb=$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
# Most of that is the shared libraries' code (Qt, libcrypto, ICU), shared with every other
# process that maps them; what the service adds on its own is its private memory. Read before the
# window, whose neighbours (the benchmark script runs others beside it) map the same libraries.
own_memory=$(awk '/^Pss:/ {pss = $2} /^Private_(Clean|Dirty):/ {private += $2}
     END {printf "tarvod proportional set size: %.1f MB, private memory: %.1f MB\n", pss / 1024, private / 1024}' \
    "/proc/$pid/smaps_rollup")
before=$(cpu_ticks)
# The benchmark script starts its shorter measurements once this window is under way.
[[ -z ${QS_BENCH_WINDOW_MARK:-} ]] || : >"$QS_BENCH_WINDOW_MARK"
sleep "$IDLE_SECONDS"
after=$(cpu_ticks)
rss_after_mb=$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
kill "$reader" 2>/dev/null || true
printf 'tarvod start-up to READY=1 (discovery included): %d ms\n' $(((ready_ns - started_ns) / 1000000))
printf 'tarvod resident memory when ready: %s MB (goal <= 15)\n' "$rss_mb"
printf '%s\n' "$own_memory"
printf 'tarvod resident memory after %d s idle with every watch on: %s MB\n' "$IDLE_SECONDS" \
    "$rss_after_mb"
awk -v d=$((after - before)) -v t="$ticks" -v s="$IDLE_SECONDS" \
    'BEGIN {printf "tarvod CPU idle over %d s with every watch on: %.3f %% of a core (goal 0)\n", s, 100 * d / t / s}'
