/*
 * Implements the fake sockets, thread runner and platform switch on a clock that moves only when a
 * wait or sleep advances it. A socket's sends are logged and answered at once by the peer for
 * their port. The answers queue by arrival time beside the drips fixed when the socket opened.
 */
#include "fake_platform.h"

#include "quaystone/quaystone.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qs::test {

std::unique_ptr<UdpSocket> FakeNetwork::openUdp(bool broadcast) {
    if (throwOnOpen) throw std::bad_alloc();
    if (failOpen) return nullptr;
    return std::make_unique<FakeSocket>(*this, broadcast);
}

// Drips are copied at opening, so drips added later never reach this socket; each first arrives
// firstMs after now.
FakeSocket::FakeSocket(FakeNetwork &net, bool broadcast) : net_(net), broadcast_(broadcast) {
    ++net_.openSockets;
    const int64_t now = net_.clock_.nowMs();
    for (const Drip &d : net_.drips) {
        if (d.target == Drip::BroadcastSockets && !broadcast) continue;
        if (d.target == Drip::UnicastSockets && broadcast) continue;
        drips_.push_back(Arrival{now + d.firstMs, d.datagram});
        dripEvery_.push_back(d.everyMs);
    }
}

bool FakeSocket::sendTo(uint32_t address, uint16_t port, const uint8_t *data, size_t length) {
    if (net_.failSend) return false;
    std::vector<uint8_t> bytes(data, data + length);
    const int64_t now = net_.clock_.nowMs();
    {
        std::lock_guard lock(net_.mutex_);
        net_.sent_.push_back(SentDatagram{now, address, port, bytes, broadcast_});
    }
    const Peer &peer = port == 4449 ? net_.peer : net_.tftpPeer;
    if (peer)
        for (auto &d : peer(address, bytes)) {
            const int64_t at = now + d.delayMs;
            // Inserting before the first later arrival keeps the inbox sorted and keeps answers
            // due at the same time in sending order.
            auto pos = std::find_if(inbox_.begin(), inbox_.end(),
                                    [at](const Arrival &a) { return a.atMs > at; });
            inbox_.insert(pos, Arrival{at, std::move(d)});
        }
    return true;
}

const FakeSocket::Arrival *FakeSocket::next() const {
    const Arrival *first = inbox_.empty() ? nullptr : &inbox_.front();
    for (const Arrival &d : drips_)
        if (!first || d.atMs < first->atMs) first = &d;
    return first;
}

int FakeSocket::waitReadable(int timeoutMs) {
    if (net_.failWait) return -1;
    const int64_t now = net_.clock_.nowMs();
    const Arrival *a = next();
    // With now 1000, an arrival at 1300 and timeout 500 the clock jumps to 1300 and 1 is returned;
    // with timeout 200 it moves to 1200 and 0 is returned.
    if (a && a->atMs <= now + timeoutMs) {
        if (a->atMs > now) net_.clock_.advance(a->atMs - now);
        return 1;
    }
    net_.clock_.advance(timeoutMs);
    return 0;
}

bool FakeSocket::receive(uint8_t *buffer, size_t capacity, Received &info) {
    const Arrival *a = next();
    if (net_.failReceive || !a || a->atMs > net_.clock_.nowMs()) return false;
    Datagram d = a->datagram;
    if (!inbox_.empty() && a == &inbox_.front()) {
        inbox_.pop_front();
    } else {
        const size_t i = static_cast<size_t>(a - drips_.data());
        // A drip is rescheduled rather than removed, so it never runs out.
        drips_[i].atMs += dripEvery_[i];
    }
    size_t n = std::min(capacity, d.bytes.size());
    std::memcpy(buffer, d.bytes.data(), n);
    info.length = d.realLength ? d.realLength : d.bytes.size();
    info.truncated = info.length > capacity;
    info.fromAddress = d.from;
    info.fromPort = d.fromPort;
    return true;
}

bool ManualThreads::startDetached(std::function<void()> body) {
    if (throwOnCreate) throw std::bad_alloc();
    if (failCreate) return false;
    if (whileStarting) whileStarting();
    pending_.push_back(std::move(body));
    return true;
}

bool ManualThreads::runAndWait(std::function<void()> body) {
    if (throwOnCreate) throw std::bad_alloc();
    if (failCreate) return false;
    body();
    return true;
}

int ManualThreads::runPending() {
    int n = 0;
    // Bodies queued while others run are run too, since emptiness is checked after each one.
    while (!pending_.empty()) {
        auto body = std::move(pending_.front());
        pending_.pop_front();
        body();
        ++n;
    }
    return n;
}

FakePlatform::FakePlatform() {
    KZV_Cleanup();
    setPlatform(Platform{&clock, &network, &threads, &poster});
}

FakePlatform::~FakePlatform() {
    // Queued detached work runs while the fakes are still installed, before cleanup and the real
    // platform's return.
    threads.runPending();
    KZV_Cleanup();
    setPlatform(systemPlatform());
}

} // namespace qs::test
