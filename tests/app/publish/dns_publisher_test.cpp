// When the publisher publishes and how often, on the injected clock, with a method that answers
// as slowly as a name server behind a dial-up line.
#include "core_fakes.h"
#include "dns_publisher.h"

#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

// Milliseconds; every interval here runs on the injected clock.
constexpr std::int64_t kMinute = 60 * 1000;
// Long enough that other events can arrive while a publication is in flight.
constexpr std::int64_t kAnswerMs = 3000;

// Records each start with its job, callback and fake time, and answers only when a test calls
// answer, so each test picks the result.
class FakeMethod : public DnsUpdateMethod {
  public:
    struct Call {
        DnsJob job;
        Done done;
        std::int64_t at;
    };
    explicit FakeMethod(FakeEvents &events) : events_(events) {}
    void start(DnsJob job, Done done) override {
        calls.push_back({std::move(job), std::move(done), events_.now()});
    }
    // Counted so a test can see that the publication in flight was abandoned.
    void cancel() override { ++cancels; }
    // The last call's answer, kAnswerMs from now.
    void answer(DnsOutcome::Kind kind) {
        // done and the address are copied into the event, so the answer still arrives if calls is
        // cleared or grows before it fires.
        Done done = calls.back().done;
        const QString address = calls.back().job.address;
        events_.after(kAnswerMs, [done, kind, address] {
            DnsOutcome o;
            o.kind = kind;
            o.address = address;
            o.text = QStringLiteral("answer");
            done(o);
        });
    }
    std::vector<Call> calls;
    int cancels = 0;

  private:
    FakeEvents &events_;
};

// Method 2 gets a URL as its server and the other methods a plain address; the host is the same
// for all.
settings::DnsKeys keysFor(int method) {
    settings::DnsKeys k;
    k.DNS = static_cast<std::int16_t>(method);
    k.DNSHost = "gw.dial.test";
    k.DNSServer = method == 2 ? "https://members.dial.test/nic/update" : "10.0.0.53";
    return k;
}

struct PublisherTest : ::testing::Test {
    // withRfc2136 false hands the publisher a null first method, so method 1 has nothing to run.
    void make(int method, bool withRfc2136 = true) {
        publisher = std::make_unique<DnsPublisher>(
            clock, events, DnsPublisher::Methods{withRfc2136 ? &rfc2136 : nullptr, &dyndns2},
            keysFor(method));
        // Every reported outcome is kept in order for the checks.
        publisher->outcome = [this](const DnsOutcome &o) { outcomes.push_back(o); };
    }
    // Runs scheduled events up to the given time from now, including those the publisher schedules
    // itself.
    void runFor(std::int64_t ms) { events.runUntil(clock.now + ms); }

    FakeClock clock;
    FakeEvents events{clock};
    FakeMethod rfc2136{events};
    FakeMethod dyndns2{events};
    std::unique_ptr<DnsPublisher> publisher;
    std::vector<DnsOutcome> outcomes;
};

TEST_F(PublisherTest, FailuresBackOffFromOneMinuteToThirtyWhileTheLineStaysUp) {
    make(1);
    publisher->connectionCompleted(QStringLiteral("192.0.2.1"));
    // Each failure doubles the wait from one minute, capped at 30.
    const std::int64_t expected[] = {1, 2, 4, 8, 16, 30, 30};
    for (std::int64_t minutes : expected) {
        SCOPED_TRACE(minutes);
        const std::size_t before = rfc2136.calls.size();
        rfc2136.answer(DnsOutcome::Kind::Failed);
        runFor(kAnswerMs);
        EXPECT_EQ(outcomes.back().retryAfterMs, minutes * kMinute);
        // One millisecond before the wait ends nothing is sent; at its end the same address goes
        // out again.
        runFor(minutes * kMinute - 1);
        EXPECT_EQ(rfc2136.calls.size(), before);
        runFor(1);
        ASSERT_EQ(rfc2136.calls.size(), before + 1);
        EXPECT_EQ(rfc2136.calls.back().job.address, QStringLiteral("192.0.2.1"));
    }
    // Success resets the steps; the line going down ends the retries.
    rfc2136.answer(DnsOutcome::Kind::Published);
    runFor(kAnswerMs);
    // After a success the new address is sent at once, and its failure starts the back-off again
    // at one minute.
    publisher->addressSeen(QStringLiteral("192.0.2.2"), true);
    rfc2136.answer(DnsOutcome::Kind::Failed);
    runFor(kAnswerMs);
    EXPECT_EQ(outcomes.back().retryAfterMs, 1 * kMinute);
    const std::size_t calls = rfc2136.calls.size();
    // With the line down, no retry fires in three hours.
    publisher->lineDown();
    runFor(3 * 60 * kMinute);
    EXPECT_EQ(rfc2136.calls.size(), calls);
}

