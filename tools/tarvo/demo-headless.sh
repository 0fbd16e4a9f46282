#!/usr/bin/env bash
# The demo without a display, inside the lab on the PC host (tools/tarvo/demo.sh starts it there,
# with tools/lab/ftp-setup.sh): Tarvo on a private Xvfb with a tray (lab-session.sh), set up so
# that its schedule dials the router "branch" in the coming minute and hangs it up a minute
# later, and each connection publishes the IP page to the lab's FTP server. This script watches
# from outside as a user would (the emulator's line state, the FTP server's folder) and takes
# screenshots of the whole display with ImageMagick's import: main, connected, tray-menu,
# disconnected. It is no test: it shows the program at work and says where it stands.
#
#   demo-headless.sh BIN_DIR OUT_DIR
#
# QS_DEMO_START (seconds since the epoch, set by tools/demo.sh) dates the first screenshot.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin_dir=$(realpath "${1:?bin dir}")
out=${2:?screenshot dir}

if [[ ${3:-} != --drive ]]; then
    [[ ${QS_LAB:-} == 1 ]] || { echo "demo-headless.sh: runs inside the lab (tools/tarvo/demo.sh)" >&2; exit 1; }
    : "${QS_LAB_FTP_ROOT:?demo-headless.sh: the lab needs --setup tools/lab/ftp-setup.sh}"
    command -v import >/dev/null || { echo "demo-headless.sh: no import (install imagemagick)" >&2; exit 1; }
    mkdir -p "$out"
    rm -f "$out"/*.png "$out"/IPData.html
    # The program reads the PC's clock, which nothing here may change: the schedule dials at the
    # next whole minute at least 20 s away (start-up with discovery takes well under that, so the
    # first screenshot shows the window before the dial) and hangs up a minute later.
    now=$(date +%s)
    at=$(((now + 20 + 59) / 60 * 60))
    start=$(date -d "@$at" +%H%M)
    end=$(date -d "@$((at + 60))" +%H%M)
    # Appended to "[Standard] IP=10.77.1.2": the schedule (End=0: the program stays at the
    # hang-up), the window shown, the log kept, and the upload to the lab's FTP server.
    ini=$'AutoStart=1\r\nStartTime='$start$'\r\nEndTime='$end$'\r\nEnd=0\r\n'
    ini+=$'[Other]\r\nLOG=1\r\nHyouzi=0\r\n'
    ini+=$'[ConnectionStart]\r\nFTP=1\r\nTerehoStartFTP=0\r\nFTPName=tarvo\r\nFTPPassword=456D6F66\r\n'
    ini+=$'FTPHOST=ftp.tarvo.lab\r\nFTPll=public_html\r\n'
    echo "demo: Tarvo starts on a private display; its schedule dials Branch at" \
        "${start:0:2}:${start:2} and hangs up at ${end:0:2}:${end:2} (this PC's clock)"
    TARVO_INI_EXTRA=$ini exec "$here/lab-session.sh" "$bin_dir" 10.77.1.2 -- \
        "$0" "$bin_dir" "$(realpath "$out")" --drive
fi

# From here on: the driver, once lab-session.sh saw the main window (DISPLAY, TARVO_PID set).
t0=$(date +%s)
since() { echo $(($(date +%s) - ${QS_DEMO_START:-$t0})); }
say() { printf 'demo: [%4d s] %s\n' "$(since)" "$*"; }
fail() { say "$*"; exit 1; }
shot() {
    import -window root "$out/$1.png"
    say "screenshot $out/$1.png"
}
state() { "$bin_dir/qs-emulator-ctl" "$QS_LAB_CONTROL" get "$1" port0.state; }
wait_state() { # ROUTER STATE SECONDS
    local i
    for ((i = 0; i < $3 * 2; i++)); do
        [[ $(state "$1") == "$2" ]] && return 0
        kill -0 "$TARVO_PID" 2>/dev/null || fail "Tarvo ended"
        sleep 0.5
    done
    return 1
}
# The program's own small windows (message boxes, the tray icon) besides the main window.
windows_of_tarvo() { xdotool search --onlyvisible --classname Tarvo 2>/dev/null || true; }

say "the main window is up (${TARVO_SHOWN_MS} ms after the program started); both routers found"
shot main
[[ -n ${QS_DEMO_START:-} ]] && say "first screenshot $(since) s after tools/demo.sh started"

say "waiting for the schedule to dial Branch (line state 5 on the emulator)"
wait_state branch 5 130 || fail "the scheduled dial did not happen (state $(state branch))"
[[ $(state office) == 3 ]] || fail "Office, not configured, was dialled"
say "Branch is connected; its global address is 198.51.100.22"
sleep 2
shot connected

page=$QS_LAB_FTP_ROOT/public_html/IPData.html
for _ in $(seq 40); do
    grep -q '198\.51\.100\.22' "$page" 2>/dev/null && break
    sleep 0.5
done
grep -q '198\.51\.100\.22' "$page" 2>/dev/null || fail "the IP page did not reach the lab's FTP server"
cp "$page" "$out/IPData.html"
say "published: the IP page is on ftp.tarvo.lab (copy in $out/IPData.html)"

# The tray menu, where most commands live: a right click on the tray icon (the small window).
icon=""
for w in $(windows_of_tarvo); do
    width=$(xwininfo -id "$w" | awk '/Width:/ {print $2}')
    ((width <= 48)) && { icon=$w; break; }
done
if [[ -n $icon ]]; then
    xdotool mousemove --window "$icon" 8 8 click 3
    sleep 1
    shot tray-menu
    xdotool key Escape
else
    say "no tray icon to click; no tray-menu screenshot"
fi

say "waiting for the schedule to hang up (line state 3)"
wait_state branch 3 90 || fail "the scheduled hang-up did not happen (state $(state branch))"
say "Branch hung up"
sleep 2
shot disconnected
say "done: screenshots in $out; the program ends with the lab"
