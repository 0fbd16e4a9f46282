// A LAN with strangers on it: hosts that are no router answer the search and fall silent, keep
// sending junk at the library's sockets, or answer a request before the router does. Whatever
// they send, the routers' answers are the ones taken and every call ends within its bound. All
// times are read from the fake clock.
#include "quaystone/quaystone.h"

#include "class3/tftp_packet.h"
#include "fake_class3_router.h"
#include "fake_router.h"

#include <gtest/gtest.h>

using namespace qs::test;

namespace {

constexpr uint32_t kRouter = 0x0A4D0002;
constexpr uint32_t kRouter3 = 0x0A4D0031;
constexpr uint32_t kStranger = 0x0A4D00EE;
const NotifyTarget kTarget{9, 1034};

// The most a whole discovery may take, whatever the LAN sends.
constexpr int64_t kDiscoveryBoundMs = 8000;

struct HostileLan : ::testing::Test {
    FakeRouters class2;
    FakeClass3Network class3{fake.clock};
    FakePlatform fake;

    void SetUp() override {
        fake.network.peer = class2.peer();
        fake.network.tftpPeer = class3.peer();
    }

    struct Found {
        int64_t tookMs = 0;
        std::vector<uint32_t> addresses;
    };
    Found discover() {
        const int64_t start = fake.clock.nowMs();
        EXPECT_EQ(KZV_Find(&kTarget, 64), KZV_OK);
        fake.threads.runPending();
        Found f{fake.clock.nowMs() - start, {}};
        EXPECT_EQ(fake.poster.posts(), (std::vector<Post>{{9, 1034, 0, 0}}));
        RouterRecord out[64];
        int32_t count = 0;
        EXPECT_EQ(KZV_GetInformation(out, &count), KZV_OK);
        for (int32_t i = 0; i < count; ++i)
            f.addresses.push_back(out[i].address);
        return f;
    }
};

std::vector<uint8_t> junk(size_t n) {
    return std::vector<uint8_t>(n, 0x01);
}

} // namespace

TEST_F(HostileLan, HostsThatAnswerTheSearchAndThenNothingDoNotAddUp) {
    class2.add(FakeRouter{.address = kRouter, .name = "router"});
    for (uint32_t i = 0; i < 10; ++i)
        class2.add(FakeRouter{.address = kStranger + i, .name = "mute", .searchOnly = true});
    class3.add(FakeClass3Router{.address = kRouter3});
    Found f = discover();
    // The collection ends a second after the answers; the ten information requests go out
    // together and are given up together four seconds later; the class 3 collection ends a
    // second after its router's answer. One after another they would take 42 s.
    EXPECT_EQ(f.tookMs, 1000 + 4000 + 1000);
    EXPECT_EQ(f.addresses, (std::vector<uint32_t>{kRouter, kRouter3}));
}

