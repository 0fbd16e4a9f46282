// Looking at a search's routers while it runs: what it has accepted so far, in the order the
// caller will be handed them, without taking the list from the caller who fetches it.
#include "quaystone/quaystone.h"
#include "quaystone/quaystone_ext.h"

#include "fake_class3_router.h"
#include "fake_router.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace qs::test;

namespace {

constexpr uint32_t kTwoA = 0x0A4D0002;
constexpr uint32_t kTwoB = 0x0A4D0003;
constexpr uint32_t kPlain = 0x0A4D0031;
constexpr uint32_t kLocked = 0x0A4D0032;
const NotifyTarget kTarget{9, 1034};

using Addresses = std::vector<uint32_t>;

struct PeekFoundTest : ::testing::Test {
    FakeRouters class2;
    FakeClass3Network class3{fake.clock};
    FakePlatform fake;
    // What a look at the list gave at each datagram the class 3 search sent.
    std::vector<Addresses> seenAtClass3Sends;
    std::function<void()> atClass3Send;

    void SetUp() override {
        class2.add(FakeRouter{.address = kTwoA, .name = "two-a"});
        class2.add(FakeRouter{.address = kTwoB, .name = "two-b"});
        // The locked one answers first (with its challenge, which needs no acknowledgement);
        // the plain one's single block is acknowledged.
        class3.add(FakeClass3Router{
            .address = kLocked, .user = "admin", .password = "pw", .requireAuth = true});
        class3.add(FakeClass3Router{.address = kPlain, .name = "plain"});
        fake.network.peer = class2.peer();
        fake.network.tftpPeer = [this](uint32_t to, const std::vector<uint8_t> &d) {
            int32_t rc = 0;
            seenAtClass3Sends.push_back(peek(8, rc));
            if (atClass3Send) atClass3Send();
            return class3.peer()(to, d);
        };
    }

    static Addresses peek(int32_t room, int32_t &rc) {
        RouterRecord out[8];
        int32_t count = -1;
        rc = QSX_PeekFound(out, room, &count);
        Addresses a;
        for (int32_t i = 0; i < count && i < room; ++i)
            a.push_back(out[i].address);
        return a;
    }
    static Addresses fetch(int32_t &rc) {
        RouterRecord out[64];
        int32_t count = -1;
        rc = KZV_GetInformation(out, &count);
        Addresses a;
        for (int32_t i = 0; rc == KZV_OK && i < count; ++i)
            a.push_back(out[i].address);
        return a;
    }
};

} // namespace

TEST_F(PeekFoundTest, SeesEachRouterOnceAcceptedAndLeavesTheListToTheFetch) {
    int32_t rc = 0;
    EXPECT_EQ(peek(8, rc), Addresses{});
    EXPECT_EQ(rc, KZV_E_NO_LIST);

    ASSERT_EQ(KZV_Find(&kTarget, 8), KZV_OK);
    EXPECT_EQ(peek(8, rc), Addresses{}); // started, nothing accepted yet
    EXPECT_EQ(rc, KZV_OK);
    fake.threads.runPending();

    // The class 2 routers are there when the class 3 search begins; the locked router as soon
    // as its challenge has come, well before the search ends a second after the last answer.
    EXPECT_EQ(seenAtClass3Sends, (std::vector<Addresses>{{kTwoA, kTwoB}, {kTwoA, kTwoB, kLocked}}));
    EXPECT_EQ(fake.poster.posts(), (std::vector<Post>{{9, 1034, KZV_OK, 0}}));

    // Looking twice takes nothing; the fetch then gets the same list, once.
    EXPECT_EQ(peek(8, rc), (Addresses{kTwoA, kTwoB, kLocked, kPlain}));
    EXPECT_EQ(peek(8, rc), (Addresses{kTwoA, kTwoB, kLocked, kPlain}));
    EXPECT_EQ(fetch(rc), (Addresses{kTwoA, kTwoB, kLocked, kPlain}));
    EXPECT_EQ(rc, KZV_OK);
    EXPECT_EQ(peek(8, rc), Addresses{});
    EXPECT_EQ(rc, KZV_E_NO_LIST);
}

TEST_F(PeekFoundTest, AFailedClass3SearchLeavesItsRoutersOffTheFinalList) {
    // The class 3 socket fails after the locked router was accepted: the search reports the
    // failure, and its list holds what it held before that family's search began.
    atClass3Send = [this] {
        if (seenAtClass3Sends.size() == 2) fake.network.failWait = true;
    };
    ASSERT_EQ(KZV_Find(&kTarget, 8), KZV_OK);
    fake.threads.runPending();
    fake.network.failWait = false;
    ASSERT_EQ(seenAtClass3Sends.size(), 2u);
    EXPECT_EQ(seenAtClass3Sends[1], (Addresses{kTwoA, kTwoB, kLocked}));
    EXPECT_EQ(fake.poster.posts(), (std::vector<Post>{{9, 1034, KZV_E_FAIL, -3}}));
    int32_t rc = 0;
    EXPECT_EQ(peek(8, rc), (Addresses{kTwoA, kTwoB}));
    EXPECT_EQ(fetch(rc), (Addresses{kTwoA, kTwoB}));
}

TEST_F(PeekFoundTest, ArgumentsAndRoom) {
    ASSERT_EQ(KZV_Find(&kTarget, 3), KZV_OK); // max 3 of the four that answer
    fake.threads.runPending();

    RouterRecord out[4];
    struct Case {
        const char *name;
        bool records;
        int32_t room;
        bool count;
        int32_t rc;
        int32_t expectedCount; // -1: left alone
        int copied;
    } cases[] = {
        {"no count", true, 4, false, KZV_E_PARAM, -1, 0},
        {"negative room", true, -1, true, KZV_E_PARAM, -1, 0},
        {"room but no records", false, 2, true, KZV_E_PARAM, -1, 0},
        {"only the count", false, 0, true, KZV_OK, 3, 0},
        {"room for fewer than found", true, 2, true, KZV_OK, 3, 2},
        {"room for more than found", true, 4, true, KZV_OK, 3, 3},
    };
    const Addresses inOrder{kTwoA, kTwoB, kLocked};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(out, 0xEE, sizeof out);
        int32_t count = -1;
        EXPECT_EQ(QSX_PeekFound(c.records ? out : nullptr, c.room, c.count ? &count : nullptr),
                  c.rc);
        EXPECT_EQ(count, c.expectedCount);
        for (int i = 0; i < 4; ++i) {
            if (i < c.copied)
                EXPECT_EQ(out[i].address, inOrder[static_cast<size_t>(i)]) << i;
            else
                EXPECT_EQ(out[i].address, 0xEEEEEEEEu) << i << " written past the room";
        }
    }

    // A cleanup drops the list, and a look then finds none.
    KZV_Cleanup();
    int32_t count = -1;
    EXPECT_EQ(QSX_PeekFound(out, 4, &count), KZV_E_NO_LIST);
    EXPECT_EQ(count, 0);
}
