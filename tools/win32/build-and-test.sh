#!/bin/bash
# Builds Quaystone.dll and its Windows test programs with mingw-w64 (into build-win32/), then the
# Windows program Tarvo.exe and its folder (tools/win32/build-tarvo.sh, into build-win32-gui/,
# with the DLL built first). Then tests: the DLL file natively (exports, imports, machine, calling
# convention: these need no Wine), and under Wine the library's unit tests, the ABI test, the lab
# test, the Windows ports' unit tests and Tarvo.exe in the lab.
#
#   tools/win32/build-and-test.sh [ctest arguments...]
#
# Environment: QS_WIN32_PHASES (see below),
# QS_WIN32_BUILD_DIR (default build-win32), QS_NATIVE_BUILD_DIR (default build: the configured
# native tree whose router emulator the lab test uses; its emulator is brought up to date here),
# QS_WIN32_GUI_BUILD_DIR (default build-win32-gui) and the others of build-tarvo.sh.
# Packages: g++-mingw-w64-i686, googletest, wine, wine32 (i386), and for the program those of
# build-tarvo.sh. Missing ones fail.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${QS_WIN32_BUILD_DIR:-$root/build-win32}
native=${QS_NATIVE_BUILD_DIR:-$root/build}

if [[ ! -f $native/CMakeCache.txt ]]; then
    echo "build-and-test.sh: no native build in $native; the lab test needs its router emulator." >&2
    echo "  Configure it first: cmake -S . -B build -G Ninja -DQS_BUILD_APP=OFF" >&2
    exit 1
fi

# The phases (QS_WIN32_PHASES, default "build files wine"): the builds; the DLL file's checks,
# which run in the native tree; the tests under Wine. The test command runs the builds and the
# Wine tests in the background of the native tests, and the file checks after them, so that two
# ctest runs never share the native tree.
gui_build=${QS_WIN32_GUI_BUILD_DIR:-$root/build-win32-gui}
phases=${QS_WIN32_PHASES:-build files wine}

build_phase() {
    cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DQS_WERROR=ON -DQS_REQUIRE_WINE=ON -DQS_NATIVE_BUILD_DIR="$native"
    cmake --build "$build"
    cmake --build "$native" --target qs-router-emulator qs-emulator-ctl dll_file_tests
    # The program: its folder and ZIP. A folder left from an earlier build must not be tested in
    # place of this one. The DLL is the one built above, not compiled a second time.
    rm -rf "$gui_build/Tarvo"
    QS_WIN32_GUI_BUILD_DIR=$gui_build QS_NATIVE_BUILD_DIR=$native QS_WIN32_DLL="$build/bin/Quaystone.dll" \
        QS_WIN32_GUI_TARGETS="Tarvo Quaystone tarvo_help win32_ports_tests tarvo_lab_driver" \
        "$root/tools/win32/build-tarvo.sh"
}

# Read, not run: these hold even where the kernel cannot execute Wine's 32-bit loader.
files_phase() {
    QS_WIN32_DLL="$build/bin/Quaystone.dll" \
        ctest --test-dir "$native" -R '^dll_file\.' --no-tests=error --output-on-failure
}

wine_phase() {
    local status=0
    ctest --test-dir "$build" --output-on-failure -j 2 "$@" || status=$?
    # The tests of the program's Windows ports and of Tarvo.exe, side by side: the lab test spends
    # most of its time waiting for the scheduled minutes.
    if [[ -f $gui_build/Tarvo/Tarvo.exe ]]; then
        ctest --test-dir "$gui_build" --output-on-failure -j 2 "$@" || status=$?
        WINEPREFIX="$gui_build/wine/prefix" wineserver -w 2>/dev/null || true
    else
        echo "build-and-test.sh: no $gui_build/Tarvo/Tarvo.exe to test" >&2
        status=1
    fi
    # Wine's server lingers a few seconds after its last program; leave nothing running.
    WINEPREFIX="$build/wine/prefix" wineserver -w 2>/dev/null || true
    return "$status"
}

status=0
for phase in $phases; do
    case $phase in
    build) build_phase || status=$? ;;
    files) files_phase || status=$? ;;
    wine) wine_phase "$@" || status=$? ;;
    *) echo "build-and-test.sh: unknown phase $phase" >&2; exit 2 ;;
    esac
done
exit "$status"
