#!/bin/bash
# Builds the 32-bit Windows program Tarvo.exe with mingw-w64 and Qt 6.4.2 for mingw, and lays out
# a folder that runs as it is on a Windows PC (or under Wine): Tarvo.exe, Quaystone.dll, the Qt
# DLLs and plugins, the mingw runtime DLLs and the HTML manual; then a ZIP of that folder.
#
#   tools/win32/build-tarvo.sh [DIR]        # DIR defaults to build-win32-gui/Tarvo
#
# Qt comes from ../shared/toolchains/qt6.4.2-mingw-i686.tar.xz beside the checkout (or
# $QS_TOOLCHAINS_DIR), unpacked once into the cache folder. Without the tarball, Qt is built once
# from Debian's own qt6-base source into the cache folder (about 25 minutes on two cores; the
# source comes through tools/win32/qt-source.sh, which adds the deb-src entry it needs).
#
# Environment: QS_WIN32_GUI_BUILD_DIR (default build-win32-gui), QS_WIN32_CACHE (default
# ~/.cache/tarvo-win32), QS_TOOLCHAINS_DIR, QS_WIN32_GUI_TARGETS (default: the program and the
# library; build-and-test.sh adds the tests), QS_WIN32_DLL (a Quaystone.dll built by the DLL's
# own tree, copied instead of compiling the library again; build-and-test.sh gives its own).
# Packages: g++-mingw-w64-i686, qt6-base-dev, qt6-base-dev-tools, libqt6svg6, qcoro-qt6-dev (its
# Task headers only), zip.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${QS_WIN32_GUI_BUILD_DIR:-$root/build-win32-gui}
out=${1:-$build/Tarvo}
cache=${QS_WIN32_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvo-win32}
toolchains=${QS_TOOLCHAINS_DIR:-$root/../shared/toolchains}
qt_version=6.4.2
qt_tarball=$toolchains/qt$qt_version-mingw-i686.tar.xz
qt=$cache/qt$qt_version/qt6-mingw-i686
mingw_toolchain=$root/cmake/toolchain-mingw-i686.cmake
[[ -f $toolchains/mingw-i686-posix.cmake ]] && mingw_toolchain=$toolchains/mingw-i686-posix.cmake

mkdir -p "$cache"

# Qt: once per tarball (its checksum marks the unpacked copy), or once built from source.
unpack_qt() {
    local sum
    sum=$(sha256sum "$qt_tarball" | cut -d' ' -f1)
    if [[ -f $cache/qt$qt_version/.unpacked && $(cat "$cache/qt$qt_version/.unpacked") == "$sum" ]]
    then
        return
    fi
    rm -rf "$cache/qt$qt_version"
    mkdir -p "$cache/qt$qt_version"
    tar -C "$cache/qt$qt_version" -xJf "$qt_tarball"
    echo "$sum" >"$cache/qt$qt_version/.unpacked"
}

build_qt() {
    # A Qt already in the cache, built here or unpacked from a tarball, serves as it is: the
    # cache may be shared with other checkouts that have the tarball.
    [[ -f $cache/qt$qt_version/.built || -f $cache/qt$qt_version/.unpacked ]] && return
    echo "build-tarvo.sh: no Qt tarball in $toolchains; building Qt $qt_version for mingw from" \
         "Debian's qt6-base source (about 25 minutes on two cores)" >&2
    local src=$cache/qt-source
    rm -rf "$src" "$cache/qt$qt_version"
    mkdir -p "$src"
    # Debian's source of the native Qt's version; qt-source.sh adds the deb-src entry it needs.
    "$root/tools/win32/qt-source.sh" "$src"
    local orig
    orig=$(find "$src" -maxdepth 1 -name 'qt6-base_*.orig.tar.xz' | head -n1)
    [[ -n $orig ]] || { echo "build-tarvo.sh: no qt6-base source in $src" >&2; exit 1; }
    tar -C "$src" -xf "$orig"
    [[ -d $src/qtbase-everywhere-src-$qt_version ]] ||
        { echo "build-tarvo.sh: Debian's qt6-base is not Qt $qt_version" >&2; exit 1; }
    cmake -S "$src/qtbase-everywhere-src-$qt_version" -B "$src/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$mingw_toolchain" \
        -DQT_HOST_PATH=/usr -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo \
        -DCMAKE_INSTALL_PREFIX="$qt" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF \
        -DINPUT_opengl=no -DFEATURE_openssl=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_concurrent=ON -DFEATURE_tabletevent=OFF -DFEATURE_icu=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_doubleconversion=OFF
    ninja -C "$src/build"
    cmake --install "$src/build"
    rm -rf "$src"
    touch "$cache/qt$qt_version/.built"
}

if [[ -f $qt_tarball ]]; then unpack_qt; else build_qt; fi

# The tray pictures are SVG; this Qt cannot read SVG, so they are rendered natively to PNG.
pictures=$build/tray-pictures
renderer=$build/render_tray_pictures
mkdir -p "$build"
if [[ ! -x $renderer || $root/tools/win32/render_tray_pictures.cpp -nt $renderer ]]; then
    # shellcheck disable=SC2046
    g++ -std=c++20 -O1 -fPIC $(pkg-config --cflags Qt6Gui) \
        "$root/tools/win32/render_tray_pictures.cpp" -o "$renderer" $(pkg-config --libs Qt6Gui)
fi
"$renderer" "$root/app/resources/tray" "$pictures" 16 32 48 2>/dev/null

