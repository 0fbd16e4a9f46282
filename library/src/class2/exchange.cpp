/*
 * Carries out the class 2 datagram exchanges over the Network and Clock interfaces. exchangeAll
 * sends every query from one socket and resends each on its own schedule until it is answered, its
 * sends run out, or endMs passes; unicastExchange is exchangeAll with a single query and no
 * deadline. broadcastExchange sends one search to the broadcast address and collects the senders
 * that pass answersSearch until a wait passes without one. A datagram that fails the filters only
 * loops back to the same deadline, and failureCode maps an unanswered Reply to the library's
 * result codes.
 */
#include "class2/exchange.h"

#include "class2/datagram.h"

#include <algorithm>
#include <climits>

namespace qs::class2 {

namespace {

constexpr uint32_t kBroadcastAddress = 0xFFFFFFFF;

// Sizes the buffer to kReceiveBuffer before each receive, then cuts it to the received length, or
// keeps the whole buffer when the datagram was truncated. Returns false only when the receive
// fails, which every caller treats as a socket failure.
bool receiveOne(UdpSocket &sock, std::vector<uint8_t> &bytes, Received &info) {
    bytes.assign(kReceiveBuffer, 0);
    if (!sock.receive(bytes.data(), bytes.size(), info)) return false;
    bytes.resize(info.truncated ? kReceiveBuffer : info.length);
    return true;
}

// The wait from now until `untilMs`, as the socket layer takes it.
int msUntil(int64_t untilMs, int64_t nowMs) {
    // A deadline already past gives 0, so the wait only polls. kNoDeadline minus now is far above
    // INT_MAX and is cut to INT_MAX, so the cast cannot wrap. Example: untilMs 5000 and nowMs 5300
    // give 0.
    return static_cast<int>(std::clamp<int64_t>(untilMs - nowMs, 0, INT_MAX));
}

bool sendQuery(UdpSocket &sock, const Query &q) {
    return sock.sendTo(q.address, kPort, q.request.data(), q.request.size());
}

} // namespace

// Compares the first two bytes of the datagram and of the request, where the sequence number lies.
// A datagram or request shorter than two bytes never matches.
bool answers(const Query &q, uint32_t fromAddress, uint16_t fromPort,
             std::span<const uint8_t> datagram) {
    return fromAddress == q.address && fromPort == kPort && datagram.size() >= 2 &&
           q.request.size() >= 2 && datagram[0] == q.request[0] && datagram[1] == q.request[1];
}

// Any source address passes here. Only a whole datagram of exactly kSearchReplySize from kPort
// counts.
bool answersSearch(uint16_t fromPort, size_t length, bool truncated) {
    return fromPort == kPort && !truncated && length == kSearchReplySize;
}

std::vector<Reply> exchangeAll(Network &net, Clock &clock, const std::vector<Query> &queries,
                               int64_t endMs) {
    // Every reply starts as kNoReply, so a query that closes unanswered needs no write.
    std::vector<Reply> replies(queries.size());
    struct Pending {
        bool open = true;
        int sends = 0;
        int64_t dueMs = 0; // when it is sent again, or given up
    };
    std::vector<Pending> pending(queries.size());
    size_t open = queries.size();
    // Marks only the queries still open; replies that already arrived are kept.
    auto failAll = [&] {
        for (size_t i = 0; i < queries.size(); ++i)
            if (pending[i].open) replies[i].transport = kSocketFailure;
        return replies;
    };
    // With no queries, no socket is opened and the empty vector is returned.
    if (open == 0) return replies;
    auto sock = net.openUdp(false);
    if (!sock) return failAll();
    for (size_t i = 0; i < queries.size(); ++i) {
        if (!sendQuery(*sock, queries[i])) return failAll();
        pending[i].sends = 1;
        pending[i].dueMs = clock.nowMs() + kWaitMs;
    }
    std::vector<uint8_t> bytes;
    while (open > 0) {
        int64_t now = clock.nowMs();
        int64_t next = endMs;
        for (size_t i = 0; i < queries.size(); ++i) {
            Pending &p = pending[i];
            if (!p.open) continue;
            // At endMs every open query closes. Otherwise a query closes once its wait after the
            // last send ends and it has been sent kRetransmissions + 1 times. Example: with
            // kRetransmissions 3, sends go out at 0, 1000, 2000 and 3000 ms, and the query closes
            // at 4000 with sends 4.
            if (now >= endMs || (now >= p.dueMs && p.sends > kRetransmissions)) {
                p.open = false; // unanswered: the reply keeps kNoReply
                --open;
                continue;
            }
            if (now >= p.dueMs) {
                // Same datagram, same sequence number: a late answer to an earlier send counts.
                if (!sendQuery(*sock, queries[i])) return failAll();
                ++p.sends;
                p.dueMs = now + kWaitMs;
            }
            // next becomes the earliest due time of the open queries, capped at endMs.
            next = std::min(next, p.dueMs);
        }
        if (open == 0) break;
        int w = sock->waitReadable(msUntil(next, now));
        if (w < 0) return failAll();
        // On timeout, the loop runs again so that due queries are resent or closed.
        if (w == 0) continue;
        Received info;
        if (!receiveOne(*sock, bytes, info)) return failAll();
        // A datagram goes to at most the first open query it answers. A repeat for a query already
        // closed is dropped.
        for (size_t i = 0; i < queries.size(); ++i) {
            if (!pending[i].open || !answers(queries[i], info.fromAddress, info.fromPort, bytes))
                continue;
            replies[i].bytes = bytes;
            replies[i].truncated = info.truncated;
            replies[i].transport = kReplied;
            pending[i].open = false;
            --open;
            break;
        }
    }
    return replies;
}

Reply unicastExchange(Network &net, Clock &clock, uint32_t address,
                      const std::vector<uint8_t> &request) {
    return exchangeAll(net, clock, {Query{address, request}}).front();
}

int broadcastExchange(Network &net, Clock &clock, const std::vector<uint8_t> &request,
                      std::vector<Sender> &collection, int64_t endMs) {
    auto sock = net.openUdp(true);
    if (!sock) return kSocketFailure;
    if (!sock->sendTo(kBroadcastAddress, kPort, request.data(), request.size()))
        return kSocketFailure;
    int64_t quietUntil = clock.nowMs() + kWaitMs;
    for (;;) {
        const int64_t now = clock.nowMs();
        const int64_t until = std::min(quietUntil, endMs);
        if (now >= until) return kReplied;
        int w = sock->waitReadable(msUntil(until, now));
        if (w < 0) return kSocketFailure;
        if (w == 0) continue;
        Sender s;
        Received info;
        if (!receiveOne(*sock, s.bytes, info)) return kSocketFailure;
        if (!answersSearch(info.fromPort, info.length, info.truncated)) continue;
        quietUntil = clock.nowMs() + kWaitMs;
        s.address = info.fromAddress;
        s.truncated = info.truncated;
        bool known = false;
        // A sender already in the collection is replaced by its newest answer and keeps its place.
        // Entries the caller passed in count toward kMaxSenders.
        for (auto &c : collection) {
            if (c.address == s.address) {
                c = std::move(s);
                known = true;
                break;
            }
        }
        // Further senders are ignored once the collection is full; the search still waits for
        // the second of silence so that late repeats do not leak into the next exchange.
        if (!known && collection.size() < kMaxSenders) collection.push_back(std::move(s));
    }
}

int failureCode(const Reply &r) {
    // kSocketFailure and any other transport outcome give KZV_E_FAIL.
    return r.transport == kNoReply ? KZV_E_NO_ANSWER : KZV_E_FAIL;
}

} // namespace qs::class2
