// The service manager's watchdog, fed by the line's progress and not by the event loop alone.
#include "core_fakes.h"
#include "line_queue.h"
#include "service_log.h"
#include "service_manager.h"
#include "watchdog_gate.h"

#include <gtest/gtest.h>
#include <vector>

namespace tarvo::service {
namespace {

class StepClock : public Clock {
  public:
    std::int64_t now = 0;
    std::int64_t nowMs() const override { return now; }
};

class RecordingManager : public ServiceManager {
  public:
    std::vector<QByteArray> sent;
    void notify(const QByteArray &state) override { sent.push_back(state); }
    std::int64_t watchdogMicroseconds() const override { return 0; }
};

class RecordingLog : public LogSink {
  public:
    std::vector<std::pair<Priority, QString>> lines;
    void write(Priority priority, const QString &text) override {
        lines.emplace_back(priority, text);
    }
};

// One beat every 150 s (WatchdogSec=5min); the queue stalls from 400 s to 700 s.
TEST(WatchdogGateTest, FedWhileTheLineMovesStarvedWhileItStalls) {
    StepClock clock;
    RecordingManager manager;
    RecordingLog log;
    std::vector<std::int64_t> askedAt;
    WatchdogGate gate({manager, log, clock, [&](std::int64_t nowMs) {
                           askedAt.push_back(nowMs);
                           return nowMs > 400000 && nowMs < 700000;
                       }});
    const QByteArray stalledStatus = "STATUS=" + WatchdogGate::stalledText().toUtf8();
    const struct {
        std::int64_t atMs;
        std::vector<QByteArray> sent;
        bool starved;
        std::size_t logLines;
    } beats[] = {
        {0, {"WATCHDOG=1"}, false, 0},
        {150000, {"WATCHDOG=1"}, false, 0},
        {400000, {"WATCHDOG=1"}, false, 0},
        // The first beat that finds it stalled logs why; each one says so in the status.
        {450000, {stalledStatus}, true, 1},
        {600000, {stalledStatus}, true, 1},
        {699999, {stalledStatus}, true, 1},
        // It moved again before systemd gave up: fed again, and the log says so.
        {750000, {"WATCHDOG=1"}, false, 2},
    };
    for (const auto &beat : beats) {
        SCOPED_TRACE(beat.atMs);
        clock.now = beat.atMs;
        manager.sent.clear();
        gate.beat();
        EXPECT_EQ(askedAt.back(), beat.atMs);
        EXPECT_EQ(manager.sent, beat.sent);
        EXPECT_EQ(gate.starved(), beat.starved);
        EXPECT_EQ(log.lines.size(), beat.logLines);
    }
    EXPECT_EQ(log.lines[0].first, Priority::Error);
    EXPECT_EQ(log.lines[0].second, WatchdogGate::stalledText());
    EXPECT_EQ(log.lines[1].first, Priority::Notice);
}

// The gate on the line's own queue and the injected clock: a status request that hangs for a
// minute, far past its bound of 28 s (a class 3 exchange with three renewals) plus the margin of
// 0.5 s: starved from the first beat after 28.5 s. Beats every 2 s, from 1 s.
TEST(WatchdogGateTest, AJobStuckInACallStarvesTheWatchdogUntilItAnswers) {
    tarvo::testing::CoreFixture f;
    LineQueue queue{f.clock, f.events, f.worker};
    RecordingManager manager;
    RecordingLog log;
    WatchdogGate gate(
        {manager, log, f.clock, [&](std::int64_t nowMs) { return queue.stalled(nowMs); }});
    queue.command([&]() -> QCoro::Task<> {
        auto condition = queue.call(LibraryCall::GetCondition, [&] {
            f.library.takesMs = 60 * 1000;
            return 0;
        });
        co_await condition;
    });
    std::vector<std::int64_t> fedAt;
    std::vector<std::int64_t> statusAt;
    for (std::int64_t t = 1000; t <= 63000; t += 2000)
        f.events.at(t, [&, t] {
            manager.sent.clear();
            gate.beat();
            for (const QByteArray &state : manager.sent)
                (state == "WATCHDOG=1" ? fedAt : statusAt).push_back(t);
        });
    f.events.runUntil(63000);
    std::vector<std::int64_t> fed;
    for (std::int64_t t = 1000; t <= 27000; t += 2000)
        fed.push_back(t);
    fed.insert(fed.end(), {61000, 63000});
    EXPECT_EQ(fedAt, fed);
    std::vector<std::int64_t> starved;
    for (std::int64_t t = 29000; t <= 59000; t += 2000)
        starved.push_back(t);
    EXPECT_EQ(statusAt, starved);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].first, Priority::Error);
    EXPECT_EQ(log.lines[1].first, Priority::Notice);
    EXPECT_FALSE(queue.running());
}

} // namespace
} // namespace tarvo::service
