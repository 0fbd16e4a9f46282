#!/usr/bin/env bash
# The shared library exports exactly its interface: the eleven KZV_ entry points in the node
# QUAYSTONE_1 and the Linux additions of quaystone_ext.h in QUAYSTONE_EXT_1, nothing else (no
# C++ internals a program could come to rely on).
#
#   check-exports.sh LIBRARY.so
set -euo pipefail
lib=${1:?library}
expected=$(sort <<'LIST'
KZV_ChangeSite@@QUAYSTONE_1
KZV_Cleanup@@QUAYSTONE_1
KZV_ClearCounter@@QUAYSTONE_1
KZV_Connect@@QUAYSTONE_1
KZV_Disconnect@@QUAYSTONE_1
KZV_Find@@QUAYSTONE_1
KZV_GetCondition@@QUAYSTONE_1
KZV_GetConditionEx@@QUAYSTONE_1
KZV_GetDllVersion@@QUAYSTONE_1
KZV_GetInformation@@QUAYSTONE_1
KZV_SetPassword@@QUAYSTONE_1
QSX_PeekFound@@QUAYSTONE_EXT_1
LIST
)
# Defined (section index not UND), global or weak, not the version nodes' own ABS symbols.
actual=$(LC_ALL=C readelf --dyn-syms --wide "$lib" |
    awk '$5 ~ /GLOBAL|WEAK/ && $7 != "UND" && $7 != "ABS" { print $8 }' | LC_ALL=C sort)
if [[ $actual != "$expected" ]]; then
    echo "check-exports: $lib exports a different set (- expected, + actual):" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
echo "check-exports: $lib exports the $(wc -l <<<"$expected") intended symbols"
