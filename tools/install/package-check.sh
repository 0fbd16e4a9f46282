#!/usr/bin/env bash
# Builds the Debian packages from a configured and built tree and checks them:
#   - cpack -G DEB gives libquaystone1, libquaystone-dev, quaystone-cli and tarvo, each
#     <name>_<version>_amd64.deb;
#   - their control fields: maintainer, section, description, the dependencies among them and
#     from dpkg-shlibdeps, none of the client's on Qt Widgets or X11, the library's shlibs;
#   - the packaged library's dynamic symbols: exactly the intended interface;
#   - their contents: exactly the installed files of their component, all under /usr, the
#     libraries in the multiarch folder; the desktop entry and the metainfo as
#     desktop-file-validate and appstreamcli read them;
#   - lintian: no errors and no warnings but the overridden ones, each override with its reason;
#   - installed with dpkg into a scratch root, the client finds the lab's routers and Tarvo runs
#     in the lab as an ordinary user and keeps its files in ~/.config/Tarvo, where OK in its
#     options dialog saves its settings.
#
#   package-check.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?build dir}")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
fail() { echo "package-check: $*" >&2; exit 1; }

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || version=$(grep -o 'Tarvo VERSION [0-9.]*' "$root/CMakeLists.txt" | awk '{print $3}')
libdir=$(cache CMAKE_INSTALL_LIBDIR)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
[[ $libdir == "lib/$multiarch" ]] || fail "the libraries would go to $libdir, not lib/$multiarch"
library=libquaystone${version%%.*}
packages=("$library" libquaystone-dev quaystone-cli tarvo)

work=$(mktemp -d /tmp/tarvo-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
declare -A deb
for package in "${packages[@]}"; do
    deb[$package]=$work/out/${package}_${version}_amd64.deb
    [[ -f ${deb[$package]} ]] || fail "no $(basename "${deb[$package]}"); cpack made: $(ls "$work/out")"
    echo "package-check: built $(basename "${deb[$package]}") ($(stat -c %s "${deb[$package]}") bytes)"
done
extra=$(ls "$work/out"/*.deb | grep -v -F -f <(printf '%s\n' "${deb[@]}") || true)
[[ -z $extra ]] || fail "packages nobody asked for: $extra"

field() { dpkg-deb -f "${deb[$1]}" "$2"; }
declare -A section=([$library]=libs [libquaystone-dev]=libdevel [quaystone-cli]=net [tarvo]=net)
for package in "${packages[@]}"; do
    [[ $(field "$package" Package) == "$package" && $(field "$package" Version) == "$version" &&
        $(field "$package" Architecture) == amd64 ]] || fail "$package: name, version or architecture wrong"
    [[ $(field "$package" Maintainer) == *@* ]] || fail "$package: no maintainer"
    [[ $(field "$package" Section) == "${section[$package]}" ]] ||
        fail "$package: section is '$(field "$package" Section)', not ${section[$package]}"
    [[ $(field "$package" Description) == *$'\n'* ]] || fail "$package: no long description"
    echo "package-check: $package Depends: $(field "$package" Depends)"
done
has() { [[ $(field "$1" Depends) == *"$2"* ]] || fail "$1: Depends lacks $2: $(field "$1" Depends)"; }
has "$library" libc6
has "$library" libssl3
has libquaystone-dev "$library (= $version)"
has quaystone-cli "$library"
has quaystone-cli libstdc++6
has tarvo "$library"
for lib in libqt6core6 libqt6widgets6 libqt6svg6; do has tarvo "$lib"; done
# The client belongs on a machine without a desktop.
! field quaystone-cli Depends | grep -E -i 'qt|libx11|libxcb|libgl' ||
    fail "quaystone-cli depends on desktop libraries"
dpkg-deb --ctrl-tarfile "${deb[$library]}" | tar -xO ./shlibs >"$work/shlibs" ||
    fail "$library has no shlibs file"
grep -qx "libQuaystone ${version%%.*} $library (>= $version)" "$work/shlibs" ||
    fail "$library's shlibs: $(cat "$work/shlibs")"
mkdir -p "$work/lib"
dpkg-deb -x "${deb[$library]}" "$work/lib"
"$here/check-exports.sh" "$work/lib/usr/$libdir/libQuaystone.so.$version" ||
    fail "$library: the library's exports"

for package in "${packages[@]}"; do
    dpkg-deb -c "${deb[$package]}" | awk '{print $6}' | grep -v '^\./$' | grep -v '^\./usr/' &&
        fail "$package: files outside /usr"
    mkdir -p "$work/x/$package"
    dpkg-deb -x "${deb[$package]}" "$work/x/$package"
    diff -u <("$here/expected-files.sh" "$libdir" "$version" "$package") \
        <("$here/list-files.sh" "$work/x/$package/usr") ||
        fail "$package: its files differ from the list (- expected, + packaged)"
done

x=$work/x/tarvo/usr/share
desktop-file-validate "$x/applications/org.tarvo.Tarvo.desktop" ||
    fail "desktop-file-validate refuses the desktop entry"
appstreamcli validate --no-net "$x/metainfo/org.tarvo.Tarvo.metainfo.xml" ||
    fail "appstreamcli refuses the metainfo"

command -v lintian >/dev/null || fail "lintian is not installed"
# Every override in the packages must say why.
for overrides in "$work"/x/*/usr/share/lintian/overrides/*; do
    [[ -e $overrides ]] || continue
    awk '/^#/ { explained = 1; next } /^[[:space:]]*$/ { explained = 0; next }
         !explained { bad = 1 } END { exit bad }' "$overrides" ||
        fail "an override without its reason in $overrides"
done
lintian --fail-on error,warning --tag-display-limit 0 "${deb[@]}" | tee "$work/lintian.txt" ||
    fail "lintian found errors or warnings"
echo "package-check: lintian: no errors, no warnings"

# dpkg into a scratch root of its own: its own database, no maintainer scripts run outside it.
scratch=$work/scratch
mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates" "$scratch/var/lib/dpkg/triggers"
touch "$scratch/var/lib/dpkg/status" "$scratch/var/lib/dpkg/available"
dpkg --root="$scratch" --force-depends --force-script-chrootless --force-not-root \
    --log=/dev/null -i "${deb[@]}" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
for package in "${packages[@]}"; do
    dpkg --root="$scratch" -s "$package" | grep '^Status: install ok installed' >/dev/null ||
        fail "$package not installed"
done
[[ -L $scratch/usr/bin/tarvo && -x $scratch/usr/lib/tarvo/Tarvo ]] || fail "launcher or program missing"
chmod -R go+rX "$scratch"
# The scratch root is no prefix the dynamic linker knows: the client finds its libraries itself.
env -u LD_LIBRARY_PATH "$scratch/usr/bin/quaystone-cli" --version | grep -x "quaystone-cli $version" >/dev/null ||
    fail "the installed quaystone-cli does not run"

"$root/tools/lab/lab.sh" run --config "$root/tools/tarvo/two_routers.ini" \
    --emulator "$build/bin/qs-router-emulator" -- \
    bash -c '"$1" find | grep "^10.77.1.1 " >/dev/null || { echo "package-check: the installed client finds no router" >&2; exit 1; }' \
    _ "$scratch/usr/bin/quaystone-cli"
"$root/tools/lab/lab.sh" run --config "$root/tools/tarvo/two_routers.ini" \
    --emulator "$build/bin/qs-router-emulator" -- \
    "$here/installed-tarvo-lab-check.sh" "$scratch/usr/lib/tarvo" "$build/bin/qs-emulator-ctl" \
    "$scratch/usr/bin/tarvo" "$version"
