# A dyndns2 update server on the router host, HTTPS with a CA made for the run, for the DNS
# publication tests and for Debian's ddclient. Nothing is ever sent to a real provider.
#
#   lab.sh run --config FILE --setup tools/lab/dyndns-setup.sh -- tools/lab/pc-hosts.sh COMMAND...
#
# Sourced by lab.sh after the emulator started. The server (dyndns_server.py) listens on
# `dyndns_address` of the [lab] section of FILE, else 10.77.80.80: port 443 with a certificate
# of the lab's CA, port 8443 with one nobody vouches for. COMMAND gets:
#   QS_LAB_DYNDNS_ADDRESS    the server's address
#   QS_LAB_DYNDNS_HOST       its host name, members.tarvo.lab, in the lab's hosts file
#   QS_LAB_DYNDNS_URL        https://members.tarvo.lab/nic/update
#   QS_LAB_DYNDNS_USER, QS_LAB_DYNDNS_PASSWORD   the one account (the password is the caller's
#                            QS_LAB_DYNDNS_PASSWORD when set, else a random one)
#   QS_LAB_DYNDNS_HOSTS      the host names of the account: gw.dial.test,home.dial.test
#   QS_LAB_DYNDNS_ANSWER     while this file exists, every request is answered with its first
#                            line ("{ip}" replaced by the address asked for)
#   QS_LAB_DYNDNS_REQUESTS   the requests received, one JSON line each
#   QS_LAB_CA_BUNDLE         a trust store of the lab's CAs (ftp-setup.sh's too, when it ran
#                            first); pc-hosts.sh puts it in place of the system's
#   QS_LAB_HOSTS, QS_LAB_NSSWITCH   as daytime-setup.sh gives them (added to when both run)

# shellcheck source=lab-pki.sh
source "$(dirname "${BASH_SOURCE[0]}")/lab-pki.sh"

dyndns_setup() {
    local address
    address=$(awk -F= '
        /^[ \t]*\[/ { in_lab = ($0 ~ /^[ \t]*\[[ \t]*lab[ \t]*\][ \t]*$/); next }
        in_lab && $1 ~ /^[ \t]*dyndns_address[ \t]*$/ { gsub(/[ \t\r]/, "", $2); print $2 }' \
        "$config")
    address=${address:-10.77.80.80}
    [[ -x /usr/bin/python3 ]] || die "dyndns-setup: /usr/bin/python3 missing"
    command -v openssl >/dev/null || die "dyndns-setup: openssl missing"

    local pki=$lab_dir/dyndns-pki host=members.tarvo.lab
    lab_make_pki "$pki" "Tarvo lab dyndns CA" "$host" "$address" "$lab_dir/dyndns-pki.log" ||
        die "dyndns-setup: openssl failed: $(cat "$lab_dir/dyndns-pki.log")"
    # One trust store for the lab's CAs, whichever setups ran.
    cat ${QS_LAB_CA_BUNDLE:+"$QS_LAB_CA_BUNDLE"} "$pki/ca.crt" >"$lab_dir/ca-bundle.crt"

    local password=${QS_LAB_DYNDNS_PASSWORD:-}
    [[ -n $password ]] || password=$(od -An -N9 -tx1 /dev/urandom | tr -d ' \n')
    printf '%s\n' "$password" >"$lab_dir/dyndns.password"
    chmod 600 "$lab_dir/dyndns.password"
    : >"$lab_dir/dyndns-requests.log"

    [[ -f $lab_dir/hosts ]] || echo "127.0.0.1 localhost" >"$lab_dir/hosts"
    echo "$address $host" >>"$lab_dir/hosts"
    echo "hosts: files" >"$lab_dir/nsswitch.conf"

    local hosts=gw.dial.test,home.dial.test
    add_router_address "$address"
    start_in_router_ns dyndns /usr/bin/python3 "$script_dir/dyndns_server.py" \
        --address "$address" --cert "$pki/server.crt" --key "$pki/server.key" \
        --untrusted-cert "$pki/stranger.crt" --untrusted-key "$pki/stranger.key" \
        --user tarvo --password-file "$lab_dir/dyndns.password" --hosts "$hosts" \
        --answer-file "$lab_dir/dyndns.answer" --request-log "$lab_dir/dyndns-requests.log"
    local pid=${service_pids[-1]} port ready
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || die "dyndns-setup: the server stopped: $(cat "$lab_dir/dyndns.log")"
        ready=1
        for port in 443 8443; do
            ip netns exec "$router_ns" ss -Hltn "src $address:$port" | grep . >/dev/null || ready=0
        done
        if [[ $ready == 1 ]]; then
            export QS_LAB_DYNDNS_ADDRESS=$address QS_LAB_DYNDNS_HOST=$host
            export QS_LAB_DYNDNS_URL=https://$host/nic/update
            export QS_LAB_DYNDNS_USER=tarvo QS_LAB_DYNDNS_PASSWORD=$password
            export QS_LAB_DYNDNS_HOSTS=$hosts QS_LAB_DYNDNS_ANSWER=$lab_dir/dyndns.answer
            export QS_LAB_DYNDNS_REQUESTS=$lab_dir/dyndns-requests.log
            export QS_LAB_CA_BUNDLE=$lab_dir/ca-bundle.crt
            export QS_LAB_HOSTS=$lab_dir/hosts QS_LAB_NSSWITCH=$lab_dir/nsswitch.conf
            return
        fi
        sleep 0.05
    done
    die "dyndns-setup: the server does not listen on $address"
}

dyndns_setup
