/*
 * Tests the class 2 request and reply layer against a scripted network and clock:
 * unicastExchange's retransmission schedule and reply matching, broadcastExchange's collection of
 * search answers, and exchangeAll running many queries from one socket. Each test scripts
 * FakeNetwork in three ways: through `peer`, which returns the datagrams that answer each send;
 * through `drips`, datagrams that keep arriving on their own; and through failure flags.
 * answering(d, body) builds a reply that carries the request's sequence number. Elapsed times are
 * read from FakeClock and checked to the millisecond.
 */
#include "class2/exchange.h"

#include "fake_platform.h"
#include "reply_builder.h"

#include <gtest/gtest.h>

using namespace qs;
using namespace qs::class2;
using namespace qs::test;

namespace {

// Any fixed bytes serve as the request; the checks of the sent bytes show they go out unchanged.
const std::vector<uint8_t> kRequest(20, 0x42);
constexpr uint32_t kRouter = 0x0A4D000B;
constexpr uint32_t kStranger = 0x0A4D00EE;

// A search answer: 56 bytes, told apart by its filling.
std::vector<uint8_t> answer(uint8_t fill) {
    return std::vector<uint8_t>(56, fill);
}

struct ExchangeTest : ::testing::Test {
    FakeClock clock;
    FakeNetwork net{clock};
};

} // namespace

TEST_F(ExchangeTest, SilenceIsSentFourTimesOneSecondApart) {
    const int64_t start = clock.nowMs();
    Reply r = unicastExchange(net, clock, kRouter, kRequest);
    EXPECT_EQ(r.transport, kNoReply);
    EXPECT_EQ(failureCode(r), KZV_E_NO_ANSWER);
    auto sent = net.sent();
    ASSERT_EQ(sent.size(), 4u);
    for (size_t i = 0; i < sent.size(); ++i) {
        // Sends go out at 0, 1000, 2000 and 3000 ms, and the exchange gives up at 4000 ms, one
        // second after the last.
        EXPECT_EQ(sent[i].atMs - start, int64_t(1000 * i));
        EXPECT_EQ(sent[i].to, kRouter);
        EXPECT_EQ(sent[i].port, 4449);
        EXPECT_EQ(sent[i].bytes, kRequest); // the same datagram, same sequence number
        EXPECT_FALSE(sent[i].broadcastSocket);
    }
    EXPECT_EQ(clock.nowMs() - start, 4000);
}

TEST_F(ExchangeTest, ReplyToARetransmissionIsTaken) {
    int sends = 0;
    net.peer = [&](uint32_t, const std::vector<uint8_t> &d) -> std::vector<Datagram> {
        // The peer stays silent for the first two sends and answers the third at once, before the
        // fourth is due, so only three sends go out.
        if (++sends < 3) return {};
        return {Datagram{kRouter, answering(d, std::vector<uint8_t>(80, 1))}};
    };
    Reply r = unicastExchange(net, clock, kRouter, kRequest);
    EXPECT_EQ(r.transport, kReplied);
    EXPECT_EQ(r.bytes.size(), 80u);
    EXPECT_EQ(net.sent().size(), 3u);
}

TEST_F(ExchangeTest, SocketFailuresAreNotRetried) {
    struct Case {
        const char *name;
        // A pointer to member lets one loop switch on each failure flag of a fresh network in
        // turn.
        bool FakeNetwork::*flag;
    } cases[] = {{"open", &FakeNetwork::failOpen},
                 {"send", &FakeNetwork::failSend},
                 {"wait", &FakeNetwork::failWait},
                 {"receive", &FakeNetwork::failReceive}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeNetwork n{clock};
        n.peer = [](uint32_t, const std::vector<uint8_t> &d) {
            return std::vector<Datagram>{{kRouter, answering(d, std::vector<uint8_t>(18, 0))}};
        };
        n.*c.flag = true;
        Reply r = unicastExchange(n, clock, kRouter, kRequest);
        EXPECT_EQ(r.transport, kSocketFailure);
        EXPECT_EQ(failureCode(r), KZV_E_FAIL);
        // A socket failure ends the exchange at once, after at most one send; there is none when
        // the open fails.
        EXPECT_LE(n.sent().size(), 1u);
    }
}

TEST_F(ExchangeTest, OversizedReplyIsFlaggedTruncated) {
    net.peer = [](uint32_t, const std::vector<uint8_t> &d) {
        // 56 bytes delivered, but the datagram was 1400 long: must not pass as a 56-byte reply.
        return std::vector<Datagram>{{kRouter, answering(d, std::vector<uint8_t>(56, 1)), 1400}};
    };
    Reply r = unicastExchange(net, clock, kRouter, kRequest);
    EXPECT_EQ(r.transport, kReplied);
    EXPECT_TRUE(r.truncated);
}

