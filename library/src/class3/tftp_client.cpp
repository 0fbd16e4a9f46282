/*
 * Drives a transfer state machine, UnicastTransfer or BroadcastRead, over a UDP socket. It sends
 * the first packet, then alternates between waiting for datagrams, feeding them to the transfer
 * and sending any reply the transfer returns, until the transfer stops running. A quiet deadline
 * one second ahead moves on only when the transfer's progress counter changes or a retransmission
 * goes out; once it passes, onSilence decides what happens next. Any socket failure ends the run
 * with kTransferSocketFailure; otherwise the transfer's own final status is returned.
 */
#include "class3/tftp_client.h"

#include <algorithm>
#include <array>
#include <climits>

namespace qs::class3 {

namespace {

constexpr int kWaitMs = 1000;

bool sendOut(UdpSocket &sock, const Outgoing &o) {
    return sock.sendTo(o.to.address, o.to.port, o.bytes.data(), o.bytes.size());
}

// Clamped so waitReadable gets a non-negative int: until 5000 and now 4200 give 800, and a
// deadline already past gives 0.
int msUntil(int64_t untilMs, int64_t nowMs) {
    return static_cast<int>(std::clamp<int64_t>(untilMs - nowMs, 0, INT_MAX));
}

// One received datagram, or nothing when the socket failed. A datagram too long for the buffer
// cannot be a packet of ours; it is handed on empty so that it reads as an unknown packet.
template <typename Handle> bool receiveInto(UdpSocket &sock, Handle handle) {
    std::array<uint8_t, kTftpBuffer> buffer{};
    Received info;
    if (!sock.receive(buffer.data(), buffer.size(), info)) return false;
    // A truncated datagram is handed on as zero bytes.
    std::span<const uint8_t> bytes(buffer.data(), info.truncated ? 0 : info.length);
    handle(Endpoint{info.fromAddress, info.fromPort}, bytes);
    return true;
}

} // namespace

int runTransfer(Network &net, Clock &clock, UnicastTransfer &transfer) {
    auto sock = net.openUdp(false);
    if (!sock || !sendOut(*sock, transfer.start())) return kTransferSocketFailure;
    int64_t quietUntil = clock.nowMs() + kWaitMs;
    while (transfer.status() == kTransferRunning) {
        const int64_t now = clock.nowMs();
        std::optional<Outgoing> out;
        if (now >= quietUntil) {
            out = transfer.onSilence();
            if (out) quietUntil = now + kWaitMs;
        } else {
            int w = sock->waitReadable(msUntil(quietUntil, now));
            if (w < 0) return kTransferSocketFailure;
            // A timed-out wait loops back; by then the quiet deadline has passed and onSilence
            // runs.
            if (w == 0) continue;
            // Taking the progress snapshot first means datagrams that do not move the transfer on,
            // a stranger's included, leave the deadline where it is.
            const uint32_t before = transfer.progress();
            if (!receiveInto(*sock, [&](Endpoint from, std::span<const uint8_t> b) {
                    out = transfer.onDatagram(from, b);
                }))
                return kTransferSocketFailure;
            if (transfer.progress() != before) quietUntil = clock.nowMs() + kWaitMs;
        }
        if (out && !sendOut(*sock, *out)) return kTransferSocketFailure;
    }
    return transfer.status();
}

int runBroadcast(Network &net, Clock &clock, BroadcastRead &read, int64_t endMs,
                 const SettledSink &settled) {
    auto handOn = [&] {
        if (!settled) return;
        for (const TransferResult &r : read.takeSettled())
            settled(r);
    };
    auto sock = net.openUdp(true);
    if (!sock || !sendOut(*sock, read.start())) return kTransferSocketFailure;
    int64_t quietUntil = clock.nowMs() + kWaitMs;
    while (read.status() == kTransferRunning) {
        const int64_t now = clock.nowMs();
        // The wait stops at whichever comes first: quietUntil 7000 and endMs 6500 end it at 6500.
        const int64_t until = std::min(quietUntil, endMs);
        if (now >= until) {
            read.onSilence();
            // After silence or the end, whatever has settled is handed on before the read's status
            // is checked again.
            handOn();
            continue;
        }
        int w = sock->waitReadable(msUntil(until, now));
        if (w < 0) return kTransferSocketFailure;
        if (w == 0) continue;
        std::optional<Outgoing> out;
        const uint32_t before = read.progress();
        if (!receiveInto(*sock, [&](Endpoint from, std::span<const uint8_t> b) {
                out = read.onDatagram(from, b);
            }))
            return kTransferSocketFailure;
        if (read.progress() != before) quietUntil = clock.nowMs() + kWaitMs;
        // The acknowledgement goes first: it is what the router waits for.
        if (out && !sendOut(*sock, *out)) return kTransferSocketFailure;
        // Handing on comes after the acknowledgement, so a slow sink does not delay the router.
        if (read.progress() != before) handOn();
    }
    return read.status();
}

} // namespace qs::class3
