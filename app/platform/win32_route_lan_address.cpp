// The PC's address towards the router on Windows: the source address Winsock picks for a UDP
// socket connected to the router, which sends nothing.
#include "route_lan_address.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <winsock2.h>

namespace tarvo {

namespace {
constexpr unsigned short kProbePort = 4449;

QString sourceAddressTowards(quint32 router) {
    // Qt has started Winsock for the program already; this keeps it started for this call too.
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return {};
    QString result;
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s != INVALID_SOCKET) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kProbePort);
        to.sin_addr.s_addr = htonl(router);
        sockaddr_in local{};
        int length = sizeof local;
        if (::connect(s, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr *>(&local), &length) == 0 &&
            local.sin_addr.s_addr != htonl(INADDR_ANY))
            result = QHostAddress(ntohl(local.sin_addr.s_addr)).toString();
        ::closesocket(s);
    }
    WSACleanup();
    return result;
}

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
        const QString towards = sourceAddressTowards(address.toIPv4Address());
        if (!towards.isEmpty()) return towards;
    }
    return firstNonLoopback();
}

} // namespace tarvo
