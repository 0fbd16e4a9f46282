#!/usr/bin/env bash
# Debian's ddclient updates a host at the lab's dyndns2 endpoint (tools/lab/dyndns-setup.sh),
# inside the lab's PC namespace only: the endpoint must answer what a real client sends.
set -euo pipefail

[[ ${QS_LAB:-} == 1 && -n ${QS_LAB_DYNDNS_URL:-} ]] || {
    echo "ddclient_check.sh: runs in the lab only (tools/lab/dyndns-setup.sh)" >&2
    exit 77
}
command -v ddclient >/dev/null || { echo "ddclient_check.sh: no ddclient" >&2; exit 77; }

dir=$(mktemp -d "$QS_LAB_DIR/ddclient.XXXXXX")
cat >"$dir/ddclient.conf" <<CONF
daemon=0
syslog=no
ssl=yes
use=ip, ip=198.51.100.30
protocol=dyndns2
server=$QS_LAB_DYNDNS_HOST
login=$QS_LAB_DYNDNS_USER
password='$QS_LAB_DYNDNS_PASSWORD'
gw.dial.test
CONF
chmod 600 "$dir/ddclient.conf"

timeout 60 ddclient -foreground -file "$dir/ddclient.conf" -cache "$dir/ddclient.cache" \
    -daemon=0 -noquiet -verbose >"$dir/ddclient.out" 2>&1 || {
    cat "$dir/ddclient.out" >&2
    echo "ddclient_check.sh: ddclient failed" >&2
    exit 1
}
cat "$dir/ddclient.out"

expect() {
    grep -qF "$1" "$QS_LAB_DYNDNS_REQUESTS" || {
        echo "ddclient_check.sh: no request with $1 in:" >&2
        cat "$QS_LAB_DYNDNS_REQUESTS" >&2
        exit 1
    }
}
expect '"path": "/nic/update"'
expect 'hostname=gw.dial.test'
expect 'myip=198.51.100.30'
expect '"password_ok": true'
expect '"answer": "good 198.51.100.30"'
grep -q "SUCCESS" "$dir/ddclient.out" || {
    echo "ddclient_check.sh: ddclient did not report success" >&2
    exit 1
}
echo "ddclient_check.sh: ddclient updated gw.dial.test through the lab's endpoint"
