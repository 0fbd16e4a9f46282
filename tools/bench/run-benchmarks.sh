#!/usr/bin/env bash
# Prints the benchmarks' figures: the library's against 64 emulated routers on the virtual LAN, the
# registered programs' launch, the IP page upload against the lab's FTP server, the line shared by
# the monitor and the schedule, the traffic monitor, and tarvod.
#
# Two of them sit out a minute each, counting their own process's CPU time and memory: the monitor
# shown in Tarvo, and tarvod idle with every watch on. Another process's work does not change what
# they count, so they run side by side, and the shorter measurements run while they wait. tarvod's
# start-up time is taken before anything else starts; the monitor's tick is timed before the others
# start. Each minute's figures print once it ends, after the others'.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Waits until FILE exists (a minute's window has begun), at most SECONDS.
wait_mark() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        [[ -e $1 ]] && return 0
        sleep 0.1
    done
    echo "run-benchmarks: no sign of $(basename "$1") after $2 s; going on" >&2
}

if [[ -x $build/bin/tarvod ]]; then
    QS_BENCH_WINDOW_MARK=$work/tarvod-window "$root/bench/tarvo/tarvod_bench.sh" "$build" \
        >"$work/tarvod.out" 2>&1 || echo "tarvod bench did not complete" >>"$work/tarvod.out" &
    pids+=($!)
    wait_mark "$work/tarvod-window" 30
fi
if [[ -x $build/bin/monitor_tick_bench && -x $build/bin/tarvo_monitor_driver ]]; then
    QS_BENCH_WINDOW_MARK=$work/monitor-window "$root/bench/tarvo/monitor_bench.sh" "$build" \
        >"$work/monitor.out" 2>&1 || echo "monitor bench did not complete" >>"$work/monitor.out" &
    pids+=($!)
    wait_mark "$work/monitor-window" 60
fi

config=$work/routers.ini
{
    printf '[lab]\npc_address = 10.77.0.2/16\n'
    for i in $(seq 1 64); do
        printf '[router r%d]\naddress = 10.77.2.%d\nmodel = 0x23090\nkey_id = 1\nport0.state = 3\n' "$i" "$i"
    done
} >"$config"
"$root/tools/lab/lab.sh" run --config "$config" --emulator "$build/bin/qs-router-emulator" \
    -- "$build/bin/quaystone_bench" 3
# The program's user-interface thread while registered programs start and close (no network).
if [ -x "$build/bin/tarvo_launch_stall_bench" ]; then
    "$build/bin/tarvo_launch_stall_bench" "$build/bin/tarvo_program_probe" 20
fi
# The IP page upload against the lab's FTP server.
if [[ -x $build/bin/ftp_upload_bench ]]; then
    "$root/bench/tarvo/ftp_bench.sh" "$build" || echo "ftp upload bench did not complete"
fi
# The line shared by the monitor and the schedule: the window's thread on a slow and a silent
# router, and the scheduled dial's delay with the monitor shown.
if [[ -x $build/bin/tarvo_line_bench ]]; then
    "$root/bench/tarvo/line_bench.sh" "$build" || echo "line bench did not complete"
fi

for pid in "${pids[@]}"; do wait "$pid" || true; done
pids=()
[[ ! -f $work/monitor.out ]] || cat "$work/monitor.out"
[[ ! -f $work/tarvod.out ]] || cat "$work/tarvod.out"
