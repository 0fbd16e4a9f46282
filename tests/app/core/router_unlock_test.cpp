// Credentials for a router that asks for them: given once, to the configured router only, right
// after it is chosen; a refusal said once and never tried again until the credentials change.
#include "core_fakes.h"
#include "router_unlock.h"
#include "schedule.h"

#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

constexpr std::uint32_t kA = 0xC0A80001; // 192.168.0.1, a stranger
// kB is among the routers found but never in a locked list, so it needs no credentials.
constexpr std::uint32_t kB = 0xC0A80002;
constexpr std::uint32_t kC = 0xC0A80003; // 192.168.0.3, the configured router

const QString kRouterC = QStringLiteral("192.168.0.3");

// Ties the stored credentials to a router address text, with the user always "admin"; the library
// receives them as "admin:" followed by the password.
StoredCredentials credentials(const QString &router, const char *password) {
    return {router, QByteArray("admin"), QByteArray(password)};
}

// Keeps every send in order, duplicates included, so callers can check both who received
// credentials and how often.
std::vector<std::uint32_t> receivers(const FakeLibrary &library) {
    std::vector<std::uint32_t> out;
    for (const auto &[address, text] : library.credentialsSent)
        out.push_back(address);
    return out;
}

// Counts messages, not kinds of message, so a refusal shown twice gives 2.
int refusalsSaid(const FakeMessages &messages) {
    int n = 0;
    for (const auto &m : messages.shown)
        if (m.text.contains(kCredentialsRefused)) ++n;
    return n;
}

