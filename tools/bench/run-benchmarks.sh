#!/usr/bin/env bash
# Prints the library's figures against 64 emulated routers on the virtual LAN, then the IP page
# upload's against the lab's FTP server.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
config=$(mktemp --suffix=.ini)
trap 'rm -f "$config"' EXIT
{
    printf '[lab]\npc_address = 10.77.0.2/16\n'
    for i in $(seq 1 64); do
        printf '[router r%d]\naddress = 10.77.2.%d\nmodel = 0x23090\nkey_id = 1\nport0.state = 3\n' "$i" "$i"
    done
} > "$config"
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

# The traffic monitor (one tick, and the program's CPU and memory with it shown) and tarvod (memory
# and idle CPU with every watch on). Each sits out a minute measuring its own process's CPU time,
# which the other's idling does not change: the two minutes run side by side, tarvod first so that
# its start-up time is taken before the monitor's program starts. Their figures print in order.
monitor_out=$(mktemp) tarvod_out=$(mktemp)
trap 'rm -f "$config" "$monitor_out" "$tarvod_out"' EXIT
tarvod_pid=""
if [[ -x $build/bin/tarvod ]]; then
    { "$root/bench/tarvo/tarvod_bench.sh" "$build" || echo "tarvod bench did not complete"; } \
        >"$tarvod_out" 2>&1 &
    tarvod_pid=$!
    sleep 5
fi
if [[ -x $build/bin/monitor_tick_bench && -x $build/bin/tarvo_monitor_driver ]]; then
    "$root/bench/tarvo/monitor_bench.sh" "$build" >"$monitor_out" 2>&1 ||
        echo "monitor bench did not complete" >>"$monitor_out"
fi
[[ -z $tarvod_pid ]] || wait "$tarvod_pid"
cat "$monitor_out" "$tarvod_out"
