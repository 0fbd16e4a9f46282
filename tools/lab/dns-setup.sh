# BIND 9 (named) on the router host, authoritative for dial.test. and for the single-label zone
# internal., with a TSIG key made for the run that may change the zones' A records. Nothing is
# ever sent to a real name server: named answers only for these zones, recursion off.
#
#   lab.sh run --config FILE --setup tools/lab/dns-setup.sh -- tools/lab/pc-hosts.sh COMMAND...
#
# Sourced by lab.sh after the emulator started. named listens on `dns_address` of the [lab]
# section of FILE, else 10.77.53.53, port 53. COMMAND gets:
#   QS_LAB_DNS_ADDRESS       the server's address
#   QS_LAB_DNS_HOST          its host name, ns.tarvo.lab, in the lab's hosts file
#   QS_LAB_DNS_KEY_NAME, QS_LAB_DNS_KEY_ALGORITHM, QS_LAB_DNS_KEY_SECRET   the TSIG key
#   QS_LAB_DNS_UPDATE_LOG    named's log of the updates it received (categories update and
#                            update-security), one line each
#   QS_LAB_HOSTS, QS_LAB_NSSWITCH   as daytime-setup.sh gives them (added to when both run)
# The zones hold ns and fixed (192.0.2.99) records; gw.dial.test and gw.internal have none.

dns_setup() {
    local address
    address=$(awk -F= '
        /^[ \t]*\[/ { in_lab = ($0 ~ /^[ \t]*\[[ \t]*lab[ \t]*\][ \t]*$/); next }
        in_lab && $1 ~ /^[ \t]*dns_address[ \t]*$/ { gsub(/[ \t\r]/, "", $2); print $2 }' \
        "$config")
    address=${address:-10.77.53.53}
    [[ -x /usr/sbin/named ]] || die "dns-setup: named missing (Debian bind9)"
    command -v tsig-keygen >/dev/null || die "dns-setup: tsig-keygen missing (Debian bind9)"

    local dir=$lab_dir/named key=tarvo-lab-key
    mkdir -p "$dir"
    tsig-keygen -a hmac-sha256 "$key" >"$dir/key.conf" || die "dns-setup: tsig-keygen failed"
    local secret
    secret=$(sed -n 's/^[ \t]*secret "\(.*\)";/\1/p' "$dir/key.conf")
    [[ -n $secret ]] || die "dns-setup: no secret in $(cat "$dir/key.conf")"

    local zone
    for zone in dial.test internal; do
        cat >"$dir/$zone.zone" <<ZONE
\$TTL 300
@       IN SOA ns.$zone. hostmaster.$zone. ( 1 3600 600 86400 60 )
        IN NS  ns.$zone.
ns      IN A   $address
fixed   IN A   192.0.2.99
ZONE
    done

    cat >"$dir/named.conf" <<CONF
include "$dir/key.conf";
options {
    directory "$dir";
    pid-file none;
    session-keyfile "$dir/session.key";
    listen-on port 53 { $address; };
    listen-on-v6 { none; };
    recursion no;
    dnssec-validation no;
    allow-query { any; };
    notify no;
};
controls {
};
logging {
    channel updates { file "$dir/update.log"; severity info; print-time yes; print-category yes; };
    channel rest { stderr; severity info; print-time yes; };
    category update { updates; };
    category update-security { updates; };
    category default { rest; };
};
zone "dial.test" {
    type primary;
    file "$dir/dial.test.zone";
    update-policy { grant $key zonesub A; };
};
zone "internal" {
    type primary;
    file "$dir/internal.zone";
    update-policy { grant $key zonesub A; };
};
CONF
    named-checkconf "$dir/named.conf" >"$lab_dir/named-check.log" 2>&1 ||
        die "dns-setup: named.conf: $(cat "$lab_dir/named-check.log")"
    : >"$dir/update.log"

    [[ -f $lab_dir/hosts ]] || echo "127.0.0.1 localhost" >"$lab_dir/hosts"
    echo "$address ns.tarvo.lab" >>"$lab_dir/hosts"
    echo "hosts: files" >"$lab_dir/nsswitch.conf"

    add_router_address "$address"
    # In the foreground with its own logging (-f, not -g, which would send the update log to
    # stderr); one worker is plenty for a test.
    start_in_router_ns named /usr/sbin/named -f -4 -n 1 -c "$dir/named.conf"
    local pid=${service_pids[-1]}
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || die "dns-setup: named stopped: $(cat "$lab_dir/named.log")"
        if ip netns exec "$router_ns" dig +short +time=1 +tries=1 @"$address" ns.dial.test A \
            2>/dev/null | grep -qx "$address"; then
            export QS_LAB_DNS_ADDRESS=$address QS_LAB_DNS_HOST=ns.tarvo.lab
            export QS_LAB_DNS_KEY_NAME=$key QS_LAB_DNS_KEY_ALGORITHM=hmac-sha256
            export QS_LAB_DNS_KEY_SECRET=$secret QS_LAB_DNS_UPDATE_LOG=$dir/update.log
            export QS_LAB_HOSTS=$lab_dir/hosts QS_LAB_NSSWITCH=$lab_dir/nsswitch.conf
            return
        fi
        sleep 0.1
    done
    die "dns-setup: named does not answer on $address"
}

dns_setup
