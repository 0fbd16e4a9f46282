#!/usr/bin/env bash
# The window's thread while the traffic monitor polls a router that answers 400 ms late and one
# that is silent (goal: stalls <= 20 ms), and the scheduled dial's delay from the start of its
# minute to the router with the monitor shown (goal <= 1.5 s). Prints figures only.
#
#   bench/tarvo/line_bench.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
exec env -u DISPLAY "$root/tools/lab/lab.sh" run --config "$root/tools/tarvo/two_routers.ini" \
    --emulator "$build/bin/qs-router-emulator" -- \
    setpriv --bounding-set=-sys_time -- \
    "$root/tools/tarvo/lab-display.sh" env DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/tarvo-bench \
    "$build/bin/tarvo_line_bench"
