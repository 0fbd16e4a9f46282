// The entry points' contract as a caller sees it: versions, argument checks, capabilities,
// busy slots and the discovery list's life.
#include "quaystone/quaystone.h"

#include "fake_router.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace qs::test;

namespace {

constexpr uint32_t kRouter = 0x0A4D000B;
// Handle and message number echoed back in completion posts, as in {0x1234, 1054, 0, 0} after a
// search.
const NotifyTarget kTarget{0x1234, 1054};

// Value-initialised with only address and model set. It carries no credentials, so only the model
// decides what each call allows.
RouterRecord recordOf(uint32_t model, uint32_t address = kRouter) {
    RouterRecord r{};
    r.address = address;
    r.model_code = model;
    return r;
}

struct ExportsTest : ::testing::Test {
    // Declared before the platform so it is destroyed after it.
    FakeRouters routers; // outlives the platform, whose teardown may still run workers
    FakePlatform fake;
    // Every datagram the library sends is answered by the scripted routers. Tests that add none
    // get no answer.
    void SetUp() override { fake.network.peer = routers.peer(); }
};

} // namespace

TEST(GetDllVersion, TableOfEntryPoints) {
    // The version comes back the same whether or not either pointer is given.
    EXPECT_EQ(KZV_GetDllVersion(nullptr, nullptr), 66048);
    // Sentinels reveal any write. With one pointer null, neither output is touched.
    uintptr_t table = 0x5A5A;
    uint32_t count = 0x5A5A;
    EXPECT_EQ(KZV_GetDllVersion(&table, nullptr), 66048);
    EXPECT_EQ(KZV_GetDllVersion(nullptr, &count), 66048);
    EXPECT_EQ(table, 0x5A5Au); // nothing written when either pointer is null
    EXPECT_EQ(count, 0x5A5Au);

    ASSERT_EQ(KZV_GetDllVersion(&table, &count), 66048);
    EXPECT_EQ(count, 11u);
    // The table is read as an array of entry-point addresses. Eleven are filled in a fixed order
    // and the following slots up to 49 are zero.
    const auto *slots = reinterpret_cast<const uintptr_t *>(table);
    const uintptr_t expected[] = {
        reinterpret_cast<uintptr_t>(&KZV_GetDllVersion),
        reinterpret_cast<uintptr_t>(&KZV_Find),
        reinterpret_cast<uintptr_t>(&KZV_GetInformation),
        reinterpret_cast<uintptr_t>(&KZV_Connect),
        reinterpret_cast<uintptr_t>(&KZV_Disconnect),
        reinterpret_cast<uintptr_t>(&KZV_GetCondition),
        reinterpret_cast<uintptr_t>(&KZV_ChangeSite),
        reinterpret_cast<uintptr_t>(&KZV_GetConditionEx),
        reinterpret_cast<uintptr_t>(&KZV_ClearCounter),
        reinterpret_cast<uintptr_t>(&KZV_Cleanup),
        reinterpret_cast<uintptr_t>(&KZV_SetPassword),
    };
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(slots[i], expected[i]) << i;
    for (int i = 11; i < 50; ++i)
        EXPECT_EQ(slots[i], 0u) << i;
}

