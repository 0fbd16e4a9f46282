#!/usr/bin/env bash
# Runs inside the lab on a display (lab-display.sh): the desktop program and tarvod on one data
# folder, each started second once. The second says who holds the folder and ends with status 1;
# the first runs on.
#
#   tarvod-refusal.sh BIN_DIR
set -euo pipefail
bin_dir=$(realpath "${1:?bin dir}")
command -v xdotool >/dev/null || { echo "tarvod-refusal: no xdotool" >&2; exit 77; }

work=$(mktemp -d "${QS_LAB_DIR:-/tmp}/tarvod-refusal.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
fail() { echo "tarvod-refusal: FAIL: $*" >&2; exit 1; }

# A portable copy: both programs beside the library, the folder their data folder.
folder=$work/program
mkdir -p "$folder"
cp "$bin_dir/Tarvo" "$bin_dir/tarvod" "$bin_dir/libQuaystone.so" "$bin_dir/libwinmsg.so" \
    "$bin_dir"/libwinmsg.so.[0-9] "$folder/"
printf '[Standard]\r\nIP=10.77.1.2\r\n' >"$folder/InitData.ini"
export XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Neither may reach the machine's logind or timedated.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"

holder() { head -n1 "$folder/Tarvo.lock" 2>/dev/null || true; }
held_by() { [[ $(holder) == "$1" ]]; }
wait_for() { # SECONDS COMMAND...
    local i
    for ((i = 0; i < $1 * 10; i++)); do
        "${@:2}" && return 0
        sleep 0.1
    done
    return 1
}

# The desktop program first.
"$folder/Tarvo" 2>"$work/tarvo1.err" &
tarvo=$!
pids+=("$tarvo")
wait_for 15 held_by "Tarvo (pid $tarvo)" ||
    fail "Tarvo does not hold the folder ($(holder)): $(cat "$work/tarvo1.err")"
status=0
"$folder/tarvod" --config "$folder/InitData.ini" 2>"$work/tarvod1.err" || status=$?
[[ $status -eq 1 ]] || fail "tarvod beside Tarvo ended with $status"
grep -qF "Tarvo (pid $tarvo) がデータフォルダ $folder を使用中です" "$work/tarvod1.err" ||
    fail "tarvod said: $(cat "$work/tarvod1.err")"
kill -0 "$tarvo" || fail "Tarvo ended"
[[ $(holder) == "Tarvo (pid $tarvo)" ]] || fail "tarvod took the folder: $(holder)"
kill "$tarvo"
wait "$tarvo" || true
echo "tarvod-refusal: tarvod refused beside Tarvo"

# The service first.
"$folder/tarvod" --config "$folder/InitData.ini" 2>"$work/tarvod2.err" &
service=$!
pids+=("$service")
wait_for 15 held_by "tarvod (pid $service)" || fail "tarvod does not hold the folder"
"$folder/Tarvo" 2>"$work/tarvo2.err" &
tarvo=$!
pids+=("$tarvo")
wait_for 15 grep -qF "tarvod (pid $service) がデータフォルダ $folder を使用中です" \
    "$work/tarvo2.err" || fail "Tarvo said: $(cat "$work/tarvo2.err")"
# Its box names the holder too; Return (its OK) closes it and the program ends. The box may be
# found before it takes keys, so the key is sent again until the program has ended.
press_ok() {
    local box
    for box in $(xdotool search --onlyvisible --name "警告：Tarvo" 2>/dev/null); do
        xdotool windowfocus --sync "$box" 2>/dev/null || true
        xdotool key --window "$box" Return 2>/dev/null || true
    done
    sleep 0.4
    ! kill -0 "$tarvo" 2>/dev/null
}
wait_for 15 press_ok || fail "Tarvo did not end after its box"
status=0
wait "$tarvo" || status=$?
[[ $status -eq 1 ]] || fail "Tarvo beside tarvod ended with $status"
kill -0 "$service" || fail "tarvod ended"
status=0
kill -TERM "$service"
wait "$service" || status=$?
[[ $status -eq 0 ]] || fail "tarvod ended with $status after SIGTERM"
echo "tarvod-refusal: Tarvo refused beside tarvod"
