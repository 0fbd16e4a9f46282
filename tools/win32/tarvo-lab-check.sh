#!/bin/bash
# Runs Tarvo.exe under Wine on the lab's PC host, on the private display of
# tools/tarvo/lab-display.sh, and checks it as a user would see it: start-up finds the routers,
# the schedule dials the configured router and hangs it up, the connection log is written, and
# the close box ends the program. Leaves screenshots of the main window, the tray menu and the
# options dialog in SHOT_DIR.
#
#   tools/lab/lab.sh run --config tools/tarvo/two_routers.ini -- tools/tarvo/lab-display.sh \
#       tools/win32/tarvo-lab-check.sh TARVO_DIR DRIVER_EXE EMULATOR_CTL SHOT_DIR
#
# The schedule is set to the minute the program will be running in and the minute after, so the
# check takes one to two minutes of real time; the program reads the PC's clock, which no test
# may change.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[[ $# -eq 4 ]] || { echo "usage: tarvo-lab-check.sh TARVO_DIR DRIVER_EXE EMULATOR_CTL SHOT_DIR" >&2; exit 2; }
tarvo_dir=$1 driver=$2 ctl=$3 shots=$4

namespace=$(ip netns identify $$ 2>/dev/null || true)
if [[ ${QS_LAB:-} != 1 || $namespace != qslab* ]]; then
    echo "tarvo-lab-check.sh: not on a host of tools/lab/lab.sh; Tarvo broadcasts" >&2
    exit 1
fi
: "${WINEPREFIX:?tarvo-lab-check.sh: set WINEPREFIX to a prefix used only in the lab}"
: "${DISPLAY:?tarvo-lab-check.sh: run it under tools/tarvo/lab-display.sh}"
: "${QS_LAB_FTP_ROOT:?tarvo-lab-check.sh: run the lab with --setup tools/lab/ftp-setup.sh}"
[[ ${QS_LAB_FTP_PASSWORD:-} == demo ]] || { echo "tarvo-lab-check.sh: set QS_LAB_FTP_PASSWORD=demo" >&2; exit 2; }
# The Windows Qt picks its own platform plugin; the Linux one's name means nothing to it.
unset QT_QPA_PLATFORM
export LC_ALL=ja_JP.UTF-8

