// One queue for the line, on the fake clock with a router that takes its time to answer: the
// schedule keeps its minutes beside a monitor that polls every second, user commands follow the
// job in progress, and shutdown leaves nothing to run after the library's clean-up.
#include "core_fakes.h"
#include "schedule.h"

#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

class NoEnd : public SessionEndPort {
  public:
    void request(EndRequest) override {}
};

struct SlowRouter : ::testing::Test {
    void SetUp() override {
        f.settings.count = QStringLiteral("0");
        ASSERT_EQ(f.startUp(), 0);
        f.library.answerMs = 400; // every status request answered 400 ms late
    }
    CoreFixture f;
    FakeWallClock wall{f.clock};
    NoEnd end;
    Schedule schedule{Schedule::Ports{f.core, f.window, f.cancelWindow, f.settings, wall,
                                      f.services, f.services, end, f.events, f.clock}};
};

// Both one-second timers fire in the same millisecond, the monitor's first, every second.
TEST_F(SlowRouter, MonitorAndScheduleTickingTogetherLoseNeitherTheDialNorTheHangUp) {
    wall.set(22, 59, 58);
    std::function<void()> tick = [&] {
        f.core.RequestPoll();
        schedule.ScheduleTick();
        f.events.after(1000, tick);
    };
    f.events.after(1000, tick);
    f.events.runUntil(f.clock.now + 90 * 1000);
    ASSERT_EQ(f.library.connectTimes.size(), 1u);
    EXPECT_EQ(wall.start.addMSecs(f.library.connectTimes[0]).time().toString("HHmm"), "2300");
    EXPECT_EQ(f.core.state.LinkState, LINK_CONNECTED);

    wall.set(7, 54, 50);
    f.events.runUntil(f.clock.now + 90 * 1000);
    ASSERT_EQ(f.library.addressesOf("hangup").size(), 1u);
    EXPECT_EQ(f.core.state.LinkState, LINK_IDLE);
    EXPECT_EQ(f.library.connectTimes.size(), 1u);
}

// The dial's delay from the start of its minute, with the monitor polling a router that answers
// 400 ms late and both one-second timers ticking `phase` ms past each second (the monitor's
// first). The schedule looks again 5 ms into the minute, so the tick's phase no longer adds up to
// a second; what is left is the poll in progress (if any), the dial's own poll (400) and the
// change of destination (400).
TEST_F(SlowRouter, AScheduledDialLeavesWithinTheMinutesFirstSecondWhateverTheTicksPhase) {
    struct Case {
        std::int64_t phase;
        std::int64_t expectMs; // worked out by hand
    };
    const Case cases[] = {
        {300, 5 + 400 + 400},     // the poll of 59.300 ended at 59.700
        {700, 100 + 400 + 400},   // the poll of 59.700 ends at 00.100
        {900, 300 + 400 + 400},   // the poll of 59.900 ends at 00.300
        {0, 0 + 400 + 400 + 400}, // the tick of 00.000 polls first, then queues the dial
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phase);
        CoreFixture g;
        g.settings.count = QStringLiteral("0");
        ASSERT_EQ(g.startUp(), 0);
        g.library.answerMs = 400;
        FakeWallClock w{g.clock};
        NoEnd e;
        Schedule s{Schedule::Ports{g.core, g.window, g.cancelWindow, g.settings, w, g.services,
                                   g.services, e, g.events, g.clock}};
        w.set(QDateTime(w.start.date(), QTime(22, 59, 50), Qt::UTC));
        const std::int64_t minuteStart = g.clock.now + 10 * 1000;
        std::function<void()> tick = [&] {
            g.core.RequestPoll();
            s.ScheduleTick();
            g.events.after(1000, tick);
        };
        g.events.after(c.phase, tick);
        g.events.runUntil(minuteStart + 5000);
        ASSERT_EQ(g.library.connectTimes.size(), 1u);
        EXPECT_EQ(g.library.connectTimes[0] - minuteStart, c.expectMs);
    }
}

// A click during a poll runs right after it: the poll delays it by no more than itself.
TEST_F(SlowRouter, AUserCommandDuringAPollRunsRightAfterIt) {
    f.core.RequestPoll();
    f.events.after(100, [&] { f.core.CommandConnect(true, false); });
    f.events.after(150, [&] { f.core.RequestPoll(); }); // waits behind the command
    const std::int64_t start = f.clock.now;
    f.settle();
    ASSERT_EQ(f.library.connectTimes.size(), 1u);
    // The change of destination went out as the poll's answer came, 400 ms after it began.
    EXPECT_LE(f.library.connectTimes[0] - start, 400 + 400);
    EXPECT_TRUE(f.core.state.LineUpFlag);
}

// The options dialog writes a router chosen in its grid into the settings at once; a dial that
// runs keeps its router through all its attempts.
TEST_F(SlowRouter, AGridClickDuringADialLeavesTheDialItsRouter) {
    f.library.routers = {0xC0A80001, 0xC0A80002};
    f.core.CommandRediscover();
    f.settle();
    f.library.connects = false;
    f.settings.count = QStringLiteral("2");
    f.settings.sTime = 1;
    f.events.after(1500, [&] { f.settings.ip = QStringLiteral("192.168.0.2"); });
    f.core.CommandConnect(false, false);
    f.settle();
    EXPECT_EQ(f.library.connectedAddresses,
              (std::vector<std::uint32_t>{0xC0A80001, 0xC0A80001, 0xC0A80001}));
    EXPECT_TRUE(f.library.addressesOf("poll").size() > 0);
}

