#!/usr/bin/env bash
# Starts Tarvo in the virtual LAN against two emulated routers ("Office" 10.77.1.1 and "Branch"
# 10.77.1.2; InitData.ini selects Branch), with the lab's FTP server (ftp.tarvo.lab, user tarvo,
# password demo), to which each connection publishes the IP page. On a desktop the window opens
# there; end it with its 終了 button. Without a display it runs on a private Xvfb instead, where
# its schedule dials and hangs up by itself (demo-headless.sh), and leaves screenshots in
# BUILD_DIR/tarvo-screenshots.
#
#   tools/tarvo/demo.sh [BUILD_DIR]       (default build; Tarvo and the emulator built there)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
for program in Tarvo qs-router-emulator qs-emulator-ctl; do
    [[ -x $build/bin/$program ]] || { echo "demo.sh: no $build/bin/$program; run tools/demo.sh" >&2; exit 1; }
done
lab=("$root/tools/lab/lab.sh" run --config "$root/tools/tarvo/two_routers.ini"
    --emulator "$build/bin/qs-router-emulator" --setup "$root/tools/lab/ftp-setup.sh" --
    "$root/tools/lab/pc-hosts.sh")
# The FTP password "demo", as the settings file holds it (encoded).
export QS_LAB_FTP_PASSWORD=demo
if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
    ftp_ini=$'[ConnectionStart]\r\nFTP=1\r\nTerehoStartFTP=0\r\nFTPName=tarvo\r\nFTPPassword=456D6F66\r\n'
    ftp_ini+=$'FTPHOST=ftp.tarvo.lab\r\nFTPll=public_html\r\n'
    exec "${lab[@]}" env TARVO_INI_EXTRA="$ftp_ini" "$root/tools/tarvo/lab-session.sh" \
        "$build/bin" 10.77.1.2
fi
exec env -u DISPLAY "${lab[@]}" "$root/tools/tarvo/demo-headless.sh" "$build/bin" \
    "$build/tarvo-screenshots"
