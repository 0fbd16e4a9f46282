#!/usr/bin/env bash
# tarvod's running costs in the lab, against two emulated routers, with every watch on (each
# every minute, the schedule armed for later): resident memory once it is ready, and its CPU while
# idle. Goals <= 15 MB and 0 % (the desktop program takes about 46 MB). Printed, never asserted.
#
#   bench/tarvo/tarvod_bench.sh [BUILD_DIR]     (IDLE_SECONDS=60 by default)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
export IDLE_SECONDS=${IDLE_SECONDS:-60}
exec "$root/tools/lab/lab.sh" run --config "$root/tools/tarvo/two_routers.ini" \
    --emulator "$build/bin/qs-router-emulator" -- \
    setpriv --bounding-set=-sys_time -- "$root/bench/tarvo/tarvod_measure.sh" "$build/bin/tarvod"
