#!/usr/bin/env bash
# Prints what an install of the default components holds, relative to the prefix, one path a
# line, sorted; links as "PATH -> TARGET". With PACKAGE names, only what those Debian packages
# hold. The CMake package's per-configuration file is named QuaystoneTargets-CONFIG.cmake here.
#
#   expected-files.sh LIBDIR VERSION [PACKAGE...]
set -euo pipefail
libdir=${1:?} version=${2:?}
shift 2
major=${version%%.*}
library=libquaystone$major
packages=("$@")
[[ ${#packages[@]} -gt 0 ]] || packages=("$library" libquaystone-dev quaystone-cli tarvo)
rel_to_libdir=$(realpath -m --relative-to="/p/lib/tarvo" "/p/$libdir")

docs() {
    echo "share/doc/$1/changelog.gz"
    echo "share/doc/$1/copyright"
}

for package in "${packages[@]}"; do
    case $package in
    "$library")
        cat <<LIST
$libdir/libQuaystone.so.$major -> libQuaystone.so.$version
$libdir/libQuaystone.so.$version
$libdir/libwinmsg.so.$major -> libwinmsg.so.$version
$libdir/libwinmsg.so.$version
share/lintian/overrides/$library
LIST
        ;;
    libquaystone-dev)
        cat <<LIST
include/quaystone/quaystone.h
include/quaystone/quaystone_ext.h
include/winmsg/winmsg.h
$libdir/libQuaystone.so -> libQuaystone.so.$major
$libdir/libwinmsg.so -> libwinmsg.so.$major
$libdir/pkgconfig/quaystone.pc
$libdir/cmake/Quaystone/QuaystoneConfig.cmake
$libdir/cmake/Quaystone/QuaystoneConfigVersion.cmake
$libdir/cmake/Quaystone/QuaystoneTargets.cmake
$libdir/cmake/Quaystone/QuaystoneTargets-CONFIG.cmake
LIST
        ;;
    quaystone-cli)
        cat <<LIST
bin/quaystone-cli
share/man/man1/quaystone-cli.1.gz
LIST
        ;;
    tarvo)
        cat <<LIST
bin/tarvo -> ../lib/tarvo/Tarvo
lib/tarvo/Tarvo
lib/tarvo/libQuaystone.so -> $rel_to_libdir/libQuaystone.so.$major
lib/tarvo/libwinmsg.so -> $rel_to_libdir/libwinmsg.so.$major
lib/tarvo/libwinmsg.so.$major -> $rel_to_libdir/libwinmsg.so.$major
lib/tarvo/help/features.html
lib/tarvo/help/index.html
lib/tarvo/help/settings.html
lib/tarvo/help/tarvo.css
lib/tarvo/installed-copy.txt
lib/tarvo/tarvod
lib/systemd/system/tarvod.service
lib/systemd/user/tarvod.service
lib/sysusers.d/tarvod.conf
share/applications/org.tarvo.Tarvo.desktop
share/icons/hicolor/scalable/apps/tarvo.svg
share/man/man1/tarvo.1.gz
share/man/man8/tarvod.8.gz
share/metainfo/org.tarvo.Tarvo.metainfo.xml
share/polkit-1/rules.d/50-tarvod.rules
LIST
        ;;
    *)
        echo "expected-files.sh: no package $package" >&2
        exit 1
        ;;
    esac
    docs "$package"
done | LC_ALL=C sort
