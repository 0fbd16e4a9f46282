#!/usr/bin/env bash
# The newcomer's first command: installs what the demo needs, builds the programs it runs, and
# shows the system at work against emulated routers on the virtual LAN (network namespaces;
# nothing leaves this machine). The tests are the second command's job (tools/ci/test-all.sh):
# no test is built here.
#
#   tools/demo.sh               Tarvo on your display, or on Xvfb with screenshots when there is none
#   tools/demo.sh --cli         the command-line client's tour instead
#   tools/demo.sh --plan DIR    configures DIR as the demo does and prints the commands ninja
#                               would run to build the demo's targets there; installs nothing,
#                               builds nothing (tools/ci/demo-build-check.sh reads it)
#
# Environment: QS_DEMO_BUILD_DIR (default build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

mode=tarvo
case ${1:-} in
"") ;;
--cli) mode=cli ;;
--plan) mode=plan; plan_dir=${2:?usage: demo.sh --plan DIR} ;;
*) sed -n '7,9s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
esac
build=${QS_DEMO_BUILD_DIR:-$root/build}

# What the demo runs: the program with the library it loads and its manual, the emulator and its
# control client (the lab's routers), and the client for --cli.
targets=(Quaystone winmsg Tarvo tarvo_help qs-router-emulator qs-emulator-ctl)
[[ $mode == tarvo ]] || targets+=(quaystone-cli)

# A tree configured before (perhaps with its tests, by the test command) is kept as it is; a new
# one is configured without tests, so that neither GoogleTest nor Wine is needed, and compiled
# without optimisation or debug information (no build type): the quickest build to watch it run,
# about 40 % less compiling than RelWithDebInfo.
configure() {
    local dir=$1
    if [[ -f $dir/CMakeCache.txt ]]; then
        cmake -S "$root" -B "$dir" >"$dir/demo-configure.log" 2>&1
    else
        mkdir -p "$dir"
        cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE= \
            -DQS_BUILD_TESTS=OFF >"$dir/demo-configure.log" 2>&1
    fi || { cat "$dir/demo-configure.log" >&2; return 1; }
}

if [[ $mode == plan ]]; then
    configure "$plan_dir"
    ninja -C "$plan_dir" -t commands "${targets[@]}"
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "demo.sh: run as root (it installs packages and builds network namespaces)" >&2
    exit 1
fi

# Every step says what it does and, when done, how long it took; the start goes to the demo's
# driver, which tells how long it took to the first screenshot.
export QS_DEMO_START=${QS_DEMO_START:-$(date +%s)}
steps=4
n=0
step_start=0
step() {
    n=$((n + 1))
    step_start=$(date +%s)
    printf '\n==> [%d/%d] %s\n' "$n" "$steps" "$*"
}
done_step() {
    local now
    now=$(date +%s)
    printf '    done in %d s (%d s since the start)\n' $((now - step_start)) $((now - QS_DEMO_START))
}

step "packages: the demo's share of the tests' list (tools/demo-packages.txt)"
tools/ci/install-deps.sh tools/demo-packages.txt
done_step

step "configure: $build (log in $build/demo-configure.log)"
configure "$build"
done_step

jobs=$(nproc)
step "build: ${targets[*]} ($(ninja -C "$build" -t commands "${targets[@]}" | wc -l) steps at most, $jobs at a time)"
ninja -C "$build" -j "$jobs" "${targets[@]}"
done_step

if [[ $mode == cli ]]; then
    step "lab: two emulated routers on a virtual LAN, and quaystone-cli's tour on it"
    exec tools/lab/lab.sh run --config tools/lab/demo.ini --emulator "$build/bin/qs-router-emulator" \
        -- "$build/bin/quaystone-cli" demo
fi
step "lab: two emulated routers, the lab's FTP server, and Tarvo among them"
exec tools/tarvo/demo.sh "$build"
