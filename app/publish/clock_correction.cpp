#include "clock_correction.h"

#include "daytime_reply.h"
#include "time_servers.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace tarvo {

namespace {
std::int64_t floorMinutes(std::int64_t seconds) {
    return seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
}

// Local date-times are compared as they read, without any zone or summer time in between.
QDateTime naive(const QDate &date, const QTime &time) {
    return QDateTime(date, time, Qt::UTC);
}
} // namespace

std::int64_t MinuteBoundaries(const QDateTime &server, const QDateTime &pc) {
    return floorMinutes(pc.toSecsSinceEpoch()) - floorMinutes(server.toSecsSinceEpoch());
}

void ClockCorrection::FillServerList() {
    servers_.clear();
    for (std::string_view name : kTimeServers)
        servers_.append(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

bool ClockCorrection::mayAsk(const QString &host) const {
    const auto last = lastQueryMs_.find(host);
    return last == lastQueryMs_.end() || p_.clock.nowMs() - last->second >= kSameServerPauseMs;
}

void ClockCorrection::ask(const QString &host) {
    lastQueryMs_[host] = p_.clock.nowMs();
    p_.connection.close();
    p_.connection.connectToHost(host, daytime::kPort);
    p_.timerWatch3.setPeriod(kTimeOutMs);
    TimeQueryBusy = true;
}

bool ClockCorrection::CorrectClock(int index) {
    if (TimeQueryBusy) return false;
    // Only a hand-edited NTPIndex or an empty dialog list can point outside the list.
    if (index < 0 || index >= servers_.size()) return false;
    const QString host = servers_.at(index);
    if (!mayAsk(host)) return false;
    first_.reset();
    index_ = index;
    ask(host);
    return true;
}

void ClockCorrection::endQuery() {
    TimeQueryBusy = false;
    p_.connection.close();
    p_.timerWatch3.setPeriod(0);
}

void ClockCorrection::DataArrival(const QByteArray &received) {
    // Data of a query that already ended (timed out, replaced by a test) is nobody's reply.
    if (!TimeQueryBusy) return;
    endQuery();
    if (TimeTestMode) {
        if (showTestReply) showTestReply(QString::fromLatin1(received));
    } else if (const std::optional<FirstReply> first = std::exchange(first_, std::nullopt)) {
        confirmFrom(received, *first);
    } else {
        correctFrom(received, index_);
    }
    TimeTestMode = false;
}

std::optional<QDateTime> ClockCorrection::serverTime(const QByteArray &reply) const {
    const std::string_view text(reply.constData(), static_cast<std::size_t>(reply.size()));
    const auto utc = daytime::ParseReply(text);
    if (!utc || daytime::ReportsTrouble(text)) return std::nullopt;
    return naive(QDate(utc->year, utc->month, utc->day), QTime(utc->hour, utc->minute, utc->second))
        .addSecs(static_cast<qint64>(p_.settings.Zisa()) * 3600);
}

QDateTime ClockCorrection::pcTime() const {
    const QDateTime local = p_.wallClock.localNow();
    const QTime t = local.time();
    return naive(local.date(), QTime(t.hour(), t.minute(), t.second()));
}

void ClockCorrection::correctFrom(const QByteArray &reply, int index) {
    const std::optional<QDateTime> server = serverTime(reply);
    if (!server) return;
    const std::int64_t d = MinuteBoundaries(*server, pcTime());
    const int threshold = p_.settings.WatchTime3();
    if (-threshold < d && d < threshold) return;
    const std::int64_t maxStep = std::max(0, p_.settings.ClockMaxStep());
    const std::int64_t size = d < 0 ? -d : d;
    if (size > maxStep) {
        askSecondServer(FirstReply{*server, p_.clock.nowMs(), index});
        return;
    }
    const std::int64_t today = minutesSteppedToday();
    if (today + size > maxStep) {
        if (report)
            report(QStringLiteral(
                       "時計を %1 分動かすと、この 24 時間の修正が合わせて %2 分を超えます。"
                       "2 つ目の時刻サーバーに確かめてから修正します。")
                       .arg(size)
                       .arg(maxStep));
        askSecondServer(FirstReply{*server, p_.clock.nowMs(), index});
        return;
    }
    step(*server, size);
}

std::int64_t ClockCorrection::minutesSteppedToday() {
    const std::int64_t now = p_.clock.nowMs();
    std::erase_if(steps_, [now](const Step &s) { return now - s.atMs >= kDayMs; });
    std::int64_t total = 0;
    for (const Step &s : steps_)
        total += s.minutes;
    return total;
}

// A clock the system keeps synchronised by NTP is better than any DAYTIME reply; one that is not
// (a dial-up site whose time service cannot reach its servers) is corrected as ever.
void ClockCorrection::step(const QDateTime &to, std::int64_t minutes) {
    p_.systemClock.askSynchronised([this, to, minutes](bool synchronised) {
        if (synchronised) {
            if (!synchronisedTold_ && report)
                report(
                    QStringLiteral("この PC の時計は NTP で同期されているため、時刻サーバーによる"
                                   "時刻修正はしません。"));
            synchronisedTold_ = true;
            return;
        }
        // Counted when asked for: a refusal (no privilege) is not reported, and the next cycle
        // tries again.
        steps_.push_back(Step{p_.clock.nowMs(), minutes});
        p_.systemClock.setLocal(to.date(), to.time(), {});
    });
}

// The next entries of the list after the first server's, by name: the same name twice would be
// no second opinion.
bool ClockCorrection::askSecondServer(const FirstReply &first) {
    const QString &firstHost = servers_.at(first.index);
    for (int step = 1; step < servers_.size(); ++step) {
        const QString &host = servers_.at((first.index + step) % servers_.size());
        if (host == firstHost || !mayAsk(host)) continue;
        first_ = first;
        ask(host);
        return true;
    }
    return false;
}

void ClockCorrection::confirmFrom(const QByteArray &reply, const FirstReply &first) {
    const std::optional<QDateTime> second = serverTime(reply);
    if (!second) return;
    const qint64 expected =
        first.server.toSecsSinceEpoch() + (p_.clock.nowMs() - first.atMs) / 1000;
    const qint64 apart = second->toSecsSinceEpoch() - expected;
    if (apart > kAgreementSeconds || apart < -kAgreementSeconds) return;
    const std::int64_t d = MinuteBoundaries(*second, pcTime());
    const int threshold = p_.settings.WatchTime3();
    if (-threshold < d && d < threshold) return;
    // The fresher of the two readings.
    step(*second, d < 0 ? -d : d);
}

void ClockCorrection::TimerWatch3Tick() {
    endQuery();
    first_.reset(); // a second server that stays silent confirms nothing
    // A test that got no answer must not swallow the reply of the next scheduled correction.
    TimeTestMode = false;
}

bool ClockCorrection::StartTest(int index) {
    TimeTestMode = true;
    TimeQueryBusy = false;
    if (clearTestReply) clearTestReply();
    if (CorrectClock(index)) return true;
    TimeTestMode = false;
    return false;
}

} // namespace tarvo
