#!/usr/bin/env bash
# Installs what the tests need, builds every configuration and runs every test:
#   the default build (all tests, the lab's integration tests included),
#   the library under AddressSanitizer + UndefinedBehaviorSanitizer,
#   the library's concurrency tests under ThreadSanitizer,
#   the Windows DLL and the Windows program Tarvo.exe, with their tests under Wine,
#   the Debian package (cpack), its contents, lintian and an install that runs in the lab,
# then prints the benchmarks' figures (never a pass/fail criterion).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
jobs=${QS_JOBS:-$(nproc)}
# A lab that cannot be built must fail the run, not skip its tests.
export QS_LAB_REQUIRE=1
# Every tree compiles through ccache (tools/ci/packages.txt installs it; CMakeLists.txt uses it
# where present). Paths relative to the checkout and no build folder in the hash let the trees and
# a CI cache of another checkout's path share their hits.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1

# Each step says how long it took, and the end lists them all: the log alone shows where the time
# goes.
started=$(date +%s)
step_name=""
step_started=$started
timings=()
end_step() {
    [[ -n $step_name ]] || return 0
    local took=$(($(date +%s) - step_started))
    timings+=("$(printf '%5d s  %s' "$took" "$step_name")")
    printf '==== %s: %d s ====\n' "$step_name" "$took"
}
step() {
    end_step
    step_name=$*
    step_started=$(date +%s)
    printf '\n==== %s ====\n' "$*"
}
summary() {
    end_step
    printf '\n==== time per step ====\n'
    printf '%s\n' "${timings[@]}"
    printf '%5d s  in all\n' $(($(date +%s) - started))
}
trap summary EXIT

step "packages"
tools/ci/install-deps.sh

step "default build"
# QS_BUILD_TESTS: a build/ that tools/demo.sh configured without its tests gets them back. Line
# tables are all the debug information a test run needs, for its backtraces; the full set cost
# about a tenth of the program's compile time. The packages built from this tree are stripped.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_WERROR=ON -DQS_REQUIRE_WINE=ON \
    -DQS_BUILD_TESTS=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
ninja -C build -j "$jobs"

# The other trees compile, and the Windows programs' tests run under Wine, while the default
# tree's tests run: those spend most of their time waiting for the lab's routers and the scheduled
# minutes, and the work beside them, at the lowest priority, takes only the time they leave. Its
# output goes to a log shown after the tests.
others_log=$root/build/other-trees.log
others_work() {
    set -e
    local began=$(date +%s)
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQS_WERROR=ON -DQS_BUILD_APP=OFF \
        -DQS_BUILD_BENCH=OFF -DQS_SANITIZE=address
    # What the labels below run, and no more: the folders of the library's, libwinmsg's and the
    # fuzz targets' tests (the rest of this tree is nowhere run under the sanitizers).
    ninja -C build-asan -j "$jobs" library/all tests/library/all tests/winmsg/all fuzz/all
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQS_WERROR=ON -DQS_BUILD_APP=OFF \
        -DQS_BUILD_BENCH=OFF -DQS_SANITIZE=thread
    ninja -C build-tsan -j "$jobs" quaystone_concurrency_tests winmsg_tests
    echo "other-trees: the sanitizer trees built at $(($(date +%s) - began)) s"
    if [ -x tools/win32/build-and-test.sh ]; then
        QS_WIN32_PHASES=build tools/win32/build-and-test.sh
        echo "other-trees: the Windows trees built at $(($(date +%s) - began)) s"
        QS_WIN32_PHASES=wine tools/win32/build-and-test.sh
        echo "other-trees: the Windows tests under Wine passed at $(($(date +%s) - began)) s"
    fi
}

step "default build: every test; beside them the other trees' builds and the Wine tests"
setsid nice -n 19 bash -c "$(declare -f others_work); jobs=$jobs; others_work" >"$others_log" 2>&1 &
others=$!
# Should the run end early, the work beside the tests must not outlive it: it is a process group
# of its own (setsid), ended as one.
trap 'kill -- -$others 2>/dev/null || kill $others 2>/dev/null; summary' EXIT
tests_status=0
(cd build && ctest --output-on-failure -j "$jobs") || tests_status=$?
echo "test-all.sh: the default tree's tests ended at $(($(date +%s) - step_started)) s"
others_status=0
wait "$others" || others_status=$?
trap summary EXIT
printf '\n==== %s ====\n' "beside the tests: the other trees' builds and the Wine tests"
cat "$others_log"
[[ $tests_status -eq 0 ]] || { echo "test-all.sh: the default tree's tests failed" >&2; exit "$tests_status"; }
[[ $others_status -eq 0 ]] || { echo "test-all.sh: the other trees' builds or Wine tests failed" >&2; exit "$others_status"; }

step "sanitizers: address + undefined"
(cd build-asan && ctest -L 'library|concurrency|fuzz' --output-on-failure -j "$jobs" --no-tests=error)

step "sanitizers: thread"
(cd build-tsan && ctest -L concurrency --output-on-failure --no-tests=error)

if [ -x tools/win32/build-and-test.sh ]; then
    step "Windows DLL file checks"
    QS_WIN32_PHASES=files tools/win32/build-and-test.sh
fi

if [ -x tools/bench/run-benchmarks.sh ]; then
    step "benchmarks (figures only)"
    timeout 600 tools/bench/run-benchmarks.sh || echo "benchmarks did not complete (not a test)"
fi

step "Debian package: build, contents, lintian, install and run in the lab"
tools/install/package-check.sh build
