#pragma once

#include "clock_ports.h"
#include "ports.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tarvo {

// Minutes from `server` to `pc`, counted as the minute boundaries crossed between them, so that
// 10:00:59 and 10:01:00 are one minute apart.
std::int64_t MinuteBoundaries(const QDateTime &server, const QDateTime &pc);

// Sets the PC's clock from a DAYTIME time server, one query at a time. The reply comes over plain
// TCP, so anyone on the way could forge it: a server that reports trouble is not believed, and a
// step that would take the steps of the last 24 hours past ClockMaxStep minutes in all is made
// only when a second server of the list, asked straight after, tells a time within
// kAgreementSeconds of the first (one forged step after another could otherwise walk the clock
// without bound). A clock the system already keeps synchronised by NTP is left alone.
class ClockCorrection {
  public:
    struct Ports {
        DaytimeConnection &connection;
        QueryTimer &timerWatch3;
        WallClock &wallClock;
        Clock &clock;
        SystemClock &systemClock;
        CoreSettings &settings;
    };

    static constexpr int kTimeOutMs = 60000;
    // NIST asks its users not to query one server more often than this.
    static constexpr std::int64_t kSameServerPauseMs = 4000;
    // How far the second server's time may lie from the first's, carried forward by the time
    // between the two replies.
    static constexpr std::int64_t kAgreementSeconds = 10;

    explicit ClockCorrection(Ports ports) : p_(ports) {}

    // Loading the watch settings fills the list from the built-in names.
    void FillServerList();
    const QStringList &ServerList() const { return servers_; }

    // Starts one query to entry `index` of the list and returns at once; false when it was
    // skipped (a query waiting, no such entry, the same server asked less than 4 s ago).
    bool CorrectClock(int index);
    // While true, TimeQueryBusy is too: the query waits for the second server's reply.
    bool AwaitingSecondServer() const { return first_.has_value(); }
    // Everything received so far on the query's connection.
    void DataArrival(const QByteArray &received);
    void TimerWatch3Tick();
    // The options dialog's "時間取得テスト": the next reply goes to `showTestReply` instead of
    // the clock, even while a query waits.
    bool StartTest(int index);

    // The options dialog's result box.
    std::function<void(const QString &)> showTestReply;
    // Notes for the user or the log: a step held for a second server's word, a clock NTP keeps.
    std::function<void(const QString &)> report;
    std::function<void()> clearTestReply;

    bool TimeQueryBusy = false;
    bool TimeTestMode = false;

  private:
    // The first reply of a far step, waiting for the second server's word.
    struct FirstReply {
        QDateTime server; // local, as read plus Zisa
        std::int64_t atMs;
        int index;
    };

    bool mayAsk(const QString &host) const;
    void ask(const QString &host);
    void endQuery();
    std::optional<QDateTime> serverTime(const QByteArray &reply) const;
    QDateTime pcTime() const;
    void correctFrom(const QByteArray &reply, int index);
    void confirmFrom(const QByteArray &reply, const FirstReply &first);
    bool askSecondServer(const FirstReply &first);
    std::int64_t minutesSteppedToday();
    void step(const QDateTime &to, std::int64_t minutes);

    // Steps made, by the steady clock's time, for the last 24 hours' total.
    struct Step {
        std::int64_t atMs;
        std::int64_t minutes;
    };
    static constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
    std::vector<Step> steps_;
    bool synchronisedTold_ = false;

    Ports p_;
    QStringList servers_;
    std::map<QString, std::int64_t> lastQueryMs_;
    int index_ = 0;
    std::optional<FirstReply> first_;
};

} // namespace tarvo