TEST_F(ExchangeTest, BroadcastKeepsOneEntryPerSenderWithItsLaterDatagram) {
    net.peer = [](uint32_t to, const std::vector<uint8_t> &) {
        // The search goes to the limited broadcast address 255.255.255.255.
        EXPECT_EQ(to, 0xFFFFFFFFu);
        // Sender 1 answers twice: its entry keeps its first position but takes the later bytes,
        // answer(3).
        return std::vector<Datagram>{
            {1, answer(1)}, {2, answer(2)}, {1, answer(3)}, {3, answer(4)}};
    };
    std::vector<Sender> senders;
    const int64_t start = clock.nowMs();
    EXPECT_EQ(broadcastExchange(net, clock, kRequest, senders), kReplied);
    ASSERT_EQ(senders.size(), 3u);
    EXPECT_EQ(senders[0].address, 1u);
    EXPECT_EQ(senders[0].bytes, answer(3));
    EXPECT_EQ(senders[1].address, 2u);
    EXPECT_EQ(senders[2].address, 3u);
    EXPECT_EQ(net.sent().size(), 1u);
    EXPECT_TRUE(net.sent()[0].broadcastSocket);
    // All answers arrive at once, so collection ends one second after them.
    EXPECT_EQ(clock.nowMs() - start, 1000); // one second of silence ends the collection
}

TEST_F(ExchangeTest, BroadcastIgnoresSendersBeyondSixtyFour) {
    net.peer = [](uint32_t, const std::vector<uint8_t> &) {
        std::vector<Datagram> all;
        // There are 70 distinct senders; only the first 64 get entries, so senders.back() is
        // sender 64.
        for (uint32_t a = 1; a <= 70; ++a)
            all.push_back({a, answer(uint8_t(a))});
        // Sender 5 already holds index 4, so its later datagram replaces its bytes even though the
        // list is full.
        all.push_back({5, answer(0xEE)}); // a known sender still updates its entry
        return all;
    };
    std::vector<Sender> senders;
    EXPECT_EQ(broadcastExchange(net, clock, kRequest, senders), kReplied);
    ASSERT_EQ(senders.size(), 64u);
    EXPECT_EQ(senders.back().address, 64u);
    EXPECT_EQ(senders[4].bytes, answer(0xEE));
}

TEST_F(ExchangeTest, BroadcastSocketFailures) {
    for (bool FakeNetwork::*flag :
         {&FakeNetwork::failOpen, &FakeNetwork::failSend, &FakeNetwork::failWait}) {
        FakeNetwork n{clock};
        n.*flag = true;
        std::vector<Sender> senders;
        EXPECT_EQ(broadcastExchange(n, clock, kRequest, senders), kSocketFailure);
    }
}

