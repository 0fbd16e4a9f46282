// The service manager's watchdog, fed by the line's progress and not by the event loop alone.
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
        // The first beat that finds it stalled says why, once; the next ones send nothing.
        {450000, {stalledStatus}, true, 1},
        {600000, {}, true, 1},
        {699999, {}, true, 1},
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

} // namespace
} // namespace tarvo::service
