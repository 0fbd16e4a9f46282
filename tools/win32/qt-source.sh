#!/bin/bash
# Fetches Debian's own qt6-base source, of the version of the installed native Qt (whose moc, rcc
# and uic the Windows Qt is built with), for tools/win32/build-tarvo.sh to build Qt for mingw
# from. apt-get source needs a deb-src entry, which a stock Debian lacks: where none gives
# qt6-base, one is added, in a file of its own beside the machine's sources (only the archive
# the installed qt6-base-dev came from, with the same key), and apt's lists are brought up to
# date for it alone. Nothing else in apt's configuration changes.
#
#   qt-source.sh DIR            downloads the source package into DIR (made if missing)
#   qt-source.sh --print-uris   says what it would download, downloads nothing
set -euo pipefail

readonly entry_name=tarvo-qt6-base-source.sources
die() { echo "qt-source.sh: $*" >&2; exit 1; }

[[ $# -eq 1 ]] || die "usage: qt-source.sh DIR | --print-uris"
version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) ||
    die "qt6-base-dev is not installed; its version chooses the source"

has_source() { apt-get source --print-uris "qt6-base=$version" >/dev/null 2>&1; }

# The Signed-By of the machine's entry for URI: a key file named in a deb822 stanza or in a
# one-line entry's [signed-by=...]. Empty when it has none (apt's trusted keys then apply).
signed_by() {
    local uri=$1 parts=$2 list=$3 f
    for f in "$parts"/*.sources; do
        [[ -f $f ]] || continue
        awk -v uri="$uri" '
            /^[ \t]*$/ { if (match_uri && key != "") { print key; exit } match_uri = 0; key = ""; next }
            tolower($1) == "uris:" { for (i = 2; i <= NF; i++) if ($i == uri || $i == uri "/") match_uri = 1 }
            tolower($1) == "signed-by:" && $2 ~ /^\// { key = $2 }
            END { if (match_uri && key != "") print key }' "$f"
    done
    for f in "$list" "$parts"/*.list; do
        [[ -f $f ]] || continue
        sed -n "s|^deb[ \t]*\[[^]]*signed-by=\([^] \t]*\)[^]]*\][ \t]*${uri}/\{0,1\}[ \t].*|\1|p" "$f"
    done
}

add_entry() {
    [[ $(id -u) -eq 0 ]] || die "no deb-src entry gives qt6-base, and adding one needs root"
    local parts list uri dist suite component key file
    eval "$(apt-config shell parts Dir::Etc::sourceparts/d list Dir::Etc::sourcelist/f)"
    # The archive the installed version came from: "qt6-base-dev | VERSION | URI SUITE/COMP ...".
    read -r uri dist < <(apt-cache madison qt6-base-dev |
        awk -F'[|]' -v v="$version" '{ gsub(/^ +| +$/, "", $2); gsub(/^ +/, "", $3) } $2 == v && $3 ~ /Packages$/ { split($3, f, " "); print f[1], f[2]; exit }') ||
        die "no archive of this machine offers qt6-base-dev $version"
    suite=${dist%/*} component=${dist##*/}
    key=$(signed_by "$uri" "$parts" "$list" | head -n1)
    file=${parts%/}/$entry_name
    echo "qt-source.sh: adding $file: deb-src $uri $suite $component${key:+ (key $key)}" >&2
    {
        echo "# Added by Tarvo's tools/win32/qt-source.sh: the source of Debian's Qt, from which"
        echo "# the Windows program's Qt is built once. Removing this file undoes it."
        echo "Types: deb-src"
        echo "URIs: $uri"
        echo "Suites: $suite"
        echo "Components: $component"
        [[ -z $key ]] || echo "Signed-By: $key"
    } >"$file"
    # The new entry's index only: the machine's other lists stay as they are.
    apt-get update -q -o Dir::Etc::sourcelist="$file" -o Dir::Etc::sourceparts=/nonexistent \
        -o APT::Get::List-Cleanup=0 >&2
}

has_source || add_entry
has_source || die "apt-get source still finds no qt6-base $version"
if [[ $1 == --print-uris ]]; then
    apt-get source --print-uris "qt6-base=$version"
else
    mkdir -p "$1"
    (cd "$1" && apt-get source --download-only "qt6-base=$version")
fi
