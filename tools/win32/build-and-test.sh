#!/bin/bash
# Builds Quaystone.dll and its Windows test programs with mingw-w64 (into build-win32/), checks the
# DLL file natively (exports, imports, machine, calling convention: these need no Wine), then runs
# the tests under Wine: the library's unit tests, the ABI test and the lab test. Then builds the
# Windows program Tarvo.exe and its folder (tools/win32/build-tarvo.sh, into build-win32-gui/) and
# runs its tests under Wine: the Windows ports' unit tests and Tarvo.exe in the lab.
#
#   tools/win32/build-and-test.sh [ctest arguments...]
#
# Environment: QS_WIN32_BUILD_DIR (default build-win32), QS_NATIVE_BUILD_DIR (default build: the
# configured native tree whose router emulator the lab test uses; its emulator is brought up to
# date here), QS_WIN32_GUI_BUILD_DIR (default build-win32-gui) and the others of build-tarvo.sh.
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

# Both Windows trees compile through ccache where it is installed: a second run, or CI with a
# kept cache, compiles only what changed.
if [[ -z ${CMAKE_CXX_COMPILER_LAUNCHER:-} ]] && command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQS_WERROR=ON -DQS_REQUIRE_WINE=ON -DQS_NATIVE_BUILD_DIR="$native"
cmake --build "$build"
cmake --build "$native" --target qs-router-emulator qs-emulator-ctl dll_file_tests

status=0
# Read, not run: these hold even where the kernel cannot execute Wine's 32-bit loader.
QS_WIN32_DLL="$build/bin/Quaystone.dll" \
    ctest --test-dir "$native" -R '^dll_file\.' --no-tests=error --output-on-failure || status=$?
ctest --test-dir "$build" --output-on-failure -j 2 "$@" || status=$?

# The program: its folder and ZIP, then the tests of its Windows ports and of Tarvo.exe.
gui_build=${QS_WIN32_GUI_BUILD_DIR:-$root/build-win32-gui}
# A folder left from an earlier build must not be tested in place of this one.
rm -rf "$gui_build/Tarvo"
# The DLL is the one built and tested above, not compiled a second time.
QS_WIN32_GUI_BUILD_DIR=$gui_build QS_NATIVE_BUILD_DIR=$native QS_WIN32_DLL="$build/bin/Quaystone.dll" \
    QS_WIN32_GUI_TARGETS="Tarvo Quaystone tarvo_help win32_ports_tests tarvo_lab_driver" \
    "$root/tools/win32/build-tarvo.sh" || status=$?
if [[ -f $gui_build/Tarvo/Tarvo.exe ]]; then
    ctest --test-dir "$gui_build" --output-on-failure "$@" || status=$?
    WINEPREFIX="$gui_build/wine/prefix" wineserver -w 2>/dev/null || true
fi

# Wine's server lingers a few seconds after its last program; leave nothing running.
WINEPREFIX="$build/wine/prefix" wineserver -w 2>/dev/null || true
exit "$status"
