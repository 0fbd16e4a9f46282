#!/usr/bin/env bash
# The first run builds no test: configures a fresh tree as tools/demo.sh does and reads, from
# ninja's own list of the commands that building the demo's targets there runs, every file they
# make. None may belong to a test, a fuzz target or a benchmark (their folders, GoogleTest, or an
# executable that BUILD_DIR's CTest runs), and the demo's packages must be a share of the tests'.
#
#   demo-build-check.sh BUILD_DIR      (a configured tree with its tests, for their executables)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:?build dir with tests}")
fail() { echo "demo-build-check: $*" >&2; exit 1; }

packages() { sed -e 's/#.*//' -e 's/[[:space:]]*$//' "$1" | grep -v '^$' | sort -u; }
extra=$(comm -23 <(packages "$root/tools/demo-packages.txt") <(packages "$root/tools/ci/packages.txt"))
[[ -z $extra ]] || fail "tools/demo-packages.txt has packages the tests' list lacks: $extra"

work=$(mktemp -d /tmp/demo-build-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
# A tree of its own, configured with the demo's own options; nothing in it is built.
"$root/tools/demo.sh" --plan "$work/tree" >"$work/plan" ||
    fail "tools/demo.sh --plan failed"
# Every output: -o FILE of the compilers and linkers.
grep -o -- '-o [^ ]*' "$work/plan" | sed 's/^-o //' | sort -u >"$work/outputs"
echo "demo-build-check: $(wc -l <"$work/plan") commands, $(wc -l <"$work/outputs") files"

# Everything the demo's configure found (the files and CMake package folders in its cache) must
# come with the demo's own packages, or a fresh machine would stop at configure: each one's owner
# has to be in the list or among what the list pulls in.
listed=$(packages "$root/tools/demo-packages.txt")
# shellcheck disable=SC2086 # one package name per word
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $listed 2>/dev/null | grep -v '^ ' | sed 's/:.*//' |
    sort -u >"$work/pulled-in"
[[ -s $work/pulled-in ]] || fail "apt-cache knows none of tools/demo-packages.txt"
# What the project requires, as the cache names it: CMake package folders (Qt, QCoro), our own
# pkg-config modules, and the libraries of the required find modules. (Other finds in the cache
# are Qt's and FindX11's optional ones.)
modules=$(grep -rhoE 'pkg_check_modules\([A-Z0-9_]+ REQUIRED' --include=CMakeLists.txt \
    "$root/app" "$root/library" "$root/tools" | sed -E 's/.*\(([A-Z0-9_]+) .*/\1/' | sort -u |
    paste -sd'|')
required="[A-Za-z0-9]+_DIR|pkgcfg_lib_(${modules})_[A-Za-z0-9_]+|CURL_LIBRARY_RELEASE"
required+="|OPENSSL_(CRYPTO|SSL)_LIBRARY|X11_X11_LIB"
missing=""
while read -r found; do
    owners=$(dpkg -S "$found" 2>/dev/null | sed 's/: \/.*//; s/:[a-z0-9]*//g; s/, /\n/g') || continue
    [[ -n $owners ]] || continue
    grep -qxFf <(printf '%s\n' "$owners") "$work/pulled-in" || missing+=$'\n'"$found ($owners)"
done < <(sed -nE "/^(${required}):(PATH|FILEPATH)=\//{s/^[^=]*=//;p}" "$work/tree/CMakeCache.txt" |
    sort -u)
[[ -z $missing ]] || fail "the demo's configure found what its packages do not bring:$missing"

# The plan must show the demo's programs, else the check below proves nothing.
for program in bin/Tarvo bin/qs-router-emulator bin/qs-emulator-ctl; do
    grep -qx "$program" "$work/outputs" || fail "the plan does not build $program"
done

# The executables the test tree's CTest runs, by name.
ctest --test-dir "$build" --show-only=json-v1 |
    python3 -c '
import json, os, sys
for t in json.load(sys.stdin).get("tests", []):
    cmd = t.get("command") or []
    if cmd:
        print(os.path.basename(cmd[0]).removesuffix("_NOT_BUILT"))' | sort -u >"$work/test-programs"
[[ -s $work/test-programs ]] || fail "no tests in $build; configure it with QS_BUILD_TESTS=ON"

bad=$(grep -E '(^|/)(tests|fuzz|bench)/|gtest|gmock|googletest' "$work/outputs" || true)
while read -r output; do
    name=$(basename "$output")
    grep -qxF "$name" "$work/test-programs" && [[ $output == bin/* ]] && bad+=$'\n'$output
done <"$work/outputs"
bad=$(sed '/^$/d' <<<"$bad")
[[ -z $bad ]] || fail "tools/demo.sh builds what belongs to the tests:"$'\n'"$bad"
echo "demo-build-check: tools/demo.sh builds no test"