TEST_F(ExportsTest, NullPointersAreRefusedFirst) {
    // Each check below passes a null pointer alongside otherwise usable arguments. The result must
    // be KZV_E_PARAM even where a later check would have failed.
    RouterRecord r = recordOf(0x10000); // class 0: would be -100 if the pointer check came later
    ConditionExRecord ex{};
    RouterCredentials cred{};
    int32_t count = 0;
    EXPECT_EQ(KZV_Find(nullptr, 1), KZV_E_PARAM);
    EXPECT_EQ(KZV_GetInformation(nullptr, &count), KZV_E_PARAM);
    EXPECT_EQ(KZV_GetInformation(&r, nullptr), KZV_E_PARAM);
    EXPECT_EQ(KZV_Connect(nullptr, &r, 0), KZV_E_PARAM);
    EXPECT_EQ(KZV_Connect(&kTarget, nullptr, 0), KZV_E_PARAM);
    EXPECT_EQ(KZV_Disconnect(nullptr, &r, 0), KZV_E_PARAM);
    EXPECT_EQ(KZV_GetCondition(nullptr, 0), KZV_E_PARAM);
    EXPECT_EQ(KZV_ChangeSite(nullptr, 0, 0), KZV_E_PARAM);
    EXPECT_EQ(KZV_GetConditionEx(nullptr, &ex, 0), KZV_E_PARAM);
    EXPECT_EQ(KZV_GetConditionEx(&r, nullptr, 0), KZV_E_PARAM);
    EXPECT_EQ(KZV_ClearCounter(nullptr, 0), KZV_E_PARAM);
    EXPECT_EQ(KZV_SetPassword(nullptr, &cred), KZV_E_PARAM);
    EXPECT_EQ(KZV_SetPassword(&r, nullptr), KZV_E_PARAM);
}

TEST_F(ExportsTest, PortsOtherThanZeroAndOneAreRefused) {
    RouterRecord r = recordOf(0x23090);
    ConditionExRecord ex{};
    // 65536 would read as port 0 if cut to 16 bits, so it shows the whole value is checked.
    for (int32_t port : {-1, 2, 4, 65536}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(KZV_Connect(&kTarget, &r, port), KZV_E_PARAM);
        EXPECT_EQ(KZV_Disconnect(&kTarget, &r, port), KZV_E_PARAM);
        EXPECT_EQ(KZV_GetCondition(&r, port), KZV_E_PARAM);
        EXPECT_EQ(KZV_ChangeSite(&r, port, 0), KZV_E_PARAM);
        EXPECT_EQ(KZV_GetConditionEx(&r, &ex, port), KZV_E_PARAM);
        EXPECT_EQ(KZV_ClearCounter(&r, port), KZV_E_PARAM);
    }
    // Refused ports are caught before anything is sent or any worker is queued.
    EXPECT_TRUE(fake.network.sent().empty());
    EXPECT_EQ(fake.threads.pending(), 0u);
}

TEST_F(ExportsTest, CapabilityByModel) {
    ConditionExRecord ex{};
    RouterCredentials cred{};
    // Each row gives which calls a model allows. 0x0002203F allows only connect, disconnect and
    // condition. 0x00022040 adds change-site, and 0x00023090 adds the extended condition and
    // clear-counter. Models 0x00301400 to 0x00309999 allow all of these and set-password as well.
    // The rows just outside each range allow nothing.
    struct Case {
        uint32_t model;
        bool connect, changeSite, conditionEx, clear, password;
    } cases[] = {
        {0x00000000, false, false, false, false, false},
        {0x01020000, false, false, false, false, false},
        {0x00021000, true, false, false, false, false},
        {0x0002203F, true, false, false, false, false},
        {0x00022040, true, true, false, false, false},
        {0x0002308F, true, true, false, false, false},
        {0x00023090, true, true, true, true, false},
        {0x0002FFFF, true, true, true, true, false},
        {0x003013FF, false, false, false, false, false},
        {0x00301400, true, true, true, true, true},
        {0x00309999, true, true, true, true, true},
        {0x0030999A, false, false, false, false, false},
    };
    // Any result other than KZV_E_UNSUPPORTED counts, since no answer, busy or parameter errors
    // still show the call got past the model check.
    auto supported = [](int32_t rc) { return rc != KZV_E_UNSUPPORTED; };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.model);
        RouterRecord r = recordOf(c.model);
        EXPECT_EQ(supported(KZV_Connect(&kTarget, &r, 0)), c.connect);
        EXPECT_EQ(supported(KZV_Disconnect(&kTarget, &r, 0)), c.connect);
        EXPECT_EQ(supported(KZV_GetCondition(&r, 0)), c.connect);
        EXPECT_EQ(supported(KZV_ChangeSite(&r, 0, 0)), c.changeSite);
        EXPECT_EQ(supported(KZV_GetConditionEx(&r, &ex, 0)), c.conditionEx);
        EXPECT_EQ(supported(KZV_ClearCounter(&r, 0)), c.clear);
        EXPECT_EQ(supported(KZV_SetPassword(&r, &cred)), c.password);
        fake.threads.runPending(); // let started sequences finish and free their slots
    }
}