work=$(mktemp -d "${QS_LAB_DIR:-/tmp}/tarvo-win32.XXXXXX")
mkdir -p "$shots"
# Only this run's pictures: an old one could pass for a screen this run never showed.
rm -f "$shots"/*.png
stop_server() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
}
cleanup() {
    stop_server
    rm -rf "$work"
}
trap cleanup EXIT
stop_server

fail() {
    echo "tarvo-lab-check.sh: $*" >&2
    [[ -f $work/Tarvo/Tarvo.log ]] && { echo "Tarvo.log:"; cat -A "$work/Tarvo/Tarvo.log"; } >&2
    exit 1
}

run_driver() { "$here/wine-run.sh" "$driver" "$@"; }
shot() { import -window root "$shots/$1.png"; }
line_state() { "$ctl" "$QS_LAB_CONTROL" get "$1" port0.state; }
wait_state() { # ROUTER STATE SECONDS
    local i
    for ((i = 0; i < $3 * 2; i++)); do
        [[ $(line_state "$1") == "$2" ]] && return 0
        sleep 0.5
    done
    return 1
}

# Wine makes the prefix on first use; done before the clock is read for the schedule. A kernel
# that cannot run 32-bit programs skips the check (77), as it does every Wine test.
probe=0
"$here/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1 || probe=$?
[[ $probe -eq 77 ]] && exit 77
# The dialog font, as a Japanese Windows maps it (to its own Japanese UI font). Wine maps it to
# Tahoma, through which Qt draws no text in its edit boxes at all.
for face in "MS Shell Dlg" "MS Shell Dlg 2"; do
    "$here/wine-run.sh" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
        /v "$face" /d "Noto Sans CJK JP" /f >/dev/null 2>&1
done

cp -r "$tarvo_dir" "$work/Tarvo"
# The program dials at the start minute and hangs up at the end minute (HHMM, the PC's clock).
# Start-up with discovery takes well under 20 s: the start minute is the current one when that
# much of it is left, else the next.
now=$(date +%s)
(( $(date -d "@$now" +%-S) <= 35 )) || now=$((now + 60))
start=$(date -d "@$now" +%H%M)
end=$(date -d "@$((now + 60))" +%H%M)
# The connection publishes the IP page to the lab's FTP server (user tarvo, password "demo",
# stored in its encoded form).
printf '[Standard]\r\nIP=10.77.1.2\r\nAutoStart=1\r\nStartTime=%s\r\nEndTime=%s\r\nEnd=0\r\n[Other]\r\nLOG=1\r\nHyouzi=0\r\n[ConnectionStart]\r\nFTP=1\r\nTerehoStartFTP=0\r\nFTPName=tarvo\r\nFTPPassword=456D6F66\r\nFTPHOST=ftp.tarvo.lab\r\nFTPll=public_html\r\n' \
    "$start" "$end" >"$work/Tarvo/InitData.ini"

"$here/wine-run.sh" "$work/Tarvo/Tarvo.exe" &
tarvo=$!

hwnd=$(run_driver main-window 60) || fail "the main window did not show"
hwnd=${hwnd//$'\r'/}

# Start-up searched the LAN: both routers were asked, by broadcast, and answered.
for router in office branch; do
    [[ $("$ctl" "$QS_LAB_CONTROL" log "$router" | head -n1) != 0 ]] ||
        fail "$router got no request from the search"
done

# A second start finds the first by its title, asks it forward and ends at once.
timeout 60 "$here/wine-run.sh" "$work/Tarvo/Tarvo.exe" || fail "a second start did not end by itself"
kill -0 "$tarvo" 2>/dev/null || fail "the first program ended with the second start"

wait_state branch 5 110 || fail "the scheduled dial of branch did not happen (state $(line_state branch))"
[[ $(line_state office) == 3 ]] || fail "office, not configured, was dialled"
sleep 2
shot connected
# The IP page, stored through WinInet, as the program wrote it: CP932 with CR LF.
page=$QS_LAB_FTP_ROOT/public_html/IPData.html
for _ in $(seq 60); do [[ -s $page ]] && break; sleep 0.5; done
[[ -s $page ]] || fail "the IP page did not reach the FTP server"
cmp -s "$page" "$work/Tarvo/IPData.html" || fail "the stored IP page differs from the program's"
grep -q $'\r$' "$page" || fail "the IP page has no CR LF line ends"
wait_state branch 3 90 || fail "the scheduled hang-up did not happen (state $(line_state branch))"
sleep 3
shot disconnected

# The boxes of the dial and the hang-up are left open, as nobody was there: their close boxes.
closed=$(run_driver close-others "$hwnd")
[[ ${closed//$'\r'/} == 2 ]] || fail "not the two boxes of the dial and the hang-up open: ${closed//$'\r'/}"
# Under Wine the boxes take some seconds to go and the window to be drawn again.
sleep 8
shot main-window

run_driver tray-menu "$hwnd" || fail "the tray message was not taken"
sleep 1.5
shot tray-menu
run_driver escape
sleep 0.5

run_driver menu "$hwnd" F O
run_driver shown OPTION 10 || fail "File(&F) -> Option(&O) did not open the options dialog"
sleep 1
shot options
run_driver next-page OPTION || fail "the options dialog went away"
sleep 1
shot options-connection
run_driver close-others "$hwnd" >/dev/null
run_driver shown OPTION 0 && fail "the options dialog's close box did not close it"

run_driver close-box "$hwnd" || fail "the close box could not be pressed"
for _ in $(seq 60); do
    kill -0 "$tarvo" 2>/dev/null || break
    sleep 0.5
done
if kill -0 "$tarvo" 2>/dev/null; then
    fail "the close box did not end the program"
fi
wait "$tarvo" || true

# The log: "[接続]" and "[切断]" lines in code page 932 with CR LF.
log=$work/Tarvo/Tarvo.log
[[ -f $log ]] || fail "no Tarvo.log"
connect_tag=$(printf '[\x90\xda\x91\xb1]')
disconnect_tag=$(printf '[\x90\xd8\x92\x66]')
mapfile -t lines <"$log"
(( ${#lines[@]} >= 2 )) || fail "Tarvo.log has ${#lines[@]} lines, not 2"
[[ ${lines[0]} == "$connect_tag"* && ${lines[0]} == *$'\r' ]] || fail "first log line is not a connection"
[[ ${lines[1]} == "$disconnect_tag"* && ${lines[1]} == *$'\r' ]] || fail "second log line is not a hang-up"
echo "tarvo-lab-check.sh: passed; screenshots in $shots"
