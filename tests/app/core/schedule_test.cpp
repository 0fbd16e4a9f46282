/*
 * Tests Schedule, which connects in the 23:00 minute, hangs up in the 07:55 minute, runs the
 * per-minute watch counters for the connection, the clock and the router search, and picks how the
 * session ends. ScheduleTest builds a Schedule from a started CoreFixture's fakes, a FakeWallClock
 * driven from the fixture's clock and a FakeSessionEnd that records end requests. tickAt sets the
 * wall time, runs ScheduleTick and lets queued events finish. minuteTicks moves the shared clock
 * one minute before each WatchTick, so watch counters advance once per call. Tests that need a
 * different ending build a fresh fixture per case, because an ended core cannot be reused.
 */
#include "core_fakes.h"
#include "end_windows.h"
#include "schedule.h"

#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

using WatchTimer = settings::WatchTimer;

// Keeps every end request in arrival order, so tests can check both how many were asked for and
// which kind.
class FakeSessionEnd : public SessionEndPort {
  public:
    std::vector<EndRequest> requests;
    void request(EndRequest what) override { requests.push_back(what); }
};

class ScheduleTest : public ::testing::Test {
  protected:
    // The core must be started before any tick, since Schedule drives it through the fixture's
    // ports.
    void SetUp() override {
        ASSERT_EQ(f.startUp(), 0);
        f.settings.count = QStringLiteral("0");
    }
    // The fake line alone is not enough: the poll makes the core see it, and the assertion stops a
    // test that would otherwise tick from the wrong state.
    void lineConnected() {
        f.library.line = LINE_CONNECTED;
        f.core.RequestPoll();
        f.settle();
        ASSERT_EQ(f.core.state.LinkState, LINK_CONNECTED);
    }
    // Moves the fake clock on to the given time of day (never backwards) and ticks there.
    void tickAt(int h, int m, int s = 0) {
        wall.set(h, m, s);
        schedule.ScheduleTick();
        f.settle();
    }
    // One minute per WatchTick keeps the clock and the watch counters in step, so a counter of n
    // fires after n calls.
    void minuteTicks(WatchTimer timer, int minutes) {
        for (int i = 0; i < minutes; ++i) {
            f.clock.now += 60000;
            schedule.WatchTick(timer);
            f.settle();
        }
    }
    // A finished end sets ExitInProgress, so this stands for both the hang-up and the session end
    // having run.
    bool ended() const { return f.core.state.ExitInProgress; }

    CoreFixture f;
    FakeWallClock wall{f.clock};
    FakeSessionEnd sessionEnd;
    // Declared after f and wall, and members are built in declaration order, so the references
    // Schedule keeps are to objects that already exist.
    Schedule schedule{Schedule::Ports{f.core, f.window, f.cancelWindow, f.settings, wall,
                                      f.services, f.services, sessionEnd, f.events, f.clock}};
};

