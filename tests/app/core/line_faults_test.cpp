// The line survives what goes wrong in a job: a step that throws, a library call that throws, a
// completion that never comes, a late completion of another request. On the fake clock with a
// router that answers 400 ms late and the monitor polling every second, the scheduled hang-up at
// 07:55 still goes out in its minute and the user's dial at 07:57 still reaches the router.
#include "core_fakes.h"
#include "schedule.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarvo::testing {
namespace {

class NoEnd : public SessionEndPort {
  public:
    void request(EndRequest) override {}
};

QCoro::Task<> PollThenThrow(BasMain &core) {
    co_await core.PollStatus(core.target());
    throw std::runtime_error("a step of the job failed");
}

TEST(LineFaults, TheQueueGoesOnAndTheScheduleKeepsItsMinute) {
    constexpr std::int64_t kMinute = 60 * 1000;
    struct Case {
        const char *what;
        int lineAtStart;
        int expectFailures;
        // Runs at 07:52:00; `t0` is the clock then.
        std::function<void(CoreFixture &, std::int64_t t0)> fault;
        // Worked out by hand; the general checks below run for every case.
        std::function<void(CoreFixture &)> check;
    };
    const Case cases[] = {
        {"a job step throws",
         LINE_CONNECTED,
         1,
         [](CoreFixture &f, std::int64_t) {
             f.core.RunJob([&f] { return PollThenThrow(f.core); });
         },
         {}},
        {"a poll's library call throws",
         LINE_CONNECTED,
         1,
         [](CoreFixture &f, std::int64_t) {
             f.library.duringNextCondition = [] { throw std::runtime_error("no answer"); };
             f.core.RequestPoll();
         },
         {}},
        {"the dial's completion never comes: the wait ends after 120 s + 5 s", LINE_IDLE, 0,
         [](CoreFixture &f, std::int64_t) {
             f.library.postsCompletions = false;
             f.core.CommandConnect(false, false);
         },
         [](CoreFixture &f) {
             // The dial went out at once (behind at most one poll and the site change) and its
             // job read the line after 125 s: up at the hang-up.
             ASSERT_FALSE(f.library.connectTimes.empty());
         }},
        {"the hang-up's completion never comes: the wait ends after 15 s + 5 s", LINE_CONNECTED, 0,
         [](CoreFixture &f, std::int64_t) { f.library.postsCompletions = false; },
         [](CoreFixture &f) {
             // After the request: the poll (status 400, the line still up so the extended
             // status 400, its own wait for a completion 2000), the completion's wait (20000),
             // and the poll that replaces it (status 400 on a line now down, its wait 2000).
             const auto hangUps = f.library.timesOf("hangup");
             const auto clears = f.library.timesOf("clear");
             ASSERT_EQ(clears.size(), 1u);
             EXPECT_EQ(clears[0] - hangUps[0], 400 + 400 + 2000 + 20000 + 400 + 2000);
         }},
        {"a stray 1054 during a search", LINE_CONNECTED, 0,
         [](CoreFixture &f, std::int64_t t0) {
             f.library.findMs = 3000;
             f.core.CommandSearch();
             f.events.at(t0 + 1000, [&f] { f.windowMessages.post(MSG_CONNECT_DONE); });
         },
         [](CoreFixture &f) { EXPECT_EQ(f.core.state.RouterCount, 1); }},
        {"a stray 1054 during the hang-up", LINE_CONNECTED, 0,
         [](CoreFixture &f, std::int64_t t0) {
             f.library.hangUpMs = 5000;
             // Two seconds into the hang-up's minute, while the line is still up.
             f.events.at(t0 + 3 * kMinute + 2000,
                         [&f] { f.windowMessages.post(MSG_CONNECT_DONE); });
         },
         [](CoreFixture &f) {
             // The counters are cleared only after the line has dropped.
             const auto hangUps = f.library.timesOf("hangup");
             const auto clears = f.library.timesOf("clear");
             ASSERT_EQ(clears.size(), 1u);
             EXPECT_GE(clears[0] - hangUps[0], 5000);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CoreFixture f;
        f.settings.count = QStringLiteral("0");
        ASSERT_EQ(f.startUp(), 0);
        f.library.answerMs = 400;
        f.library.line = c.lineAtStart;
        f.core.RequestPoll();
        f.settle();
        int failures = 0;
        f.core.line().setFailureReport([&failures](const std::string &) { ++failures; });
        FakeWallClock wall{f.clock};
        NoEnd end;
        Schedule schedule{Schedule::Ports{f.core, f.window, f.cancelWindow, f.settings, wall,
                                          f.services, f.services, end, f.events, f.clock}};
        wall.set(7, 52, 0);
        const std::int64_t t0 = f.clock.now;
        std::function<void()> tick = [&] {
            f.core.RequestPoll();
            schedule.ScheduleTick();
            f.events.after(1000, tick);
        };
        f.events.after(1000, tick);
        c.fault(f, t0);
        f.events.runUntil(t0 + 5 * kMinute);
        f.core.CommandConnect(false, false);
        f.events.runUntil(t0 + 6 * kMinute);

        const auto hangUps = f.library.timesOf("hangup");
        ASSERT_FALSE(hangUps.empty());
        EXPECT_EQ(wall.start.addMSecs(hangUps[0]).time().toString("HHmm"), "0755");
        const auto dials = f.library.timesOf("dial");
        ASSERT_FALSE(dials.empty());
        EXPECT_GE(dials.back(), t0 + 5 * kMinute);
        EXPECT_EQ(failures, c.expectFailures);
        if (c.check) c.check(f);
    }
}

} // namespace
} // namespace tarvo::testing
