#!/bin/sh
# The tarvo package's maintainer scripts on a table of machines, with getent and systemd-sysusers
# stood in for: postinst stops when a login account is called tarvo, postrm's purge takes the
# state folder (under DPKG_ROOT, never the machine's own).
#
#   package_scripts_test.sh PACKAGING_SERVICE_DIR
set -u
scripts=${1:?folder of postinst and postrm}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/getent" <<'STUB'
#!/bin/sh
[ -n "${FAKE_TARVO_UID:-}" ] && echo "tarvo:x:$FAKE_TARVO_UID:$FAKE_TARVO_UID::/home/tarvo:/bin/bash"
exit 0
STUB
cat >"$work/bin/systemd-sysusers" <<'STUB'
#!/bin/sh
echo made >"$SYSUSERS_MARK"
STUB
chmod 755 "$work/bin/getent" "$work/bin/systemd-sysusers"
failed=0

# uid of an existing tarvo (empty: none), exit status, whether sysusers ran
for case in ":0:yes" "998:0:yes" "0:0:yes" "1000:1:no" "60000:1:no"; do
    uid=${case%%:*}
    rest=${case#*:}
    want_status=${rest%%:*}
    want_sysusers=${rest#*:}
    rm -f "$work/mark"
    out=$(PATH="$work/bin:$PATH" FAKE_TARVO_UID=$uid SYSUSERS_MARK=$work/mark \
        sh "$scripts/postinst" configure 2>&1)
    status=$?
    ran=no
    [ -f "$work/mark" ] && ran=yes
    if [ "$status" != "$want_status" ] || [ "$ran" != "$want_sysusers" ]; then
        echo "FAIL postinst, tarvo uid '$uid': status $status, sysusers $ran: $out" >&2
        failed=1
    elif [ "$want_status" = 1 ] && ! echo "$out" | grep -q "not a system account"; then
        echo "FAIL postinst, tarvo uid '$uid': no clear message: $out" >&2
        failed=1
    fi
done

for action in remove purge; do
    mkdir -p "$work/root/var/lib/tarvo"
    echo "FTPPassword=x" >"$work/root/var/lib/tarvo/InitData.ini"
    DPKG_ROOT=$work/root sh "$scripts/postrm" $action || { echo "FAIL postrm $action" >&2; failed=1; }
    if [ $action = purge ] && [ -e "$work/root/var/lib/tarvo" ]; then
        echo "FAIL postrm purge left /var/lib/tarvo" >&2
        failed=1
    fi
    if [ $action = remove ] && [ ! -e "$work/root/var/lib/tarvo/InitData.ini" ]; then
        echo "FAIL postrm remove took the settings" >&2
        failed=1
    fi
done
[ $failed = 0 ] && echo "package scripts: ok"
exit $failed
