// The PC's address towards the router on Windows: the source address Winsock picks for a UDP
// socket connected to the router, which sends nothing.
#include "source_address.h"

#include <QHostAddress>
#include <winsock2.h>

namespace tarvo {

namespace {
// The router family 2 port; any port would do, nothing is sent.
constexpr unsigned short kProbePort = 4449;
} // namespace

QString SourceAddressTowards(quint32 router) {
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

} // namespace tarvo
