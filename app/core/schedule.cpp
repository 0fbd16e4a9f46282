#include "schedule.h"

#include "configured_router.h"
#include "end_windows.h"

namespace tarvo {

namespace {
QString hhmm(const QTime &t) {
    return t.toString(QStringLiteral("HHmm"));
}
} // namespace

bool InFlatRateHours(const QTime &now) {
    const QString t = hhmm(now);
    return (t >= QStringLiteral("2300") && t <= QStringLiteral("2359")) ||
           (t >= QStringLiteral("0000") && t <= QStringLiteral("0755"));
}

bool Schedule::InFlatRateHours() const {
    return tarvo::InFlatRateHours(p_.clock.localNow().time());
}

namespace {
// The once-only keys of the line: a scheduled dial or hang-up is queued once in its minute and runs
// once, even when the line frees only after that minute; a watch waits there at most once.
const std::string kScheduledConnect = "schedule.connect";
const std::string kScheduledHangUp = "schedule.hangUp";
const std::string kConnectionWatch = "watch.connection";
const std::string kClockWatch = "watch.clock";
const std::string kRouterWatch = "watch.routerSearch";
} // namespace

namespace {
// How far past the start of a minute its look comes: the calendar clock must already show the new
// minute when it is read.
constexpr std::int64_t kPastMinuteStartMs = 5;
} // namespace

void Schedule::ScheduleTick() {
    checkMinute();
    lookAtNextMinute();
}

void Schedule::lookAtNextMinute() {
    if (minuteLookArmed_ || p_.core.state.ExitInProgress || p_.settings.AutoStart() != 1) return;
    const QTime now = p_.clock.localNow().time();
    const std::int64_t toNextMinute = 60 * 1000 - (now.second() * 1000 + now.msec());
    // Only the tick just before the minute arms it; the next tick comes within the second.
    if (toNextMinute > 1000) return;
    minuteLookArmed_ = true;
    p_.alarm.at(p_.steadyClock.nowMs() + toNextMinute + kPastMinuteStartMs,
                [this, alive = std::weak_ptr<bool>(alive_)] {
                    const auto scheduleAlive = alive.lock();
                    if (!scheduleAlive || !*scheduleAlive) return;
                    minuteLookArmed_ = false;
                    checkMinute();
                });
}

void Schedule::checkMinute() {
    const CoreState &st = p_.core.state;
    if (st.ExitInProgress || p_.settings.AutoStart() != 1) return;
    const QString now = hhmm(p_.clock.localNow().time());
    if (st.LinkState == LINK_IDLE && now == p_.settings.StartTime())
        p_.core.RunJobOnce(kScheduledConnect, [this] { return scheduledConnect(); });
    const bool endAlsoWhenDown = p_.settings.StandardEnd() == 1 && p_.settings.SEnd() == 1;
    if (now == p_.settings.EndTime() && (st.LinkState == LINK_CONNECTED || endAlsoWhenDown))
        p_.core.RunJobOnce(kScheduledHangUp, [this] { return scheduledHangUp(); });
}

QCoro::Task<> Schedule::scheduledConnect() {
    const CoreState &st = p_.core.state;
    const LineTarget target = p_.core.target();
    co_await p_.core.PollStatus(target);
    if (st.LinkState != LINK_IDLE) co_return;
    if (p_.window.windowState() != WindowState::Normal) {
        co_await p_.core.ConnectRepeating(target);
        co_return;
    }
    const QRect g = p_.window.geometryPixels();
    PlaceWindow(p_.cancelWindow, true, g.x() * 15, g.y() * 15);
    co_await p_.core.ConnectRepeating(target);
    p_.cancelWindow.unload();
}

QCoro::Task<> Schedule::scheduledHangUp() {
    const CoreState &st = p_.core.state;
    const bool endAlsoWhenDown = p_.settings.StandardEnd() == 1 && p_.settings.SEnd() == 1;
    bool end = endAlsoWhenDown;
    // The line as the job finds it when it starts: a hang-up of the user's that ran first has
    // already logged and cleared its counters.
    if (st.LinkState == LINK_CONNECTED) {
        const LineTarget target = p_.core.target();
        co_await p_.core.PollStatus(target);
        if (st.LinkState == LINK_CONNECTED) {
            co_await p_.core.Disconnect(target);
            end = p_.settings.StandardEnd() == 1;
        }
    }
    if (end) endAndShutDown();
}

void Schedule::endAndShutDown() {
    if (p_.process.takeScheduledEnd()) return;
    EndWindows();
    p_.core.ShutDown();
}

void Schedule::EndWindows() {
    tarvo::EndWindows(p_.settings, p_.sessionEnd);
}

std::int16_t &Schedule::counter(WatchTimer timer) {
    switch (timer) {
    case WatchTimer::Connection:
        return WatchCount;
    case WatchTimer::Clock:
        return ClockCorrectionTick;
    case WatchTimer::RouterSearch:
        break;
    }
    return WatchCount5;
}

int Schedule::interval(WatchTimer timer) const {
    switch (timer) {
    case WatchTimer::Connection:
        return p_.settings.WatchTime();
    case WatchTimer::Clock:
        return p_.settings.WatchTime2();
    case WatchTimer::RouterSearch:
        break;
    }
    return p_.settings.CorvastineWatchTime();
}

void Schedule::ArmCounter(WatchTimer timer) {
    counter(timer) = 1;
}

void Schedule::WatchTick(WatchTimer timer) {
    if (p_.core.state.ExitInProgress) return;
    std::int16_t &c = counter(timer);
    if (c < interval(timer)) {
        ++c;
        return;
    }
    runWatch(timer);
}

void Schedule::runWatch(WatchTimer timer) {
    counter(timer) = 1;
    switch (timer) {
    case WatchTimer::Connection:
        WatchConnection();
        break;
    case WatchTimer::Clock:
        WatchClock();
        break;
    case WatchTimer::RouterSearch:
        RouterWatch();
        break;
    }
}

void Schedule::WatchConnection() {
    if (p_.settings.TerehoSts() != 0 && !InFlatRateHours()) return;
    p_.core.RunJobOnce(kConnectionWatch, [this] { return connectionWatch(); });
}

QCoro::Task<> Schedule::connectionWatch() {
    const CoreState &st = p_.core.state;
    const LineTarget target = p_.core.target();
    co_await p_.core.PollStatus(target);
    if (p_.settings.WatchAutoStart() == 1 && st.LinkState == LINK_IDLE && !st.LineUpFlag)
        co_await p_.core.ConnectRepeating(target);
}

void Schedule::WatchClock() {
    if (p_.settings.TerehoSts2() != 0 && !InFlatRateHours()) return;
    p_.core.RunJobOnce(kClockWatch, [this] { return clockWatch(); });
}

QCoro::Task<> Schedule::clockWatch() {
    co_await p_.core.PollStatus(p_.core.target());
    // The time servers are on the Internet behind the router: only worth asking with the line up.
    if (p_.core.state.LineUpFlag && p_.settings.Watch2() == 1)
        p_.modules.correctClock(p_.settings.NTPIndex());
}

void Schedule::RouterWatch() {
    // A router that has not answered since the settings named it is as gone as a port that is
    // off: search until it answers.
    const CoreState &st = p_.core.state;
    if (st.LinkState != LINK_OFF && !ConfiguredRouterMissing(st, p_.settings.IP())) return;
    p_.core.RunJobOnce(kRouterWatch, [this] { return p_.core.SearchRouters(); });
}

} // namespace tarvo
