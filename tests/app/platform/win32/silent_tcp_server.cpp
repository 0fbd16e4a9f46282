/*
 * Listens on a loopback TCP port chosen by the system and never accepts, reads or writes; the
 * destructor closes the socket and ends Winsock.
 */
#include "silent_tcp_server.h"

#include <winsock2.h>

namespace tarvo {

SilentTcpServer::SilentTcpServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    socket_ = s;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // port_ stays 0 unless every step succeeds; getsockname reads back the port that was picked
    // for the zeroed sin_port.
    if (s != INVALID_SOCKET &&
        ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::listen(s, 4) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
}

SilentTcpServer::~SilentTcpServer() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    WSACleanup();
}

} // namespace tarvo
