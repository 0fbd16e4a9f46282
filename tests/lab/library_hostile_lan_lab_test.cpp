// The library on a LAN with strangers on it (hosts of the lab that are no router), through its
// public interface: forged status replies are not taken, and junk or hosts that answer the
// search and then nothing hold no call past its bound. Each suite runs on its own lab
// configuration (see CMakeLists.txt); a probe first shows that the stranger does misbehave.
#include "quaystone/quaystone.h"

#include "control_client.h"
#include "lab_inbox.h"
#include "udp_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using qs::emulator::UdpProbe;
using qs::lab::Inbox;
using qs::lab::Message;

namespace {

constexpr uint32_t kAlpha = 0x0A4D0101;
constexpr uint32_t kBeta = 0x0A4D0102;
constexpr uint32_t kClass3 = 0x0A4D0301;

// The most a whole discovery may take, whatever the LAN sends; Tarvo waits ten seconds.
constexpr auto kDiscoveryBound = 8s;

std::vector<uint8_t> longStatusRequest(uint16_t sequence, uint32_t address) {
    return {uint8_t(sequence >> 8),
            uint8_t(sequence),
            0,
            0,
            0x01,
            0x64,
            0,
            8,
            0,
            1,
            0,
            0,
            0,
            0,
            0,
            0,
            uint8_t(address >> 24),
            uint8_t(address >> 16),
            uint8_t(address >> 8),
            uint8_t(address),
            0,
            0,
            0,
            0};
}

uint16_t lineStateOfLongReply(const std::vector<uint8_t> &d) {
    return d.size() == 372 ? static_cast<uint16_t>(d[34] << 8 | d[35]) : 0xFFFF;
}

RouterRecord class2Record(uint32_t address) {
    RouterRecord r{};
    r.address = address;
    r.model_code = 0x23090;
    r.key_id = 1;
    return r;
}

struct HostileLab : ::testing::Test {
    qs::emulator::ControlClient control = qs::emulator::ControlClient::fromEnvironment();
    Inbox inbox;

    void TearDown() override { KZV_Cleanup(); }

    struct Found {
        Clock::duration took{};
        std::vector<uint32_t> addresses;
    };
    Found discover() {
        NotifyTarget t{inbox.window(), 1034};
        const auto start = Clock::now();
        EXPECT_EQ(KZV_Find(&t, 64), KZV_OK);
        auto done = inbox.next(60s);
        Found f{Clock::now() - start, {}};
        EXPECT_EQ(done, (Message{1034, 0, 0}));
        std::vector<RouterRecord> out(64);
        int32_t count = 0;
        EXPECT_EQ(KZV_GetInformation(out.data(), &count), KZV_OK);
        for (int32_t i = 0; i < count; ++i)
            f.addresses.push_back(out[size_t(i)].address);
        return f;
    }
};

using Forgers = HostileLab;
using SearchDrip = HostileLab;
using Mutes = HostileLab;

} // namespace

TEST_F(Forgers, StrangersAnswerAStatusRequestBeforeTheRouter) {
    struct Case {
        const char *router, *address, *forgedFrom;
        uint16_t forgedPort;
    } cases[] = {{"alpha", "10.77.1.1", "10.77.9.1", 4449},
                 {"beta", "10.77.1.2", "10.77.1.2", 40000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.router);
        UdpProbe probe;
        uint32_t a = c.address == std::string("10.77.1.1") ? kAlpha : kBeta;
        probe.send(c.address, 4449, longStatusRequest(0x1234, a));
        auto got = probe.receive(1s);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].from, c.forgedFrom);
        EXPECT_EQ(got[0].port, c.forgedPort);
        EXPECT_EQ(lineStateOfLongReply(got[0].bytes), LINE_CONNECTED);
        EXPECT_EQ(got[1].from, c.address);
        EXPECT_EQ(got[1].port, 4449);
        EXPECT_EQ(lineStateOfLongReply(got[1].bytes), LINE_IDLE);
    }
}

TEST_F(Forgers, ForgedStatusRepliesAreNotTaken) {
    for (uint32_t address : {kAlpha, kBeta}) {
        SCOPED_TRACE(address);
        RouterRecord r = class2Record(address);
        EXPECT_EQ(KZV_GetCondition(&r, 0), LINE_IDLE);
        EXPECT_EQ(r.ports[0].line_state, LINE_IDLE);
        ConditionExRecord ex{};
        EXPECT_EQ(KZV_GetConditionEx(&r, &ex, 0), LINE_IDLE);
        EXPECT_EQ(ex.line_state, LINE_IDLE);
    }
}

TEST_F(Forgers, JunkAtATransferPortDoesNotHoldASilentRouter) {
    {
        // The stranger does drip at the port that asks the quiet router something.
        UdpProbe probe;
        const std::string rrq = std::string("\0\1getstatus///\0octet\0", 22);
        probe.send("10.77.3.1", 69, std::vector<uint8_t>(rrq.begin(), rrq.end()));
        auto got = probe.receiveFor(1s);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0].from, "10.77.9.3");
        EXPECT_EQ(got[0].port, 69);
    }
    RouterRecord r{};
    r.address = kClass3;
    r.model_code = 0x301400;
    r.key_id = 1;
    const auto start = Clock::now();
    EXPECT_EQ(KZV_GetCondition(&r, 0), KZV_E_NO_ANSWER);
    const auto took = Clock::now() - start;
    // Four sends a second apart, and a small margin.
    EXPECT_GE(took, 3900ms);
    EXPECT_LT(took, 4500ms);
}

TEST_F(SearchDrip, JunkAtTheSearchsPortDoesNotKeepDiscoveryGoing) {
    {
        UdpProbe probe;
        probe.send("255.255.255.255", 4449, {0, 1, 0, 0, 0x41, 0x01, 0, 0});
        auto got = probe.receiveFor(1500ms);
        EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const auto &d) {
            return d.from == "10.77.9.1" && d.port == 4449 &&
                   d.bytes == std::vector<uint8_t>{'J', 'U', 'N', 'K'};
        }));
    }
    Found f = discover();
    EXPECT_LT(f.took, kDiscoveryBound);
    EXPECT_EQ(f.addresses, (std::vector<uint32_t>{kAlpha, kClass3}));
}

TEST_F(Mutes, HostsThatAnswerTheSearchAndThenNothingDoNotAddUp) {
    control.clearLog();
    Found f = discover();
    EXPECT_LT(f.took, kDiscoveryBound);
    EXPECT_EQ(f.addresses, (std::vector<uint32_t>{kAlpha, kClass3}));
    // Each of them was asked for its information (and never answered).
    auto log = control.log();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const auto &d) {
            return d.router == "mute" + std::to_string(i);
        })) << i;
}