// The hours wrap past midnight, and both edge minutes count to their last second: 07:55:59 is
// inside and 07:56:00 is not, 23:00:00 is inside and 22:59:59 is not.
TEST(FlatRateHoursTest, RunFrom2300To0755BothMinutesIncluded) {
    const struct {
        QTime time;
        bool inside;
    } cases[] = {
        {QTime(7, 55, 0), true},   {QTime(7, 55, 59), true},   {QTime(7, 56, 0), false},
        {QTime(23, 0, 0), true},   {QTime(22, 59, 59), false}, {QTime(0, 0, 0), true},
        {QTime(23, 59, 59), true}, {QTime(12, 0, 0), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InFlatRateHours(c.time), c.inside) << c.time.toString().toStdString();
}

// With connects false every dial fails, so the line stays idle and each tick in 23:00 starts a new
// sequence; at 23:01 nothing more is dialled.
TEST_F(ScheduleTest, ConnectsAtEveryTickOfTheStartMinuteWhileIdleAndNotAfterIt) {
    f.library.connects = false;
    tickAt(23, 0, 30);
    ASSERT_EQ(f.library.connectTimes.size(), 1u);
    EXPECT_FALSE(f.core.state.SingleAttempt);
    EXPECT_EQ(f.cancelWindow.unloads, 1); // shown for the normal window, then closed
    // The next tick has to fall in the same minute for the second dial below, so this confirms the
    // first sequence did not carry the clock past 23:00:59.
    EXPECT_LT(wall.localNow().time(), QTime(23, 1));

    // A failed sequence is followed by another within the same minute.
    schedule.ScheduleTick();
    f.settle();
    EXPECT_EQ(f.library.connectTimes.size(), 2u);

    tickAt(23, 1, 0);
    EXPECT_EQ(f.library.connectTimes.size(), 2u);
}

// Only a window in its normal state gets the cancel window; a minimised one is dialled straight
// away and nothing is unloaded.
TEST_F(ScheduleTest, ConnectsWithoutTheCancelWindowWhenTheWindowIsNotNormal) {
    f.window.state = WindowState::Minimized;
    tickAt(23, 0, 0);
    EXPECT_EQ(f.library.connectTimes.size(), 1u);
    EXPECT_EQ(f.cancelWindow.unloads, 0);
    EXPECT_EQ(f.core.state.LinkState, LINK_CONNECTED);
}

// The dial lasts 90 s and the tick comes 30 s into it, while the first sequence still holds the
// line, so no second dial starts.
TEST_F(ScheduleTest, DoesNotConnectWhileAnotherSequenceRuns) {
    f.library.dialMs = 90000;
    f.events.after(30000, [&] {
        wall.set(23, 0, 10);
        schedule.ScheduleTick();
    });
    f.core.CommandConnect(true, false);
    f.settle();
    EXPECT_EQ(f.library.connectTimes.size(), 1u);
}

// A poll of the monitor or a dialog that holds the line through the whole minute (a router that
// answers slowly) must not cost the night its dial or its hang-up: each runs as soon as the line
// is free again.
TEST_F(ScheduleTest, ADialOrHangUpTurnedAwayForItsWholeMinuteRunsOnceTheLineIsFree) {
    // Holding for 60.5 s outlasts all twelve ticks at 0, 5, ... 55 s, so every tick of the minute
    // is turned away while the line is busy.
    const auto busyThrough = [&](int h, int m) {
        wall.set(h, m, 0);
        f.holdLine(60500);
        for (int s = 0; s < 60; s += 5) {
            f.events.runUntil(f.clock.now + (s == 0 ? 0 : 5000));
            schedule.ScheduleTick();
        }
        EXPECT_TRUE(f.core.line().running());
    };
    busyThrough(23, 0);
    EXPECT_TRUE(f.library.connectTimes.empty());
    // 23:01 is past the start minute, yet the dial turned away in 23:00 still runs once the line
    // is free.
    tickAt(23, 1, 0);
    ASSERT_EQ(f.library.connectTimes.size(), 1u);
    ASSERT_EQ(f.core.state.LinkState, LINK_CONNECTED);
    tickAt(23, 1, 1);
    EXPECT_EQ(f.library.connectTimes.size(), 1u) << "one dial, not one per tick";

    // standardEnd 1 makes the deferred 07:55 hang-up also end the session, so one clear and one
    // end request are expected once 07:56 frees the line.
    f.settings.standardEnd = 1;
    busyThrough(7, 55);
    EXPECT_EQ(f.library.line, LINE_CONNECTED);
    EXPECT_FALSE(ended());
    tickAt(7, 56, 0);
    EXPECT_EQ(f.library.line, LINE_IDLE);
    EXPECT_EQ(f.library.clearCalls, 1);
    EXPECT_EQ(sessionEnd.requests.size(), 1u);
    EXPECT_TRUE(ended());
}

// Both values drop the line with one clear; only standardEnd 1 also asks for PowerOff, sets
// ExitInProgress and quits.
TEST_F(ScheduleTest, AtTheEndTimeDropsTheLineAndEndsOnlyWithEnd1) {
    for (int end : {1, 0}) {
        SCOPED_TRACE(end);
        CoreFixture g;
        ASSERT_EQ(g.startUp(), 0);
        FakeWallClock w{g.clock};
        FakeSessionEnd s;
        Schedule sch{Schedule::Ports{g.core, g.window, g.cancelWindow, g.settings, w, g.services,
                                     g.services, s, g.events, g.clock}};
        g.settings.standardEnd = end;
        g.library.line = LINE_CONNECTED;
        g.core.RequestPoll();
        g.settle();
        w.set(7, 55, 0);
        sch.ScheduleTick();
        g.settle();
        EXPECT_EQ(g.library.line, LINE_IDLE);
        EXPECT_EQ(g.library.clearCalls, 1);
        EXPECT_EQ(s.requests.size(), end == 1 ? 1u : 0u);
        if (end == 1) {
            EXPECT_EQ(s.requests[0], EndRequest::PowerOff);
        }
        EXPECT_EQ(g.core.state.ExitInProgress, end == 1);
        EXPECT_EQ(g.services.quits, end == 1 ? 1 : 0);
    }
}

// Both end flags are set, but 07:54:59 and 07:56:00 lie just outside the 07:55 minute, so the
// connected line is left alone.
TEST_F(ScheduleTest, ConnectedOutsideTheEndMinuteNothingHappens) {
    f.settings.standardEnd = 1;
    f.settings.sEnd = 1;
    lineConnected();
    tickAt(7, 54, 59);
    tickAt(7, 56, 0);
    EXPECT_EQ(f.library.line, LINE_CONNECTED);
    EXPECT_FALSE(ended());
}

// With the line already idle there is nothing to clear, and the session ends only when both
// standardEnd and sEnd are 1, whether or not the core last saw the line up.
TEST_F(ScheduleTest, WithTheLineAlreadyDownTheEndNeedsEndAndSEnd) {
    const struct {
        int end;
        int sEnd;
        bool connectedBefore; // the program last saw the line up; the poll finds it down
        bool ends;
    } cases[] = {
        {1, 1, false, true},  {1, 0, false, false}, {0, 1, false, false},
        {0, 0, false, false}, {1, 1, true, true},   {1, 0, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.end << c.sEnd << c.connectedBefore);
        CoreFixture g;
        ASSERT_EQ(g.startUp(), 0);
        FakeWallClock w{g.clock};
        FakeSessionEnd s;
        Schedule sch{Schedule::Ports{g.core, g.window, g.cancelWindow, g.settings, w, g.services,
                                     g.services, s, g.events, g.clock}};
        g.settings.standardEnd = c.end;
        g.settings.sEnd = c.sEnd;
        // A -1 in the second place chooses LogOff, as the EndWindows table below shows.
        g.settings.endType = {0, -1, 0, 0, 0};
        if (c.connectedBefore) {
            g.library.line = LINE_CONNECTED;
            g.core.RequestPoll();
            g.settle();
            g.library.line = LINE_IDLE;
        }
        w.set(7, 55, 20);
        sch.ScheduleTick();
        g.settle();
        EXPECT_EQ(g.library.clearCalls, 0); // nothing to hang up
        EXPECT_EQ(g.core.state.ExitInProgress, c.ends);
        EXPECT_EQ(s.requests,
                  c.ends ? std::vector<EndRequest>{EndRequest::LogOff} : std::vector<EndRequest>{});
    }
}

// autoStart 0 switches off both ends of the night: no dial at 23:00 and no hang-up or end at 07:55
// even with both end flags set.
TEST_F(ScheduleTest, AutoStart0NeitherConnectsNorHangsUp) {
    f.settings.autoStart = 0;
    f.settings.standardEnd = 1;
    f.settings.sEnd = 1;
    tickAt(23, 0, 5);
    EXPECT_TRUE(f.library.connectTimes.empty());
    lineConnected();
    tickAt(7, 55, 5);
    EXPECT_EQ(f.library.line, LINE_CONNECTED);
    EXPECT_FALSE(ended());
}

// The counter starts at ArmCounter, so with watchTime 10 the polls come at minutes 10, 20 and 30;
// each finds a failed line idle and dials.
TEST_F(ScheduleTest, ConnectionWatchRunsEveryWatchTimeMinutesAfterLoading) {
    f.settings.watchTime = 10;
    f.settings.watchAutoStart = 1;
    f.library.connects = false;
    schedule.ArmCounter(WatchTimer::Connection);
    std::vector<int> pollMinutes;
    for (int minute = 1; minute <= 30; ++minute) {
        const int before = f.library.conditionCalls;
        minuteTicks(WatchTimer::Connection, 1);
        if (f.library.conditionCalls != before) pollMinutes.push_back(minute);
    }
    EXPECT_EQ(pollMinutes, (std::vector<int>{10, 20, 30}));
    // Each run found the line idle and dialled once.
    EXPECT_EQ(f.library.connectTimes.size(), 3u);
}

// With terehoSts set the connection watch stays silent outside the flat-rate hours; at 23:30 the
// next tick polls and dials once.
TEST_F(ScheduleTest, ConnectionWatchWithFlatRateOnlyDoesNothingAtNoon) {
    f.settings.watchTime = 1;
    f.settings.terehoSts = 1;
    f.settings.watchAutoStart = 1;
    schedule.ArmCounter(WatchTimer::Connection);
    wall.set(12, 0);
    const int before = f.library.conditionCalls;
    minuteTicks(WatchTimer::Connection, 3);
    EXPECT_EQ(f.library.conditionCalls, before);

    wall.set(23, 30);
    minuteTicks(WatchTimer::Connection, 1);
    EXPECT_GT(f.library.conditionCalls, before);
    EXPECT_EQ(f.library.connectTimes.size(), 1u);
}

// Intervals of 1, 0 and -5 all poll on every tick: three ticks, three polls.
TEST_F(ScheduleTest, IntervalsOfOneOrLessRunAtEveryTick) {
    for (int n : {1, 0, -5}) {
        f.settings.watchTime = n;
        schedule.ArmCounter(WatchTimer::Connection);
        const int before = f.library.conditionCalls;
        minuteTicks(WatchTimer::Connection, 3);
        EXPECT_EQ(f.library.conditionCalls - before, 3) << n;
    }
}

// Every two minutes the clock watch asks for a correction with ntpIndex only when the line is
// connected; with terehoSts2 set, noon adds nothing.
TEST_F(ScheduleTest, ClockWatchAsksForTheClockOnlyWithTheLineUp) {
    f.settings.watch2 = 1;
    f.settings.watchTime2 = 2;
    f.settings.ntpIndex = 7;
    schedule.ArmCounter(WatchTimer::Clock);
    minuteTicks(WatchTimer::Clock, 2);
    EXPECT_TRUE(f.services.clockCorrections.empty()); // idle line

    f.library.line = LINE_CONNECTED;
    minuteTicks(WatchTimer::Clock, 2);
    EXPECT_EQ(f.services.clockCorrections, std::vector<int>{7});
    EXPECT_EQ(schedule.ClockCorrectionTick, 1);

    f.settings.terehoSts2 = 1;
    wall.set(12, 0);
    minuteTicks(WatchTimer::Clock, 2);
    EXPECT_EQ(f.services.clockCorrections.size(), 1u);
}

// With the router present (LINK_IDLE) the counter still restarts, reading 1 after three ticks, but
// nothing is searched. With LINK_OFF it reads 3 after two more ticks, and the third tick searches
// once and sets it back to 1.
TEST_F(ScheduleTest, RouterWatchSearchesOnlyForAMissingRouterAndRestartsItsCounter) {
    f.settings.corvastineWatchTime = 3;
    schedule.ArmCounter(WatchTimer::RouterSearch);
    f.core.state.LinkState = LINK_IDLE;
    const int finds = f.library.findCalls;
    minuteTicks(WatchTimer::RouterSearch, 3);
    EXPECT_EQ(schedule.WatchCount5, 1);
    EXPECT_EQ(f.library.findCalls, finds);

    f.core.state.LinkState = LINK_OFF;
    minuteTicks(WatchTimer::RouterSearch, 2);
    EXPECT_EQ(schedule.WatchCount5, 3);
    EXPECT_EQ(f.library.findCalls, finds);
    minuteTicks(WatchTimer::RouterSearch, 1);
    EXPECT_EQ(schedule.WatchCount5, 1);
    EXPECT_EQ(f.library.findCalls, finds + 1);
}

// The five places map in order to PowerOff, LogOff, Reboot, ForceLogOff and Shutdown. The first
// nonzero place wins, so a 1 in the LogOff place beats a -1 for Shutdown, and all zeros choose
// nothing.
TEST(EndWindowsTest, TheFirstChosenOptionDecidesAndPowerOffWinsOverLogOff) {
    using R = std::optional<EndRequest>;
    const struct {
        std::array<int, 5> types;
        R expected;
    } cases[] = {
        {{-1, 0, 0, 0, 0}, EndRequest::PowerOff},
        {{0, -1, 0, 0, 0}, EndRequest::LogOff},
        {{-1, -1, 0, 0, 0}, EndRequest::PowerOff},
        {{0, 0, -1, 0, 0}, EndRequest::Reboot},
        {{0, 0, 0, -1, 0}, EndRequest::ForceLogOff},
        {{0, 0, 0, 0, -1}, EndRequest::Shutdown},
        {{0, 0, 0, 0, 0}, std::nullopt},
        {{0, 1, 0, 0, -1}, EndRequest::LogOff},
    };
    for (const auto &c : cases) {
        FakeSettings s;
        s.endType = c.types;
        FakeSessionEnd port;
        // EndWindows passes the chosen request to the port once, and makes no request when nothing
        // is chosen.
        EndWindows(s, port);
        EXPECT_EQ(ChosenEndRequest(s), c.expected);
        EXPECT_EQ(port.requests.size(), c.expected ? 1u : 0u);
    }
}

} // namespace
} // namespace tarvo::testing
