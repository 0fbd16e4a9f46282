#!/usr/bin/env bash
# Installs the program and the service into a private root with the configured prefix and has
# systemd-analyze verify both of tarvod's units there, as systemd would read them: the unit
# files' syntax, every setting known, the program at ExecStart present and executable.
#
#   verify-tarvod-units.sh BUILD_DIR PREFIX
set -euo pipefail
build=$(realpath "${1:?build dir}")
prefix=${2:?install prefix}
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze" >&2; exit 77; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for component in library program service; do
    DESTDIR=$root cmake --install "$build" --component "$component" >/dev/null
done
system=$root$prefix/lib/systemd/system/tarvod.service
user=$root$prefix/lib/systemd/user/tarvod.service
[[ -f $system && -f $user ]] || { echo "units not installed" >&2; exit 1; }
[[ -x $root$prefix/lib/tarvo/tarvod ]] || { echo "tarvod not installed" >&2; exit 1; }
grep -q "^ExecStart=$prefix/lib/tarvo/tarvod" "$system" "$user"

status=0
# verify prints what it finds wrong and fails on it; --man=no: tarvod has no manual page.
out=$(systemd-analyze verify --man=no --root="$root" "$system" 2>&1) || status=1
out+=$(systemd-analyze --user verify --man=no --root="$root" "$user" 2>&1) || status=1
# Warnings count as failures too: a misspelt setting is only warned about.
if [[ -n $out ]]; then
    echo "$out" >&2
    status=1
fi
[[ $status -eq 0 ]] && echo "both units verified in $root$prefix"
exit "$status"