TEST_F(ExportsTest, FindValidatesMaxAndHoldsItsSlot) {
    // The maximum must lie in 1 to 64. Zero, 65 and -1 are refused before any search starts.
    EXPECT_EQ(KZV_Find(&kTarget, 0), KZV_E_PARAM);
    EXPECT_EQ(KZV_Find(&kTarget, 65), KZV_E_PARAM);
    EXPECT_EQ(KZV_Find(&kTarget, -1), KZV_E_PARAM);
    routers.add(FakeRouter{.address = kRouter});

    ASSERT_EQ(KZV_Find(&kTarget, 64), KZV_OK);
    // The first search holds the search slot until its worker runs, so even a search for one
    // router is busy.
    EXPECT_EQ(KZV_Find(&kTarget, 1), KZV_E_BUSY);
    RouterRecord out[64];
    int32_t count = -1;
    // While the search runs, the list can't be taken, and count keeps the caller's -1.
    EXPECT_EQ(KZV_GetInformation(out, &count), KZV_E_SEARCHING);
    EXPECT_EQ(count, -1);

    fake.threads.runPending();
    EXPECT_EQ(fake.poster.posts(), (std::vector<Post>{{0x1234, 1054, 0, 0}}));
    ASSERT_EQ(KZV_GetInformation(out, &count), KZV_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(out[0].address, kRouter);
    // A list is handed out once. After the fetch it is gone until the next search finishes.
    EXPECT_EQ(KZV_GetInformation(out, &count), KZV_E_NO_LIST);
}

TEST_F(ExportsTest, AnUnfetchedListIsReplacedOrDroppedByCleanup) {
    routers.add(FakeRouter{.address = kRouter});
    ASSERT_EQ(KZV_Find(&kTarget, 4), KZV_OK);
    fake.threads.runPending();
    routers.at(kRouter).silent = true;
    // With the router now silent, the new list comes out empty. count 0 shows the earlier list
    // with one router was dropped, not kept.
    ASSERT_EQ(KZV_Find(&kTarget, 4), KZV_OK); // discards the first, unfetched list
    fake.threads.runPending();
    RouterRecord out[4];
    int32_t count = -1;
    ASSERT_EQ(KZV_GetInformation(out, &count), KZV_OK);
    EXPECT_EQ(count, 0);

    ASSERT_EQ(KZV_Find(&kTarget, 4), KZV_OK);
    fake.threads.runPending();
    // Cleanup drops a finished but unfetched list, so the fetch afterwards finds none.
    EXPECT_EQ(KZV_Cleanup(), KZV_OK);
    EXPECT_EQ(KZV_GetInformation(out, &count), KZV_E_NO_LIST);
}

TEST_F(ExportsTest, SecondConnectIsBusyButDisconnectMayRunBesideIt) {
    routers.add(FakeRouter{.address = kRouter});
    RouterRecord r = recordOf(0x21000);
    EXPECT_EQ(KZV_Connect(&kTarget, &r, 0), KZV_OK);
    // Connect has one slot whatever the port, so port 1 is busy while port 0 is pending.
    EXPECT_EQ(KZV_Connect(&kTarget, &r, 1), KZV_E_BUSY);
    // Disconnect has its own slot, so it is accepted beside the pending connect. A second
    // disconnect is then busy.
    EXPECT_EQ(KZV_Disconnect(&kTarget, &r, 0), KZV_OK);
    EXPECT_EQ(KZV_Disconnect(&kTarget, &r, 0), KZV_E_BUSY);
    fake.threads.runPending();
    // Running the queued workers frees both slots, and a new connect is accepted.
    EXPECT_EQ(KZV_Connect(&kTarget, &r, 0), KZV_OK);
}

TEST_F(ExportsTest, ThreadCreationFailureReleasesTheSlot) {
    RouterRecord r = recordOf(0x23090);
    fake.threads.failCreate = true;
    // When no thread can be started, each call returns KZV_E_FAIL and gives its slot back, so the
    // same calls succeed once creation works again.
    EXPECT_EQ(KZV_Find(&kTarget, 1), KZV_E_FAIL);
    EXPECT_EQ(KZV_Connect(&kTarget, &r, 0), KZV_E_FAIL);
    EXPECT_EQ(KZV_Disconnect(&kTarget, &r, 0), KZV_E_FAIL);
    // The condition read fails the same way, since it also goes through the thread runner.
    EXPECT_EQ(KZV_GetCondition(&r, 0), KZV_E_FAIL);
    fake.threads.failCreate = false;
    EXPECT_EQ(KZV_Find(&kTarget, 1), KZV_OK);
    EXPECT_EQ(KZV_Connect(&kTarget, &r, 0), KZV_OK);
    EXPECT_EQ(KZV_Disconnect(&kTarget, &r, 0), KZV_OK);
    // None of the accepted workers was run, so nothing has been posted.
    EXPECT_TRUE(fake.poster.posts().empty());
}

TEST_F(ExportsTest, CleanupTwiceAndLazyInitialisation) {
    RouterRecord r = recordOf(0x23090);
    // Cleanup with nothing started, and cleanup twice, both succeed.
    EXPECT_EQ(KZV_Cleanup(), KZV_OK);
    EXPECT_EQ(KZV_Cleanup(), KZV_OK);
    const int before = fake.network.startups.load();
    KZV_GetCondition(&r, 0);
    KZV_GetCondition(&r, 0);
    // The socket layer starts on the first request and is reused by the next. Two reads add one
    // startup.
    EXPECT_EQ(fake.network.startups.load(), before + 1);
    EXPECT_EQ(KZV_Cleanup(), KZV_OK);
    // Cleanup releases it, and the next request starts it again: before + 2.
    EXPECT_EQ(fake.network.cleanups.load(), 1);
    KZV_GetCondition(&r, 0);
    EXPECT_EQ(fake.network.startups.load(), before + 2);
}

TEST_F(ExportsTest, WithoutASocketLayerRequestsFailUpFront) {
    // When the socket layer won't start, requests fail before any worker is queued.
    fake.network.startupSucceeds = false;
    RouterRecord r = recordOf(0x23090);
    EXPECT_EQ(KZV_Find(&kTarget, 1), KZV_E_FAIL);
    EXPECT_EQ(KZV_Connect(&kTarget, &r, 0), KZV_E_FAIL);
    EXPECT_EQ(KZV_GetCondition(&r, 0), KZV_E_FAIL);
    EXPECT_EQ(fake.threads.pending(), 0u);
}

TEST_F(ExportsTest, ConditionOnPortOneWritesOnlyItsPortCondition) {
    for (uint32_t model : {0x21000u, 0x23090u}) {
        SCOPED_TRACE(model);
        auto &router = routers.add(FakeRouter{.address = kRouter, .model = model});
        router.states = {LINE_CONNECTED};
        RouterRecord r;
        // Every byte is filled with 0xCC so any write shows. The credential lengths are reset,
        // because 0xCC lengths exceed the limit of 20 and the call would be refused.
        std::memset(&r, 0xCC, sizeof r);
        r.address = kRouter;
        r.model_code = model;
        r.user_length = r.password_length = 0;
        RouterRecord before = r;
        EXPECT_EQ(KZV_GetCondition(&r, 1), LINE_CONNECTED);
        const auto *a = reinterpret_cast<const uint8_t *>(&before);
        const auto *b = reinterpret_cast<const uint8_t *>(&r);
        for (size_t i = 0; i < 512; ++i) {
            // The port condition's words at 2 and 10 keep the caller's value.
            bool inPort1 = i >= 236 && i < 416 && !(i >= 238 && i < 240) && !(i >= 246 && i < 248);
            if (!inPort1) {
                ASSERT_EQ(a[i], b[i]) << i;
            }
        }
        EXPECT_EQ(r.ports[1].line_state, LINE_CONNECTED);
    }
}

TEST_F(ExportsTest, ConnectedVariantIsFiveForPlainAndTwentyOneForExtended) {
    // The router reports the extended connected state.
    routers.add(FakeRouter{.address = kRouter, .states = {LINE_CONNECTED_EX}});
    RouterRecord r = recordOf(0x23090);
    ConditionExRecord ex{};
    // The plain read reports LINE_CONNECTED and stores it in the port condition. The extended read
    // keeps LINE_CONNECTED_EX.
    EXPECT_EQ(KZV_GetCondition(&r, 0), LINE_CONNECTED);
    EXPECT_EQ(r.ports[0].line_state, LINE_CONNECTED);
    EXPECT_EQ(KZV_GetConditionEx(&r, &ex, 0), LINE_CONNECTED_EX);
    EXPECT_EQ(ex.line_state, LINE_CONNECTED_EX);
}

TEST_F(ExportsTest, FailedConditionLeavesTheRecordAlone) {
    routers.add(FakeRouter{.address = kRouter, .silent = true});
    RouterRecord r;
    std::memset(&r, 0xCC, sizeof r);
    r.address = kRouter;
    r.model_code = 0x23090;
    r.user_length = r.password_length = 0;
    RouterRecord before = r;
    // When the read gets no answer, every byte of the 0xCC-filled record stays as it was.
    EXPECT_EQ(KZV_GetCondition(&r, 0), KZV_E_NO_ANSWER);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST_F(ExportsTest, ChangeSiteAndClearCounter) {
    auto &router = routers.add(FakeRouter{.address = kRouter, .siteWord = 0xBEEF});
    RouterRecord r = recordOf(0x23090);
    // Change-site returns the router's site word as is.
    EXPECT_EQ(KZV_ChangeSite(&r, 1, 2), 0xBEEF);
    auto sent = fake.network.sent();
    ASSERT_FALSE(sent.empty());
    // The request carries 0x016F at offset 4, and the new site at offset 16.
    EXPECT_EQ(be16(sent.back().bytes, 4), 0x016F);
    EXPECT_EQ(be16(sent.back().bytes, 16), 2);

    EXPECT_EQ(KZV_ClearCounter(&r, 0), KZV_OK);
    // The clear request for port 0 carries 1 at offset 20.
    EXPECT_EQ(be16(fake.network.sent().back().bytes, 20), 1);
    router.silent = true;
    EXPECT_EQ(KZV_ClearCounter(&r, 0), KZV_E_NO_ANSWER);
    EXPECT_EQ(KZV_ChangeSite(&r, 0, 0), KZV_E_NO_ANSWER);
}

TEST_F(ExportsTest, RecordsWithOversizedCredentialsAreRefused) {
    ConditionExRecord ex{};
    for (uint32_t model : {0x23090u, 0x00301400u}) {
        for (bool user : {true, false}) {
            RouterRecord r = recordOf(model);
            (user ? r.user_length : r.password_length) = 21;
            EXPECT_EQ(KZV_Connect(&kTarget, &r, 0), KZV_E_PARAM);
            EXPECT_EQ(KZV_Disconnect(&kTarget, &r, 0), KZV_E_PARAM);
            EXPECT_EQ(KZV_GetCondition(&r, 0), KZV_E_PARAM);
            EXPECT_EQ(KZV_ChangeSite(&r, 0, 0), KZV_E_PARAM);
            EXPECT_EQ(KZV_GetConditionEx(&r, &ex, 0), KZV_E_PARAM);
            EXPECT_EQ(KZV_ClearCounter(&r, 0), KZV_E_PARAM);
            RouterCredentials cred{};
            // For the class 2 model, set-password is refused as unsupported before its record is
            // looked at. For the class 3 model the long length gives KZV_E_PARAM.
            EXPECT_EQ(KZV_SetPassword(&r, &cred),
                      model == 0x23090u ? KZV_E_UNSUPPORTED : KZV_E_PARAM);
        }
    }
    // All refusals happen before any worker is queued or anything is sent.
    EXPECT_EQ(fake.threads.pending(), 0u);
    EXPECT_TRUE(fake.network.sent().empty());
}

TEST_F(ExportsTest, SetPasswordRefusesOversizedCredentials) {
    RouterRecord r = recordOf(0x00301400);
    RouterCredentials cred{};
    cred.user_length = 21;
    // Lengths are checked in the credentials given. A user length of 21 is refused, and so is a
    // password length of 0xFFFFFFFF.
    EXPECT_EQ(KZV_SetPassword(&r, &cred), KZV_E_PARAM);
    cred.user_length = 20;
    cred.password_length = 0xFFFFFFFF;
    EXPECT_EQ(KZV_SetPassword(&r, &cred), KZV_E_PARAM);
}

TEST_F(ExportsTest, CredentialsTheFileNameCannotCarryAreRefused) {
    // The user name travels in every request's file name; the password only in its digest.
    struct Case {
        const char *name;
        std::string user;
        std::string password;
        int32_t expected;
    } cases[] = {
        {"plain", "admin", "s3cret", KZV_E_NO_ANSWER},
        {"blank and punctuation", "the admin~", "p@ss word!", KZV_E_NO_ANSWER},
        {"empty", "", "", KZV_E_NO_ANSWER},
        {"password with bytes above ASCII", "admin", "\xE3\x81\x82", KZV_E_NO_ANSWER},
        {"slash in the user name", "ad/min", "s3cret", KZV_E_PARAM},
        {"user name ending in a slash", "admin/", "s3cret", KZV_E_PARAM},
        {"NUL in the user name", std::string("ad\0min", 6), "s3cret", KZV_E_PARAM},
        {"control byte in the user name", "ad\nmin", "s3cret", KZV_E_PARAM},
        {"DEL in the user name", "admin\x7F", "s3cret", KZV_E_PARAM},
        {"byte above ASCII in the user name", "\xE3\x81\x82", "s3cret", KZV_E_PARAM},
        {"slash in the password", "admin", "s3/cret", KZV_E_PARAM},
        {"NUL in the password", "admin", std::string("s3\0cret", 7), KZV_E_PARAM},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The sent log is cleared per case, so emptiness below reflects only this case's request.
        fake.network.clearSent();
        RouterCredentials cred{};
        cred.user_length = static_cast<uint32_t>(c.user.size());
        std::memcpy(cred.user, c.user.data(), c.user.size());
        cred.password_length = static_cast<uint32_t>(c.password.size());
        std::memcpy(cred.password, c.password.data(), c.password.size());
        RouterRecord r = recordOf(0x00301400);
        // No router was added, so credentials that pass the checks end in KZV_E_NO_ANSWER. Refused
        // ones give KZV_E_PARAM.
        EXPECT_EQ(KZV_SetPassword(&r, &cred), c.expected); // nobody answers on this LAN
        // Refused credentials are caught before any datagram leaves.
        EXPECT_EQ(fake.network.sent().empty(), c.expected == KZV_E_PARAM);

        // The same credentials in a record given to the other calls.
        RouterRecord held = recordOf(0x00301400);
        held.user_length = cred.user_length;
        // The whole arrays are copied, so the held record matches the credentials exactly,
        // including the bytes past their lengths.
        std::memcpy(held.user, cred.user, sizeof held.user);
        held.password_length = cred.password_length;
        std::memcpy(held.password, cred.password, sizeof held.password);
        // Credentials refused by set-password are refused the same way when they come in a record
        // given to other calls.
        if (c.expected == KZV_E_PARAM) {
            EXPECT_EQ(KZV_GetCondition(&held, 0), KZV_E_PARAM);
            EXPECT_EQ(KZV_ClearCounter(&held, 0), KZV_E_PARAM);
            EXPECT_EQ(KZV_Connect(&kTarget, &held, 0), KZV_E_PARAM);
        }
    }
    // None of the refused calls left a worker queued.
    EXPECT_EQ(fake.threads.pending(), 0u);
}
