/*
 * Finds the local IPv4 address the kernel would use to reach router. Connecting a UDP socket picks
 * a route and a source address without sending anything, and getsockname reads that address back.
 * The result is empty when the socket cannot be made, the connect fails, or the source is still
 * 0.0.0.0.
 */
#include "source_address.h"

#include <QHostAddress>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvo {

namespace {
// The router family 2 port; any port would do, nothing is sent.
constexpr unsigned short kProbePort = 4449;
} // namespace

QString SourceAddressTowards(quint32 router) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kProbePort);
    to.sin_addr.s_addr = htonl(router);
    QString result;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) == 0 &&
        local.sin_addr.s_addr != htonl(INADDR_ANY))
        result = QHostAddress(ntohl(local.sin_addr.s_addr)).toString();
    ::close(fd);
    return result;
}

} // namespace tarvo
