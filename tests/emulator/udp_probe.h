// A plain UDP socket for the lab checks: sends datagrams as a client on the PC host would and
// collects what comes back, with the sender and the time of arrival.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qs::emulator {

using Bytes = std::vector<uint8_t>;

// One received datagram: the sender as dotted text, its port in host order, the payload cut to its
// real length, and the steady-clock time it was read, so tests can check order and spacing.
struct Datagram {
    std::string from;
    uint16_t port = 0;
    Bytes bytes;
    std::chrono::steady_clock::time_point at;
};

class UdpProbe {
  public:
    // SO_BROADCAST lets send() reach 255.255.255.255. Neither socket nor setsockopt is checked, so
    // a failure first shows as the ASSERT in send.
    UdpProbe() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
    ~UdpProbe() { close(fd_); }
    // A copy would close the same descriptor twice.
    UdpProbe(const UdpProbe &) = delete;
    UdpProbe &operator=(const UdpProbe &) = delete;

    void send(const std::string &address, uint16_t port, const Bytes &d) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        // The result of inet_pton is not checked, so `address` must be a dotted IPv4 string.
        inet_pton(AF_INET, address.c_str(), &to.sin_addr);
        // An ASSERT inside a void method only returns from send; the calling test keeps running.
        ASSERT_EQ(sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to),
                  static_cast<ssize_t>(d.size()));
    }

    // Everything that arrives until `quiet` passes without a datagram.
    std::vector<Datagram> receive(std::chrono::milliseconds quiet) {
        return receiveUntil(quiet, std::chrono::steady_clock::time_point::max());
    }

    // Everything that arrives within `span`, however much keeps arriving.
    std::vector<Datagram> receiveFor(std::chrono::milliseconds span) {
        return receiveUntil(span, std::chrono::steady_clock::now() + span);
    }

  private:
    std::vector<Datagram> receiveUntil(std::chrono::milliseconds quiet,
                                       std::chrono::steady_clock::time_point end) {
        using namespace std::chrono;
        std::vector<Datagram> got;
        pollfd p{fd_, POLLIN, 0};
        // Poll timeout in ms. With no end it is the quiet period; otherwise it is the smaller of
        // quiet and the time left, clamped to 0..60000. For example, receiveFor(1s) after 700 ms
        // waits at most 300 ms, and a past end polls without waiting.
        auto wait = [&] {
            auto left = duration_cast<milliseconds>(end - steady_clock::now());
            if (end == steady_clock::time_point::max()) left = quiet;
            return static_cast<int>(std::clamp<int64_t>(std::min(left, quiet).count(), 0, 60000));
        };
        // Collection stops on a timeout (0) or a poll error (below 0).
        while (poll(&p, 1, wait()) > 0) {
            Datagram d;
            // Reads take at most 2048 bytes; recvfrom cuts a longer datagram to that size.
            d.bytes.resize(2048);
            sockaddr_in from{};
            socklen_t length = sizeof from;
            ssize_t n = recvfrom(fd_, d.bytes.data(), d.bytes.size(), 0,
                                 reinterpret_cast<sockaddr *>(&from), &length);
            // A receive error ends collection with what has arrived so far.
            if (n < 0) break;
            d.bytes.resize(static_cast<size_t>(n));
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            d.from = text;
            d.port = ntohs(from.sin_port);
            d.at = std::chrono::steady_clock::now();
            got.push_back(std::move(d));
        }
        return got;
    }

    int fd_ = -1;
};

} // namespace qs::emulator
