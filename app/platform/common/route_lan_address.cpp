/*
 * Picks the PC's LAN address to publish. When the router is a nonzero IPv4 address with a route to
 * it, this is the kernel's source address towards it. Otherwise it is the first IPv4 address of an
 * interface that is up and not loopback. A host name fails setAddress and takes the fallback.
 */
#include "route_lan_address.h"

#include "source_address.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace tarvo {

namespace {
// Empty when no such interface has an IPv4 address; interfaces are tried in the order Qt lists
// them.
QString firstNonLoopback() {
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack)) continue;
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                return a.toString();
        }
    }
    return {};
}
} // namespace

QString RouteLanAddress::lanAddress(const QString &router) const {
    QHostAddress address;
    if (address.setAddress(router) && address.protocol() == QAbstractSocket::IPv4Protocol &&
        address.toIPv4Address() != 0) {
        const QString towards = SourceAddressTowards(address.toIPv4Address());
        // No route leads to the router: the PC has its addresses all the same.
        if (!towards.isEmpty()) return towards;
    }
    return firstNonLoopback();
}

} // namespace tarvo
