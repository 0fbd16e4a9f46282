#!/usr/bin/env bash
# Installs the program component (Tarvo and tarvod) into a private prefix and has
# systemd-analyze verify both of tarvod's units from there, as systemd would read them: the
# syntax, every setting known, the program at ExecStart present and executable, the units they
# refer to there.
#
#   verify-tarvod-units.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?build dir}")
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze" >&2; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --component program >/dev/null
system=$prefix/lib/systemd/system/tarvod.service
user=$prefix/lib/systemd/user/tarvod.service
[[ -f $system && -f $user ]] || { echo "units not installed" >&2; exit 1; }
[[ -x $prefix/lib/tarvo/tarvod ]] || { echo "tarvod not installed" >&2; exit 1; }
grep -q "^ExecStart=$prefix/lib/tarvo/tarvod --config /var/lib/tarvo/InitData.ini\$" "$system" ||
    { echo "system unit: wrong ExecStart" >&2; exit 1; }
grep -q "^ExecStart=$prefix/lib/tarvo/tarvod\$" "$user" ||
    { echo "user unit: wrong ExecStart" >&2; exit 1; }

# verify prints what it finds wrong; a misspelt setting is only warned about, so anything it
# prints fails the test. --man=no: tarvod has no manual page. The user manager's lookup wants a
# runtime folder of the user's.
mkdir -m 700 "$work/runtime"
out=$(systemd-analyze verify --man=no "$system" 2>&1) || { echo "$out" >&2; exit 1; }
out+=$(XDG_RUNTIME_DIR=$work/runtime systemd-analyze --user verify --man=no "$user" 2>&1) ||
    { echo "$out" >&2; exit 1; }
if [[ -n $out ]]; then
    echo "$out" >&2
    exit 1
fi
echo "both units verified from $prefix"