TEST(RouterUnlockTest, CredentialsReachOnlyTheConfiguredLockedRouterTheyWereStoredFor) {
    struct Case {
        const char *what;
        std::vector<std::uint32_t> locked;
        QString ip;
        std::optional<StoredCredentials> stored;
        std::vector<std::uint32_t> receivers;
    };
    // Only the first row has the configured router locked with credentials stored for it; each
    // other row breaks one of these conditions and expects no send at all.
    const std::vector<Case> cases = {
        {"configured, locked, stored for it",
         {kA, kC},
         kRouterC,
         credentials(kRouterC, "s3cret"),
         {kC}},
        {"stored for the stranger",
         {kA, kC},
         kRouterC,
         credentials(QStringLiteral("192.168.0.1"), "s3cret"),
         {}},
        {"configured router not locked", {kA}, kRouterC, credentials(kRouterC, "s3cret"), {}},
        {"configured router absent",
         {kA},
         QStringLiteral("192.168.0.9"),
         credentials(QStringLiteral("192.168.0.9"), "s3cret"),
         {}},
        {"nothing stored", {kA, kC}, kRouterC, std::nullopt, {}},
        {"no router configured",
         {kA, kC},
         QStringLiteral("0.0.0.0"),
         credentials(QStringLiteral("0.0.0.0"), "s3cret"),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture per row, so no send or stored state carries over between rows.
        CoreFixture f;
        f.library.routers = {kA, kB, kC};
        f.library.locked = {c.locked.begin(), c.locked.end()};
        f.settings.ip = c.ip;
        f.settings.auth = c.stored;
        ASSERT_EQ(f.startUp(), 0);
        // Start-up, a search and the router watch's search all choose the router again.
        f.core.CommandRediscover();
        f.settle();
        f.core.CommandSearch();
        f.settle();
        // Each choice finds the router locked again (a search's record carries only the
        // challenge) and gives it the credentials once: three choices, three tries.
        const std::vector<std::uint32_t> sent = receivers(f.library);
        // The set comparison checks who received credentials; the size check below checks how many
        // times, once for each of the three choices.
        EXPECT_EQ(std::set<std::uint32_t>(sent.begin(), sent.end()),
                  std::set<std::uint32_t>(c.receivers.begin(), c.receivers.end()));
        EXPECT_EQ(sent.size(), c.receivers.empty() ? 0u : 3u);
    }
}

TEST(RouterUnlockTest, RightCredentialsAtStartUpUnlockTheRouterForEveryLaterCall) {
    CoreFixture f;
    f.library.routers = {kA, kC};
    f.library.locked = {kA, kC};
    f.settings.ip = kRouterC;
    f.settings.count = QStringLiteral("0");
    f.settings.auth = credentials(kRouterC, "s3cret");
    ASSERT_EQ(f.startUp(), 0);

    // kA is locked too, but only the configured router gets the one send.
    ASSERT_EQ(f.library.credentialsSent.size(), 1u);
    EXPECT_EQ(f.library.credentialsSent[0].second, "admin:s3cret");
    // Given before the router's first poll: start-up's poll already sees the line.
    EXPECT_EQ(f.library.requests.front().first, "credentials");
    // Once unlocked, the core leaves the link idle, drops the credentials need and shows no
    // authentication status in the window or the tray tip.
    EXPECT_EQ(f.core.state.LinkState, LINK_IDLE);
    EXPECT_FALSE(f.core.unlock().NeedsCredentials(f.core.state));
    EXPECT_NE(f.window.status, kAuthNeeded);
    EXPECT_EQ(f.tray.tip, kTrayTip);

    f.core.CommandConnect(true, false);
    f.settle();
    EXPECT_TRUE(f.core.state.LineUpFlag);
    // The dial goes to the unlocked router only.
    EXPECT_EQ(f.library.addressesOf("dial"), std::vector<std::uint32_t>{kC});
    EXPECT_EQ(f.messages.shown.size(), 1u) << "only the connection box";
    EXPECT_EQ(refusalsSaid(f.messages), 0);
}

TEST(RouterUnlockTest, RefusedCredentialsAreSaidOnceAndNotSentAgainUntilTheyChange) {
    CoreFixture f;
    f.library.routers = {kC};
    f.library.locked = {kC};
    f.settings.ip = kRouterC;
    f.settings.auth = credentials(kRouterC, "wrong");
    ASSERT_EQ(f.startUp(), 0);

    // One refused try: one send, one warning, the authentication status in both window and tray
    // tip, and the link left unknown.
    EXPECT_EQ(f.library.credentialsSent.size(), 1u);
    EXPECT_EQ(refusalsSaid(f.messages), 1);
    EXPECT_EQ(f.messages.shown.back().icon, MessageIcon::Warning);
    EXPECT_EQ(f.window.status, kAuthNeeded);
    EXPECT_TRUE(f.tray.tip.contains(kAuthNeeded)) << f.tray.tip.toStdString();
    EXPECT_EQ(f.core.state.LinkState, LINK_UNKNOWN);

    // Neither a search nor a poll sends the refused credentials again; each round is three times
    // over.
    for (int i = 0; i < 3; ++i) {
        f.core.CommandRediscover();
        f.settle();
        f.core.RequestPoll();
        f.settle();
    }
    EXPECT_EQ(f.library.credentialsSent.size(), 1u) << "the same credentials are not tried again";
    EXPECT_EQ(refusalsSaid(f.messages), 1);
    EXPECT_EQ(f.window.status, kAuthNeeded);

    // The user corrects the password: the next search tries the new one, and it works.
    f.settings.auth = credentials(kRouterC, "s3cret");
    f.core.CommandRediscover();
    f.settle();
    // Asserted so that index 1 below exists.
    ASSERT_EQ(f.library.credentialsSent.size(), 2u);
    EXPECT_EQ(f.library.credentialsSent[1].second, "admin:s3cret");
    // A success after a refusal adds no message, so the count stays at 1.
    EXPECT_EQ(refusalsSaid(f.messages), 1);
    EXPECT_EQ(f.core.state.LinkState, LINK_IDLE);
    EXPECT_NE(f.window.status, kAuthNeeded);
    EXPECT_EQ(f.tray.tip, kTrayTip);
}

TEST(RouterUnlockTest, AnUnansweredTryIsRepeatedAtTheNextSearchWithoutAWord) {
    CoreFixture f;
    f.library.routers = {kC};
    f.library.locked = {kC};
    // The fake gives no answer to the credentials: the core shows the authentication status but no
    // refusal.
    f.library.credentialsUnanswered = true;
    f.settings.ip = kRouterC;
    f.settings.auth = credentials(kRouterC, "s3cret");
    ASSERT_EQ(f.startUp(), 0);
    EXPECT_EQ(f.library.credentialsSent.size(), 1u);
    EXPECT_EQ(f.window.status, kAuthNeeded);

    f.core.RequestPoll();
    f.settle();
    EXPECT_EQ(f.library.credentialsSent.size(), 1u) << "a poll is no search";

    // Once the fake answers again, the next search sends the credentials a second time and the
    // link goes idle.
    f.library.credentialsUnanswered = false;
    f.core.CommandRediscover();
    f.settle();
    EXPECT_EQ(f.library.credentialsSent.size(), 2u);
    EXPECT_EQ(f.core.state.LinkState, LINK_IDLE);
    EXPECT_EQ(refusalsSaid(f.messages), 0);
}

// Ignores end requests, since this test does not check how a session ends.
class NoSessionEnd : public SessionEndPort {
  public:
    void request(EndRequest) override {}
};

TEST(RouterUnlockTest, TheRouterWatchGivesCredentialsToTheConfiguredRouterOnceItAnswers) {
    CoreFixture f;
    FakeWallClock wall{f.clock};
    NoSessionEnd sessionEnd;
    Schedule schedule{Schedule::Ports{f.core, f.window, f.cancelWindow, f.settings, wall,
                                      f.services, f.services, sessionEnd, f.events, f.clock}};
    f.settings.corvastineWatchTime = 2;
    // kC is locked but does not answer at start-up, so nothing is sent, not even to the locked kA.
    f.library.routers = {kA};
    f.library.locked = {kA, kC};
    f.settings.ip = kRouterC;
    f.settings.auth = credentials(kRouterC, "s3cret");
    ASSERT_EQ(f.startUp(), 0);
    EXPECT_TRUE(f.library.credentialsSent.empty()) << "the stranger is no stand-in";

    // kC now answers; three minutes with a 2-minute router watch let the watch's search find it,
    // and kC alone receives the credentials.
    f.library.routers = {kA, kC};
    for (int minute = 0; minute < 3; ++minute) {
        f.clock.now += 60000;
        schedule.WatchTick(settings::WatchTimer::RouterSearch);
        f.settle();
    }
    EXPECT_EQ(receivers(f.library), std::vector<std::uint32_t>{kC});
    EXPECT_EQ(f.core.state.LinkState, LINK_IDLE);
}

TEST(RouterUnlockTest, CredentialsOverTwentyBytesAreNeverSent) {
    struct Case {
        int userBytes;
        int passwordBytes;
        bool made;
    };
    // 20 bytes on each side is the most that is made, 21 on either side makes nothing, and empty
    // user and password are still made.
    for (const Case &c :
         {Case{20, 20, true}, Case{21, 0, false}, Case{0, 21, false}, Case{0, 0, true}}) {
        const auto made =
            MakeCredentials(QByteArray(c.userBytes, 'u'), QByteArray(c.passwordBytes, 'p'));
        EXPECT_EQ(made.has_value(), c.made) << c.userBytes << "/" << c.passwordBytes;
        if (made) {
            EXPECT_EQ(made->user_length, static_cast<std::uint32_t>(c.userBytes));
            EXPECT_EQ(made->password_length, static_cast<std::uint32_t>(c.passwordBytes));
        }
    }
    CoreFixture f;
    f.library.routers = {kC};
    f.library.locked = {kC};
    f.settings.ip = kRouterC;
    // A user one byte too long is stored but never sent, and the window shows the authentication
    // status instead.
    f.settings.auth = StoredCredentials{kRouterC, QByteArray(21, 'u'), QByteArray("s3cret")};
    ASSERT_EQ(f.startUp(), 0);
    EXPECT_TRUE(f.library.credentialsSent.empty());
    EXPECT_EQ(f.window.status, kAuthNeeded);
}

} // namespace
} // namespace tarvo::testing
