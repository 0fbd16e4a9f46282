// Datagram exchanges with class 2 routers: one broadcast collection and unicast request/reply
// with retransmission.
//
// Anyone on the LAN can send to the PC, so a datagram counts only when it comes from whom the
// request went to: a reply from the router's address and port with the request's sequence
// number, a search answer from the routers' port. Anything else is dropped unseen, and every
// wait runs to a moment fixed when it began, so what is dropped can neither end a wait nor
// make it last longer.
#pragma once

#include "os/platform.h"
#include "quaystone/quaystone.h"

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace qs::class2 {

// Transport outcomes.
constexpr int kReplied = 0;
constexpr int kSocketFailure = -2;
constexpr int kNoReply = -3;

constexpr int kWaitMs = 1000;
constexpr int kRetransmissions = 3;
constexpr size_t kMaxSenders = 64;
constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::max();

struct Reply {
    int transport = kNoReply;
    std::vector<uint8_t> bytes; // the datagram as received, cut to the receive buffer
    bool truncated = false;     // it did not fit the receive buffer
};

struct Sender {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
    bool truncated = false;
};

// One request to one router.
struct Query {
    uint32_t address = 0;
    std::vector<uint8_t> request;
};

// Whether a datagram received from (address, port) answers `q`: it must come from the router's
// address and port and carry the request's sequence number.
bool answers(const Query &q, uint32_t fromAddress, uint16_t fromPort,
             std::span<const uint8_t> datagram);

// Whether a datagram received from `fromPort` can be an answer to the search.
bool answersSearch(uint16_t fromPort, size_t length, bool truncated);

// Sends the request up to four times, a second apart, until its reply arrives.
Reply unicastExchange(Network &net, Clock &clock, uint32_t address,
                      const std::vector<uint8_t> &request);

// Runs every query at once from one socket, each with its own four sends a second apart, so
// that many routers take no longer than one. Queries still unanswered at `endMs` count as
// unanswered. The replies come back in the order of the queries.
std::vector<Reply> exchangeAll(Network &net, Clock &clock, const std::vector<Query> &queries,
                               int64_t endMs = kNoDeadline);

// Sends request to 255.255.255.255 once and collects the search answers that arrive until a
// second passes without one, or until `endMs`. Returns kReplied (even with nothing collected)
// or kSocketFailure.
int broadcastExchange(Network &net, Clock &clock, const std::vector<uint8_t> &request,
                      std::vector<Sender> &collection, int64_t endMs = kNoDeadline);

// The library's result code for a failed exchange: -101 for silence, -1 otherwise.
int failureCode(const Reply &r);

} // namespace qs::class2