TEST_F(PublisherTest, RefusalStopsUntilTheSettingsChangeOrTheNextConnection) {
    for (const bool bySettings : {true, false}) {
        SCOPED_TRACE(bySettings ? "settings change" : "next connection");
        make(1);
        rfc2136.calls.clear();
        outcomes.clear();
        publisher->connectionCompleted(QStringLiteral("192.0.2.1"));
        rfc2136.answer(DnsOutcome::Kind::Refused);
        runFor(kAnswerMs);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_TRUE(publisher->stopped());
        // While stopped, a new address is neither sent nor reported.
        publisher->addressSeen(QStringLiteral("192.0.2.2"), true);
        runFor(2 * 60 * kMinute);
        EXPECT_EQ(rfc2136.calls.size(), 1u);
        EXPECT_EQ(outcomes.size(), 1u);

        if (bySettings) {
            settings::DnsKeys k = keysFor(1);
            k.DNSKeySecret = "bmV3";
            // A settings change lifts the stop but sends nothing until an address is seen; a new
            // connection lifts it and sends at once.
            publisher->settingsChanged(k);
            EXPECT_EQ(rfc2136.calls.size(), 1u); // nothing sent until asked
            publisher->addressSeen(QStringLiteral("192.0.2.3"), true);
        } else {
            publisher->connectionCompleted(QStringLiteral("192.0.2.3"));
        }
        ASSERT_EQ(rfc2136.calls.size(), 2u);
        EXPECT_EQ(rfc2136.calls.back().job.address, QStringLiteral("192.0.2.3"));
    }
}

TEST_F(PublisherTest, NewerAddressReplacesTheOneWaiting) {
    make(1);
    publisher->connectionCompleted(QStringLiteral("192.0.2.1"));
    runFor(1000);
    publisher->addressSeen(QStringLiteral("192.0.2.2"), true);
    publisher->addressSeen(QStringLiteral("192.0.2.3"), true);
    // One publication at a time; .3 replaces .2 as the address waiting, so .2 is never sent.
    EXPECT_EQ(rfc2136.calls.size(), 1u); // one at a time
    EXPECT_TRUE(publisher->busy());
    rfc2136.answer(DnsOutcome::Kind::Published);
    runFor(kAnswerMs);
    ASSERT_EQ(rfc2136.calls.size(), 2u);
    EXPECT_EQ(rfc2136.calls[1].job.address, QStringLiteral("192.0.2.3"));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].address, QStringLiteral("192.0.2.1"));
    // The same address seen again is no news.
    publisher->addressSeen(QStringLiteral("192.0.2.3"), true);
    rfc2136.answer(DnsOutcome::Kind::Published);
    runFor(kAnswerMs);
    EXPECT_EQ(rfc2136.calls.size(), 2u);
}