# QCoro: the core uses only its Task, which is header-only. Those headers come from the installed
# qcoro-qt6-dev, copied with what they include into a folder of their own with a minimal CMake
# package, so that no native include folder (with the native Qt's headers) reaches this build.
qcoro_system=/usr/include/qcoro6
qcoro=$build/qcoro6
if [[ ! -f $qcoro_system/QCoro/QCoroTask ]]; then
    echo "build-tarvo.sh: no $qcoro_system/QCoro/QCoroTask; install qcoro-qt6-dev" >&2
    exit 1
fi
copy_qcoro_header() { # relative path under qcoro6; follows its "quoted" includes
    local rel=$1 inc dir candidate
    [[ -f $qcoro/include/qcoro6/$rel ]] && cmp -s "$qcoro_system/$rel" "$qcoro/include/qcoro6/$rel" \
        && return
    mkdir -p "$(dirname "$qcoro/include/qcoro6/$rel")"
    cp -p "$qcoro_system/$rel" "$qcoro/include/qcoro6/$rel"
    dir=$(dirname "$rel")
    while read -r inc || [[ -n $inc ]]; do
        for candidate in "$dir/$inc" "qcoro/$inc" "QCoro/$inc" "$inc"; do
            candidate=$(realpath -m --relative-to="$qcoro_system" "$qcoro_system/$candidate")
            if [[ -f $qcoro_system/$candidate ]]; then
                copy_qcoro_header "$candidate"
                break
            fi
        done
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' \
        "$qcoro_system/$rel")
}
copy_qcoro_header QCoro/QCoroTask
mkdir -p "$qcoro/lib/cmake/QCoro6"
cat >"$qcoro/QCoro6Config.cmake.new" <<'EOF'
# QCoro for the mingw build: only QCoro6::Coro, the header-only Task, from the copied headers.
# The component Core stands for that part alone; QCoro's compiled library is not here.
foreach(component ${QCoro6_FIND_COMPONENTS})
  if(component STREQUAL "Core" OR component STREQUAL "Coro")
    set(QCoro6_${component}_FOUND TRUE)
  else()
    set(QCoro6_${component}_FOUND FALSE)
    if(QCoro6_FIND_REQUIRED_${component})
      set(QCoro6_FOUND FALSE)
      set(QCoro6_NOT_FOUND_MESSAGE "QCoro component ${component} is not provided for mingw")
    endif()
  endif()
endforeach()
get_filename_component(_qcoro_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET QCoro6::Coro)
  add_library(QCoro6::Coro INTERFACE IMPORTED)
  set_target_properties(QCoro6::Coro PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
    "${_qcoro_prefix}/include/qcoro6;${_qcoro_prefix}/include/qcoro6/qcoro;${_qcoro_prefix}/include/qcoro6/QCoro")
endif()
unset(_qcoro_prefix)
EOF
cmp -s "$qcoro/QCoro6Config.cmake.new" "$qcoro/lib/cmake/QCoro6/QCoro6Config.cmake" \
    || cp "$qcoro/QCoro6Config.cmake.new" "$qcoro/lib/cmake/QCoro6/QCoro6Config.cmake"
rm -f "$qcoro/QCoro6Config.cmake.new"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQCoro6_DIR="$qcoro/lib/cmake/QCoro6" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$mingw_toolchain" -DQT_HOST_PATH=/usr \
    -DCMAKE_BUILD_TYPE=Release -DQS_WERROR=ON -DQS_BUILD_WIN32_APP=ON \
    -DQS_TRAY_PICTURES_DIR="$pictures" \
    -DQS_NATIVE_BUILD_DIR="${QS_NATIVE_BUILD_DIR:-$root/build}" \
    -DQS_WIN32_DLL="${QS_WIN32_DLL:-}" \
    ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} \
    ${CMAKE_C_COMPILER_LAUNCHER:+-DCMAKE_C_COMPILER_LAUNCHER=$CMAKE_C_COMPILER_LAUNCHER}
# shellcheck disable=SC2086
cmake --build "$build" --target ${QS_WIN32_GUI_TARGETS:-Tarvo Quaystone tarvo_help}

# The folder: everything the program loads, nothing it does not.
rm -rf "$out"
mkdir -p "$out/platforms" "$out/styles"
cp "$build/bin/Tarvo.exe" "$build/bin/Quaystone.dll" "$out/"
for module in Core Gui Widgets Network; do cp "$qt/bin/Qt6$module.dll" "$out/"; done
cp "$qt/plugins/platforms/qwindows.dll" "$out/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$out/styles/"
gcc_runtime=$(dirname "$(i686-w64-mingw32-g++-posix -print-libgcc-file-name)")
cp "$gcc_runtime/libgcc_s_dw2-1.dll" "$gcc_runtime/libstdc++-6.dll" \
   /usr/i686-w64-mingw32/lib/libwinpthread-1.dll "$out/"
cp -r "$root/app/help" "$out/help"
# Debug information is of no use on the user's PC and triples the folder's size.
find "$out" \( -name '*.exe' -o -name '*.dll' \) -exec i686-w64-mingw32-strip --strip-unneeded {} +

# Tarvo.exe must load the library by name at run time, never import it.
if i686-w64-mingw32-objdump -p "$out/Tarvo.exe" | grep -qi 'DLL Name: Quaystone.dll'; then
    echo "build-tarvo.sh: Tarvo.exe imports Quaystone.dll; it must load it by name" >&2
    exit 1
fi

zip_file=$(dirname "$out")/Tarvo-win32.zip
rm -f "$zip_file"
(cd "$(dirname "$out")" && zip -qr "$zip_file" "$(basename "$out")")
echo "build-tarvo.sh: $out and $zip_file"