TEST_F(HostileLan, JunkAtTheSearchsPortDoesNotKeepDiscoveryGoing) {
    struct Case {
        const char *name;
        std::vector<Drip> drips;
        int64_t tookMs;
    } cases[] = {
        // Ignored everywhere: both collections end a second after their routers' answers.
        {"junk from the routers' port",
         {{{kStranger, junk(20)}, 0, 800, Drip::BroadcastSockets}},
         2000},
        {"junk from another port, every 0.1 s",
         {{{kStranger, junk(56), 0, 5000}, 0, 100, Drip::BroadcastSockets}},
         2000},
        // A host that answers the search again and again: the class 2 collection runs to its
        // end at 2 s, the host's information request is given up at 6 s, and the class 3
        // collection ends a second after its router's answer.
        {"search answers, every 0.8 s",
         {{{kStranger, searchReply(kStranger, 0xFFFFFF00, "again")},
           0,
           800,
           Drip::BroadcastSockets}},
         7000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform local;
        FakeRouters routers;
        routers.add(FakeRouter{.address = kRouter});
        FakeClass3Network routers3{local.clock};
        routers3.add(FakeClass3Router{.address = kRouter3});
        local.network.peer = routers.peer();
        local.network.tftpPeer = routers3.peer();
        local.network.drips = c.drips;
        const int64_t start = local.clock.nowMs();
        ASSERT_EQ(KZV_Find(&kTarget, 64), KZV_OK);
        local.threads.runPending();
        EXPECT_EQ(local.clock.nowMs() - start, c.tookMs);
        EXPECT_LE(local.clock.nowMs() - start, kDiscoveryBoundMs);
        RouterRecord out[64];
        int32_t count = 0;
        ASSERT_EQ(KZV_GetInformation(out, &count), KZV_OK);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(out[0].address, kRouter);
        EXPECT_EQ(out[1].address, kRouter3);
    }
}

TEST_F(HostileLan, EveryStageRunningToItsEndStillEndsWithinTheBound) {
    // Search answers at the class 2 collection for ever, a host that then ignores the
    // information request, and a new class 3 challenger every 0.8 s from forty addresses.
    class2.add(FakeRouter{.address = kRouter});
    class3.add(FakeClass3Router{.address = kRouter3});
    fake.network.drips.push_back(Drip{
        {kStranger, searchReply(kStranger, 0xFFFFFF00, "again")}, 0, 800, Drip::BroadcastSockets});
    for (uint32_t i = 0; i < 40; ++i) {
        auto challenge = qs::class3::makeError(7, "0001/00301400/1234");
        fake.network.drips.push_back(Drip{{0x0A4E0000 + i, challenge, 0, 40000},
                                          int64_t(800) * i,
                                          3600'000,
                                          Drip::BroadcastSockets});
    }
    Found f = discover();
    EXPECT_EQ(f.tookMs, 7500);
    EXPECT_LE(f.tookMs, kDiscoveryBoundMs);
    ASSERT_GE(f.addresses.size(), 2u);
    EXPECT_EQ(f.addresses[0], kRouter);
    EXPECT_EQ(f.addresses[1], kRouter3);
}

TEST_F(HostileLan, ForgedClass2StatusRepliesAreNotTaken) {
    // The router is idle and takes 300 ms to say so; the forgery says connected at once.
    struct Case {
        const char *name;
        uint32_t from;
        uint16_t fromPort;
    } cases[] = {
        {"from another host", kStranger, 4449},
        {"from the router's address, another port", kRouter, 40000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform local;
        FakeRouters routers;
        routers.add(FakeRouter{.address = kRouter, .states = {LINE_IDLE}, .replyDelayMs = 300});
        local.network.peer = [&, inner = routers.peer()](uint32_t to,
                                                         const std::vector<uint8_t> &d) {
            auto out = inner(to, d);
            out.push_back({c.from, answering(d, statusLong(LINE_CONNECTED)), 0, c.fromPort, 5});
            return out;
        };
        RouterRecord r{};
        r.address = kRouter;
        r.model_code = 0x23090;
        const int64_t start = local.clock.nowMs();
        EXPECT_EQ(KZV_GetCondition(&r, 0), LINE_IDLE);
        EXPECT_EQ(r.ports[0].line_state, LINE_IDLE);
        EXPECT_EQ(local.clock.nowMs() - start, 300);
    }
}

TEST_F(HostileLan, JunkAtATransferPortDoesNotKeepASilentRouterWaiting) {
    // The router never answers; the call gives up after four sends a second apart.
    struct Case {
        const char *name;
        Datagram junk;
        int64_t every;
    } cases[] = {
        {"a data block from another host",
         {kStranger, qs::class3::makeData(1, junk(4)), 0, 69},
         800},
        {"an error packet from another host",
         {kStranger, qs::class3::makeError(0, "x"), 0, 69},
         300},
        {"noise from another host", {kStranger, junk(3), 0, 40000}, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform local;
        FakeClass3Network routers3{local.clock};
        routers3.add(FakeClass3Router{.address = kRouter3, .silent = true});
        local.network.tftpPeer = routers3.peer();
        local.network.drips.push_back(Drip{c.junk, 50, c.every, Drip::UnicastSockets});
        RouterRecord r{};
        r.address = kRouter3;
        r.model_code = 0x301400;
        r.key_id = 1;
        const int64_t start = local.clock.nowMs();
        EXPECT_EQ(KZV_GetCondition(&r, 0), KZV_E_NO_ANSWER);
        EXPECT_EQ(local.clock.nowMs() - start, 4000);
    }
}

TEST_F(HostileLan, JunkAtATransferPortLeavesAWorkingRouterAlone) {
    class3.add(FakeClass3Router{.address = kRouter3});
    fake.network.drips.push_back(
        Drip{{kStranger, qs::class3::makeData(1, junk(4)), 0, 69}, 0, 100, Drip::UnicastSockets});
    RouterRecord r{};
    r.address = kRouter3;
    r.model_code = 0x301400;
    r.key_id = 1;
    r.scramble_seed = 0x2C35;
    const int64_t start = fake.clock.nowMs();
    EXPECT_EQ(KZV_GetCondition(&r, 0), LINE_IDLE);
    EXPECT_EQ(fake.clock.nowMs() - start, 0);
}

TEST_F(HostileLan, SearchAnswersNamingAnotherAddressAreIgnored) {
    // Each host answers the search from its own address but names another one in its answer:
    // a router of the LAN, or an address where nothing answers. Neither is listed, and nothing
    // goes to the address it named.
    constexpr uint32_t kElsewhere = 0x0A4D0099;
    class2.add(FakeRouter{.address = kRouter, .name = "router"});
    class2.add(FakeRouter{.address = kStranger, .name = "impostor", .statedAddress = kRouter});
    class2.add(
        FakeRouter{.address = kStranger + 1, .name = "pointer", .statedAddress = kElsewhere});
    class3.add(FakeClass3Router{.address = kRouter3});
    class3.add(FakeClass3Router{.address = kStranger + 2, .statedAddress = kRouter3});
    class3.add(FakeClass3Router{.address = kStranger + 3, .statedAddress = kElsewhere});

    ASSERT_EQ(KZV_Find(&kTarget, 64), KZV_OK);
    fake.threads.runPending();
    RouterRecord out[64];
    int32_t count = 0;
    ASSERT_EQ(KZV_GetInformation(out, &count), KZV_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0].address, kRouter);
    EXPECT_STREQ(out[0].name, "router");
    EXPECT_EQ(out[1].address, kRouter3);
    EXPECT_STREQ(out[1].name, "class3");
    for (const auto &d : fake.network.sent())
        EXPECT_NE(d.to, kElsewhere);
}
