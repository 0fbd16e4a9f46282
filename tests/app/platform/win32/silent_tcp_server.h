#pragma once

#include <cstdint>

namespace tarvo {

// A TCP server on loopback that takes connections (its backlog does) and never says a word.
// Apart from the tests' other file, whose names clash with Winsock 2's header.
class SilentTcpServer {
  public:
    SilentTcpServer();
    ~SilentTcpServer();
    SilentTcpServer(const SilentTcpServer &) = delete;
    SilentTcpServer &operator=(const SilentTcpServer &) = delete;

    // 0 when it could not listen.
    unsigned short port() const { return port_; }

  private:
    std::uintptr_t socket_;
    unsigned short port_ = 0;
};

} // namespace tarvo