// Each case changes one thing about the forgery: the sending host, the sending port, the sequence
// number or the length. Only a reply from the router's address and port 4449 that carries the
// request's sequence number is taken.
TEST_F(ExchangeTest, OnlyTheRouterItselfAnswersARequest) {
    // The router takes 300 ms; each forgery arrives first and carries what a stranger who
    // overheard the request could put in it.
    const std::vector<uint8_t> routerReply(80, 0x77);
    struct Case {
        const char *name;
        uint32_t from;
        uint16_t fromPort;
        bool sameSequence;
        size_t length;
    } cases[] = {
        {"another host", kStranger, 4449, true, 80},
        {"the router's address, another port", kRouter, 5000, true, 80},
        {"the router's address and port, another sequence number", kRouter, 4449, false, 80},
        {"too short to carry a sequence number", kRouter, 4449, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeNetwork n{clock};
        n.peer = [&](uint32_t, const std::vector<uint8_t> &d) {
            std::vector<uint8_t> forged(c.length, 0x55);
            if (c.sameSequence) forged = answering(d, forged);
            // The fields are sender, bytes, real length, sending port and delay in ms after the
            // send: the forgery arrives at 10 ms and the router's reply at 300 ms.
            return std::vector<Datagram>{{c.from, forged, 0, c.fromPort, 10},
                                         {kRouter, answering(d, routerReply), 0, 4449, 300}};
        };
        const int64_t start = clock.nowMs();
        Reply r = unicastExchange(n, clock, kRouter, kRequest);
        EXPECT_EQ(r.transport, kReplied);
        EXPECT_EQ(r.bytes, answering(kRequest, routerReply));
        // The forgery at 10 ms neither ends nor restarts the wait, so the reply is taken at 300 ms
        // without a retransmission.
        EXPECT_EQ(clock.nowMs() - start, 300);
        EXPECT_EQ(n.sent().size(), 1u);
    }
}

TEST_F(ExchangeTest, JunkNeitherEndsNorLengthensTheWaitForASilentRouter) {
    struct Case {
        const char *name;
        Datagram junk;
        int64_t every;
    } cases[] = {
        {"another host, every 0.8 s", {kStranger, std::vector<uint8_t>(80, 1)}, 800},
        {"another host, every 0.1 s", {kStranger, std::vector<uint8_t>(80, 1)}, 100},
        {"the router's address from another port", {kRouter, kRequest, 0, 5000}, 999},
        {"the router's port with an old sequence number", {kRouter, {0, 0, 1}}, 300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeNetwork n{clock};
        // The junk starts at 100 ms and repeats every `every` ms.
        n.drips.push_back(Drip{c.junk, 100, c.every});
        const int64_t start = clock.nowMs();
        Reply r = unicastExchange(n, clock, kRouter, kRequest);
        EXPECT_EQ(r.transport, kNoReply);
        auto sent = n.sent();
        ASSERT_EQ(sent.size(), 4u);
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(sent[i].atMs - start, int64_t(1000 * i));
        EXPECT_EQ(clock.nowMs() - start, 4000);
    }
}

TEST_F(ExchangeTest, ManyQueriesTakeNoLongerThanOne) {
    // Ten hosts that never answer and one router that answers its second send, all from one
    // socket: the ten give up together four seconds after the first send, not one after another.
    std::vector<Query> queries;
    for (uint32_t i = 0; i < 11; ++i)
        queries.push_back(Query{kRouter + i, {uint8_t(0), uint8_t(i + 1), 0x41, 0x04}});
    int routerSends = 0;
    net.peer = [&](uint32_t to, const std::vector<uint8_t> &d) -> std::vector<Datagram> {
        // Only kRouter + 5, the sixth query, answers, and only to its second send, 20 ms after
        // that send.
        if (to != kRouter + 5 || ++routerSends < 2) return {};
        return {{to, answering(d, std::vector<uint8_t>(42, 9)), 0, 4449, 20}};
    };
    const int64_t start = clock.nowMs();
    auto replies = exchangeAll(net, clock, queries);
    ASSERT_EQ(replies.size(), 11u);
    for (size_t i = 0; i < replies.size(); ++i)
        EXPECT_EQ(replies[i].transport, i == 5 ? kReplied : kNoReply) << i;
    EXPECT_EQ(replies[5].bytes, answering(queries[5].request, std::vector<uint8_t>(42, 9)));
    // All eleven queries run on one schedule, so the whole run ends at 4000 ms, as a single
    // exchange would.
    EXPECT_EQ(clock.nowMs() - start, 4000);
    // Ten silent hosts get four sends each, plus the router's two sends.
    EXPECT_EQ(net.sent().size(), 10u * 4 + 2);
}

TEST_F(ExchangeTest, QueriesEndAtTheirDeadline) {
    std::vector<Query> queries{{kRouter, kRequest}, {kRouter + 1, kRequest}};
    const int64_t start = clock.nowMs();
    // The optional deadline is an absolute clock time: start + 2500 cuts the schedule after the
    // round of sends at 2000 ms.
    auto replies = exchangeAll(net, clock, queries, start + 2500);
    EXPECT_EQ(replies[0].transport, kNoReply);
    EXPECT_EQ(replies[1].transport, kNoReply);
    EXPECT_EQ(clock.nowMs() - start, 2500);
    EXPECT_EQ(net.sent().size(), 2u * 3); // sent at 0, 1 and 2 s
}

TEST_F(ExchangeTest, SearchCollectionIgnoresWhatCannotBeAnAnswer) {
    // The router answers at once; junk keeps arriving at the search's port all the while.
    struct Case {
        const char *name;
        Datagram junk;
    } cases[] = {
        {"another port", {kStranger, answer(0xAA), 0, 5000}},
        {"the routers' port, not a search answer", {kStranger, std::vector<uint8_t>(20, 1)}},
        {"the routers' port, too long for the buffer", {kStranger, answer(0xAA), 2000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeNetwork n{clock};
        n.peer = [](uint32_t, const std::vector<uint8_t> &) {
            return std::vector<Datagram>{{kRouter, answer(1)}};
        };
        // The junk starts at 200 ms, repeats every 800 ms and is delivered only to broadcast
        // sockets.
        n.drips.push_back(Drip{c.junk, 200, 800, Drip::BroadcastSockets});
        std::vector<Sender> senders;
        const int64_t start = clock.nowMs();
        EXPECT_EQ(broadcastExchange(n, clock, kRequest, senders), kReplied);
        ASSERT_EQ(senders.size(), 1u);
        EXPECT_EQ(senders[0].address, kRouter);
        // The junk neither adds an entry nor pushes back the end of the second of silence that
        // follows the router's answer at 0 ms.
        EXPECT_EQ(clock.nowMs() - start, 1000); // a second after the router's answer
    }
}

TEST_F(ExchangeTest, SearchCollectionEndsAtItsDeadlineWhatEverKeepsAnswering) {
    // A host that answers the search again and again, each time within the second.
    net.drips.push_back(Drip{{kStranger, answer(0xAA)}, 0, 800, Drip::BroadcastSockets});
    std::vector<Sender> senders;
    const int64_t start = clock.nowMs();
    EXPECT_EQ(broadcastExchange(net, clock, kRequest, senders, start + 2000), kReplied);
    EXPECT_EQ(clock.nowMs() - start, 2000);
    // Repeated answers from one host still make one entry.
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0].address, kStranger);
}
