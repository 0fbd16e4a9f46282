#!/usr/bin/env bash
# Installs the Debian packages of a list (default: packages.txt beside this script, everything the
# build and the tests need; tools/demo-packages.txt is the first run's share of it). Safe to run
# again: what is there is skipped.
#
#   install-deps.sh [LIST]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=${1:-$here/packages.txt}

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: run as root (apt-get install needs it)" >&2
    exit 1
fi

mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' "$list" | grep -v '^$')

# 32-bit Windows programs run under Wine, which needs the i386 architecture.
if printf '%s\n' "${packages[@]}" | grep ':i386$' >/dev/null; then
    if ! dpkg --print-foreign-architectures | grep -x i386 >/dev/null; then
        dpkg --add-architecture i386
    fi
fi

# tftpd-hpa, named (bind9) and ddclient are test peers that run inside the lab only: their Debian
# services must never listen on this machine's own ports, and ddclient's default configuration would
# send updates to a real provider. Keep them from starting during the installation, and stop and
# disable them (systemd: mask, so no dependency pulls them in) wherever they got started anyway.
lab_only_services=(tftpd-hpa:tftpd-hpa bind9:named ddclient:ddclient)
quiet_lab_services() {
    local entry package service
    for entry in "${lab_only_services[@]}"; do
        package=${entry%%:*} service=${entry#*:}
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep 'install ok installed' >/dev/null ||
            continue
        if [ -d /run/systemd/system ]; then
            systemctl disable --now "$service" >/dev/null 2>&1 || true
            systemctl mask "$service" >/dev/null 2>&1 || true
        else
            service "$service" stop >/dev/null 2>&1 || true
            update-rc.d "$service" disable >/dev/null 2>&1 || true
            # Without systemd running, its enablement links still start the service on a later boot.
            rm -f "/etc/systemd/system/multi-user.target.wants/$service.service"
        fi
    done
}
trap quiet_lab_services EXIT
if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
    chmod 755 /usr/sbin/policy-rc.d
    trap 'rm -f /usr/sbin/policy-rc.d; quiet_lab_services' EXIT
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep 'install ok installed' >/dev/null || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps.sh: all ${#packages[@]} packages present"
    exit 0
fi
echo "install-deps.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