TEST_F(PublisherTest, ProviderRefusalHoldsThroughConnectionsAndNewAddresses) {
    make(2);
    publisher->connectionCompleted(QStringLiteral("192.0.2.1"));
    dyndns2.answer(DnsOutcome::Kind::Refused);
    runFor(kAnswerMs);
    publisher->connectionCompleted(QStringLiteral("192.0.2.2"));
    publisher->addressSeen(QStringLiteral("192.0.2.3"), true);
    // With method 2 refused nothing is sent, but publishNow reports the refusal again while the
    // scheduled triggers stay quiet.
    publisher->publishNow();
    runFor(2 * 60 * kMinute);
    EXPECT_EQ(dyndns2.calls.size(), 1u);
    // The user who asks hears why again; the schedule does not repeat it.
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1].kind, DnsOutcome::Kind::Refused);

    settings::DnsKeys k = keysFor(2);
    k.DNSPassword = "fixed";
    publisher->settingsChanged(k);
    // Changed settings followed by a connection send again, and the job carries the new password.
    publisher->connectionCompleted(QStringLiteral("192.0.2.4"));
    ASSERT_EQ(dyndns2.calls.size(), 2u);
    EXPECT_EQ(dyndns2.calls[1].job.keys.DNSPassword, "fixed");
}

TEST_F(PublisherTest, ProviderTroubleHoldsEverythingThirtyMinutes) {
    make(2);
    publisher->connectionCompleted(QStringLiteral("192.0.2.1"));
    dyndns2.answer(DnsOutcome::Kind::Failed);
    runFor(kAnswerMs);
    // A method 2 failure waits the full 30 minutes at once instead of stepping up from one.
    EXPECT_EQ(outcomes.back().retryAfterMs, 30 * kMinute);
    runFor(10 * kMinute);
    publisher->addressSeen(QStringLiteral("192.0.2.2"), true);
    publisher->connectionCompleted(QStringLiteral("192.0.2.3"));
    // Neither the new address nor the new connection breaks the hold; when it ends, the latest
    // address, .3, is sent.
    runFor(20 * kMinute - 1);
    EXPECT_EQ(dyndns2.calls.size(), 1u);
    runFor(1);
    ASSERT_EQ(dyndns2.calls.size(), 2u);
    EXPECT_EQ(dyndns2.calls[1].job.address, QStringLiteral("192.0.2.3"));
}

TEST_F(PublisherTest, SettingsChangeAbandonsThePublicationInFlight) {
    make(1);
    publisher->connectionCompleted(QStringLiteral("192.0.2.1"));
    rfc2136.answer(DnsOutcome::Kind::Refused);
    settings::DnsKeys k = keysFor(1);
    k.DNSHost = "other.dial.test";
    // The answer is still pending: the method is cancelled once, and its late Refused answer
    // neither reaches outcomes nor stops the publisher.
    publisher->settingsChanged(k);
    EXPECT_EQ(rfc2136.cancels, 1);
    runFor(kAnswerMs);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(publisher->stopped());
}

TEST_F(PublisherTest, NothingToDoIsSaidOnlyToTheUser) {
    const struct {
        int method;
        bool withRfc2136;
        const char *why;
    } cases[] = {
        {0, true, "設定されていません"},
        {1, false, "使えません"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        make(c.method, c.withRfc2136);
        outcomes.clear();
        // With method 0, or method 1 without its implementation, a seen address gives no outcome;
        // only publishNow reports a Refused outcome carrying the case's text.
        publisher->addressSeen(QStringLiteral("192.0.2.1"), true);
        EXPECT_TRUE(outcomes.empty());
        outcomes.clear();
        publisher->publishNow(QStringLiteral("192.0.2.1"));
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].kind, DnsOutcome::Kind::Refused);
        EXPECT_TRUE(outcomes[0].text.contains(QString::fromUtf8(c.why)));
    }
    EXPECT_TRUE(rfc2136.calls.empty());
    // No global address yet: nothing to publish.
    make(1);
    publisher->connectionCompleted(QStringLiteral("0.0.0.0"));
    publisher->addressSeen(QString(), true);
    EXPECT_TRUE(rfc2136.calls.empty());
}

} // namespace
} // namespace tarvo::testing
