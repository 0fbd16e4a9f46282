#!/usr/bin/env bash
# Installs the program component into a private prefix and rates the installed tarvod.service with
# systemd-analyze security, offline as no systemd runs here: the overall exposure must stay at 2.0
# or below, so that a setting taken out of the unit shows.
#
#   tarvod-unit-exposure.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?build dir}")
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze" >&2; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --component program >/dev/null
unit=$prefix/lib/systemd/system/tarvod.service
[[ -f $unit ]] || { echo "unit not installed" >&2; exit 1; }

report=$(cd "$(dirname "$unit")" && systemd-analyze security --offline=yes tarvod.service 2>&1) || true
figure=$(sed -n 's/.*Overall exposure level for tarvod.service: \([0-9.]*\).*/\1/p' <<<"$report")
[[ -n $figure ]] || { echo "$report" >&2; echo "no exposure figure" >&2; exit 1; }
echo "tarvod.service exposure: $figure"
if ! awk -v f="$figure" 'BEGIN { exit !(f <= 2.0) }'; then
    grep '✗' <<<"$report" >&2 || true
    echo "exposure $figure is above 2.0" >&2
    exit 1
fi