TEST_F(SlowRouter, ShutdownDropsTheQueuedJobAndStopsTheRunningOneAfterItsCall) {
    f.library.line = LINE_CONNECTED;
    f.core.RequestPoll();       // running: its status request is out
    f.core.CommandDisconnect(); // queued
    f.events.after(100, [&] { f.core.ShutDown(); });
    f.settle();
    EXPECT_EQ(f.library.cleanupCalls, 1);
    EXPECT_EQ(f.library.callsAfterCleanup, 0);
    EXPECT_TRUE(f.library.addressesOf("hangup").empty());
    EXPECT_EQ(f.worker.callsAfterClose, 0);
    // The request in flight was waited for, no longer than it took.
    ASSERT_EQ(f.worker.closeWaits.size(), 1u);
    EXPECT_EQ(f.worker.closeWaits[0], 300);
    EXPECT_TRUE(f.core.line().idle());
}

// The end waits for the status request in progress until it answers or until its own time-out
// (28 s for a router that has stopped answering: four tries of the command and three renewals, 4 s
// each) and the margin (500 ms) have passed since it went out; never a fixed time, and nothing
// reaches the library after the clean-up.
TEST(ShutdownDuringACall, WaitsNoLongerThanTheCallsOwnTimeOut) {
    struct Case {
        const char *what;
        std::int64_t answerMs; // how long the router takes over the status request
        std::int64_t endAfterMs;
        std::int64_t expectWaitMs; // worked out by hand
    };
    const Case cases[] = {
        {"a router answering 400 ms late", 400, 100, 300},
        {"a silent router: the request ends after its retries", 4000, 100, 3900},
        {"the end comes late in the retries", 4000, 3800, 200},
        {"a call slower than its own time-out (7 transfers of 4 s): 28000 + 500 - 100", 60000, 100,
         28400},
        {"... and the end comes after its time-out", 60000, 28200, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CoreFixture f;
        f.settings.count = QStringLiteral("0");
        ASSERT_EQ(f.startUp(), 0);
        f.library.answerMs = c.answerMs;
        f.library.line = LINE_CONNECTED;
        f.core.RequestPoll();       // running: its status request is out
        f.core.CommandDisconnect(); // queued
        f.events.after(c.endAfterMs, [&] { f.core.ShutDown(); });
        f.settle();
        ASSERT_EQ(f.worker.closeWaits.size(), 1u);
        EXPECT_EQ(f.worker.closeWaits[0], c.expectWaitMs);
        EXPECT_EQ(f.library.cleanupCalls, 1);
        EXPECT_EQ(f.library.callsAfterCleanup, 0);
        EXPECT_EQ(f.worker.callsAfterClose, 0);
        EXPECT_TRUE(f.library.addressesOf("hangup").empty());
    }
}

// What the service's watchdog asks: whether the running job has overrun what it awaits. Each job
// starts at 0 ms; `lastQuietMs` is the last moment the queue still counts as making progress,
// worked out by hand from the await's deadline and margin.
struct NeverResumed {};
QCoro::Task<> SilentCall(LineQueue &q, FakeLibrary &library) {
    auto condition = q.call(LibraryCall::GetCondition, [&library] {
        library.takesMs = 60 * 1000; // far past its own bound
        return 0;
    });
    co_await condition;
}
QCoro::Task<> WaitUntil(LineQueue &q, std::int64_t deadlineMs, int marginMs) {
    auto never = q.until([] { return false; }, deadlineMs, {}, marginMs);
    co_await never;
}
QCoro::Task<> WaitWithoutDeadline(LineQueue &q) {
    auto never = q.until([] { return false; }, std::nullopt);
    co_await never;
}

TEST(QueueProgress, StalledOnlyOnceTheAwaitOverrunsItsDeadlineByItsMargin) {
    struct Case {
        const char *what;
        std::function<QCoro::Task<>(LineQueue &, FakeLibrary &)> job;
        std::int64_t lastQuietMs;
    };
    const Case cases[] = {
        {"a status request: bound 28000 (7 transfers of 4 s) + margin 500",
         [](LineQueue &q, FakeLibrary &l) { return SilentCall(q, l); }, 28500},
        {"a timed wait: deadline 10000 + a late alarm's 2000",
         [](LineQueue &q, FakeLibrary &) { return WaitUntil(q, 10000, LineQueue::kWaitMarginMs); },
         12000},
        {"a completion: deadline 125000 + its own margin 15000",
         [](LineQueue &q, FakeLibrary &) { return WaitUntil(q, 125000, 15000); }, 140000},
        {"a wait without a deadline: 30000",
         [](LineQueue &q, FakeLibrary &) { return WaitWithoutDeadline(q); }, 30000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CoreFixture f;
        LineQueue q{f.clock, f.events, f.worker};
        EXPECT_FALSE(q.stalled(1000 * 1000)) << "nothing runs";
        q.command([&] { return c.job(q, f.library); });
        ASSERT_TRUE(q.running());
        EXPECT_FALSE(q.stalled(c.lastQuietMs));
        EXPECT_TRUE(q.stalled(c.lastQuietMs + 1));
        q.stop(0);
        EXPECT_FALSE(q.stalled(1000 * 1000)) << "nothing runs after the end";
    }
}

// Between awaits the job holds the queue; the bound counts from the moment its call answered.
TEST(QueueProgress, AJobBetweenAwaitsStallsAfterTheBoundWithoutAwaiting) {
    CoreFixture f;
    f.library.answerMs = 400;
    LineQueue q{f.clock, f.events, f.worker};
    std::vector<bool> seen;
    q.command([&]() -> QCoro::Task<> {
        auto condition = q.call(LibraryCall::GetCondition, [&] {
            f.library.takesMs = 400;
            return 0;
        });
        co_await condition;
        seen = {q.stalled(400 + 30000), q.stalled(400 + 30001)};
    });
    f.events.runUntil(1000);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_FALSE(q.running());
}

} // namespace
} // namespace tarvo::testing
