// The clock correction on real sockets: a DAYTIME server on the lab's router host answers for
// every public time server name (the lab's hosts file maps them there), and the clock is set
// through a mock timedated on a private bus. Run by lab.sh with daytime-setup.sh and pc-hosts.sh.
#include "clock_correction.h"
#include "core_fakes.h"
#include "mock_bus_fixture.h"
#include "system_clocks.h"
#include "tcp_daytime_connection.h"
#include "time_servers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostInfo>
#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

// Name under which the mock bus serves timedated for every test; main's probe starts the same
// name.
const QString kTimedate = QStringLiteral("org.freedesktop.timedate1");

// Keeps only the last period asked for, so the tests read 60000 as the timeout armed for a query
// and 0 as the timer stopped.
class FakeQueryTimer : public QueryTimer {
  public:
    int period = 0;
    void setPeriod(int periodMs) override { period = periodMs; }
};

// Counts the requests the system has not answered yet: timedated answers on its own time.
class AnswerCountingClock : public SystemClock {
  public:
    // Wraps the real clock so the tests know when timedated has answered: the count rises before
    // the call goes out and falls in its callback, before `done` is passed the result.
    explicit AnswerCountingClock(SystemClock &inner) : inner_(inner) {}
    int outstanding = 0;
    void setLocal(const QDate &date, const QTime &time, Done done) override {
        ++outstanding;
        inner_.setLocal(date, time, [this, done](bool set) {
            --outstanding;
            if (done) done(set);
        });
    }

  private:
    SystemClock &inner_;
};

// Builds a daytime reply in the NIST layout around the given date and time, e.g. nist("20-12-06",
// "03:00:00") gives "\n59189 20-12-06 03:00:00 00 0 0  50.0 UTC(NIST) * \n".
QByteArray nist(const char *date, const char *time) {
    return QByteArray("\n59189 ") + date + ' ' + time + " 00 0 0  50.0 UTC(NIST) * \n";
}

QDateTime at(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// The mock bus's record of a timedated SetTime call: microseconds since the epoch for the local
// date and time, then relative and interactive both false.
QString setTimeCall(const QDateTime &local) {
    return QStringLiteral("SetTime %1 False False")
        .arg(LocalToEpochMicroseconds(local.date(), local.time()));
}

class ClockCorrectionLabTest : public ::testing::Test {
  protected:
    // The mock timedated must be up before the clock objects are built on its bus; clearCalls
    // drops whatever the start itself recorded, so each test sees only its own calls.
    void SetUp() override {
        const QString why = bus.start(QStringLiteral("timedated"), kTimedate);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        bus.clearCalls();
        systemClock = std::make_unique<TimedatedClock>(bus.bus());
        counting = std::make_unique<AnswerCountingClock>(*systemClock);
        // Each object refers to the one made just before it, so this order is required; the
        // connection's data goes straight to the correction.
        clock = std::make_unique<ClockCorrection>(
            ClockCorrection::Ports{connection, timer, wall, time, *counting, settings});
        connection.dataArrived = [this](const QByteArray &data) { clock->DataArrival(data); };
        clock->FillServerList();
    }
    // Removes both reply files so the next test starts with the server giving its own reply, which
    // the last test relies on.
    void TearDown() override {
        QFile::remove(replyFile());
        QFile::remove(replyFile() + QStringLiteral(".once"));
    }

    static QString replyFile() { return qEnvironmentVariable("QS_LAB_DAYTIME_REPLY"); }
    // `once` answers only the next connection.
    static void serverAnswers(const QByteArray &reply, bool once = false) {
        // A reply written with `once` goes to the ".once" file; the next test finds that file gone
        // once its connection was answered.
        QFile file(replyFile() + (once ? QStringLiteral(".once") : QString()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reply);
    }
    // Real time passes on the wire; the fake clock only keeps the 4-second rule satisfied.
    bool startQuery(const QDateTime &pc, int index = 0) {
        // Moves the fake time on by the pause between queries to the same server before each
        // query, so that pause never refuses one.
        time.now += ClockCorrection::kSameServerPauseMs;
        wall.set(pc);
        return clock->CorrectClock(index);
    }
    // Processes events in 50 ms slices until the query is over and every clock setting has been
    // answered, or `ms` of real time has passed; true only if both are quiet.
    bool waitForAnswer(int ms = 10000) {
        QElapsedTimer waited;
        waited.start();
        // The reply, and timedated's answer to the clock setting it may have led to.
        while ((clock->TimeQueryBusy || counting->outstanding > 0) && waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return !clock->TimeQueryBusy && counting->outstanding == 0;
    }
    void settle(int ms) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Members are destroyed in reverse order, so the correction goes before the clocks it uses and
    // those before the bus; `wall` needs `time` declared above it.
    MockBus bus;
    FakeClock time;
    FakeWallClock wall{time};
    FakeSettings settings;
    TcpDaytimeConnection connection;
    FakeQueryTimer timer;
    std::unique_ptr<TimedatedClock> systemClock;
    std::unique_ptr<AnswerCountingClock> counting;
    std::unique_ptr<ClockCorrection> clock;
};

TEST_F(ClockCorrectionLabTest, ExamplesSetTheClockOnlyWhenItIsOffByTheThreshold) {
    const struct {
        int watchTime3;
        const char *date;
        const char *time;
        QDateTime pc;
        std::optional<QDateTime> set;
    } cases[] = {
        {10, "20-12-06", "03:00:00", at(2020, 12, 6, 12, 5), std::nullopt},
        {10, "20-12-06", "03:00:00", at(2020, 12, 6, 12, 10), at(2020, 12, 6, 12, 0)},
        {0, "20-12-06", "03:00:00", at(2020, 12, 6, 12, 0), at(2020, 12, 6, 12, 0)},
        {10, "20-12-06", "23:30:00", at(2020, 12, 6, 23, 30), at(2020, 12, 7, 8, 30)},
    };
    // With nine hours the server's 03:00:00 UTC reads 12:00 on the PC: at 12:05 the PC is five
    // minutes off, under a threshold of 10, and is left alone; at 12:10 it is set; with a
    // threshold of 0 even an exact clock is set; 23:30 UTC becomes 08:30 the next day.
    settings.zisa = 9;
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pc.toString(Qt::ISODate).toStdString());
        settings.watchTime3 = c.watchTime3;
        serverAnswers(nist(c.date, c.time));
        bus.clearCalls();
        ASSERT_TRUE(startQuery(c.pc, index++));
        ASSERT_TRUE(waitForAnswer());
        EXPECT_EQ(bus.calls(), c.set ? QStringList{setTimeCall(*c.set)} : QStringList{});
    }
}

// After each unusable reply the timer is back at 0, so the query ended without a clock setting.
TEST_F(ClockCorrectionLabTest, GarbageAndShortRepliesLeaveTheClockAlone) {
    settings.watchTime3 = 0;
    int index = 3;
    for (const QByteArray &reply : {QByteArray("HTTP/1.0 400 Bad Request\r\n\r\n"),
                                    QByteArray("\n59189 20-12-06 03:0"), QByteArray("\n")}) {
        serverAnswers(reply);
        ASSERT_TRUE(startQuery(at(2020, 12, 6, 1, 0), index++));
        ASSERT_TRUE(waitForAnswer());
        EXPECT_EQ(timer.period, 0);
    }
    EXPECT_TRUE(bus.calls().isEmpty());
}

// An empty reply file gives the server nothing to answer: the query stays busy past a second of
// waiting and blocks a second query, until 60 s on the fake clock and a tick end it.
TEST_F(ClockCorrectionLabTest, ASilentServerIsLeftAtTheTimeOutAndTheNextCycleQueriesAgain) {
    settings.watchTime3 = 0;
    serverAnswers(QByteArray());
    ASSERT_TRUE(startQuery(at(2020, 12, 6, 12, 0), 7));
    EXPECT_EQ(timer.period, 60000);
    EXPECT_FALSE(waitForAnswer(1000));
    EXPECT_FALSE(clock->CorrectClock(8)); // one query at a time

    time.now += 60000;
    clock->TimerWatch3Tick();
    EXPECT_FALSE(clock->TimeQueryBusy);
    EXPECT_EQ(timer.period, 0);

    serverAnswers(nist("20-12-06", "03:00:00"));
    // The next cycle is answered normally: a PC at 13:00 is set to 12:00.
    ASSERT_TRUE(startQuery(at(2020, 12, 6, 13, 0), 7));
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(bus.calls(), QStringList{setTimeCall(at(2020, 12, 6, 12, 0))});
}

TEST_F(ClockCorrectionLabTest, TheTestModeShowsTheRawReplyAndLeavesTheClockAlone) {
    settings.watchTime3 = 0;
    const QByteArray reply = nist("20-12-06", "03:00:00");
    serverAnswers(reply);
    QString shown = QStringLiteral("previous");
    clock->clearTestReply = [&] { shown.clear(); };
    clock->showTestReply = [&](const QString &text) { shown = text; };
    // StartTest clears the shown text at once; the reply then appears byte for byte, no SetTime is
    // sent and test mode ends by itself.
    ASSERT_TRUE(clock->StartTest(15));
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(shown.toLatin1(), reply);
    EXPECT_TRUE(bus.calls().isEmpty());
    EXPECT_FALSE(clock->TimeTestMode);
}

// A far step is made on the word of two servers, never of one: the second connection gets
// another answer.
TEST_F(ClockCorrectionLabTest, AFarStepThatASecondServerDoesNotConfirmIsNotMade) {
    // The PC at 20:00 is eight hours off the first server's 12:00; the second answer differing by
    // five minutes stops the step, while one five seconds off lets it be made with the second
    // server's 12:00:05.
    settings.watchTime3 = 0;
    settings.zisa = 9;
    const struct {
        const char *second;
        std::optional<QDateTime> set;
    } cases[] = {
        {"03:05:00", std::nullopt},
        {"03:00:05", at(2020, 12, 6, 12, 0, 5)},
    };
    int index = 9;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.second);
        serverAnswers(nist("20-12-06", "03:00:00"), true);
        serverAnswers(nist("20-12-06", c.second));
        bus.clearCalls();
        ASSERT_TRUE(startQuery(at(2020, 12, 6, 20, 0), index));
        ASSERT_TRUE(waitForAnswer());
        EXPECT_FALSE(QFile::exists(replyFile() + QStringLiteral(".once"))) << "both were asked";
        EXPECT_EQ(bus.calls(), c.set ? QStringList{setTimeCall(*c.set)} : QStringList{});
        // Steps by two, as each case asks two servers.
        index += 2;
    }
}

// With no reply file the server answers with the real time, so only that a SetTime was sent is
// checked, not its value.
TEST_F(ClockCorrectionLabTest, TheServersOwnNistReplyOfTheTimeNowIsRead) {
    settings.watchTime3 = 0;
    QFile::remove(replyFile());
    ASSERT_TRUE(startQuery(at(2020, 12, 6, 12, 0), 16));
    ASSERT_TRUE(waitForAnswer());
    ASSERT_EQ(bus.calls().size(), 1);
    EXPECT_TRUE(bus.calls().first().startsWith(QStringLiteral("SetTime ")));
}

} // namespace
} // namespace tarvo::testing

namespace {
// Returned in place of a run when the lab is absent and not required.
constexpr int kSkipped = 77;

// Before any query: every name the program may ask must resolve to the lab's server, so that
// no query can leave the lab, whatever the machine's own resolver would say.
bool sameBytes(const QString &a, const QString &b) {
    // False when either file cannot be opened, e.g. for an unset variable, so a missing lab file
    // never counts as matching.
    QFile fa(a), fb(b);
    return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) &&
           fa.readAll() == fb.readAll();
}

// Every name in kTimeServers must resolve to exactly one address, the lab's; any other count or
// address fails the whole run.
bool namesStayInTheLab() {
    const QString lab = qEnvironmentVariable("QS_LAB_DAYTIME_ADDRESS");
    if (lab.isEmpty()) return false;
    // Not even a lookup of those names may leave the lab: resolve nothing unless the lab's hosts
    // file and its files-only name service are the ones in force.
    if (!sameBytes(QStringLiteral("/etc/hosts"), qEnvironmentVariable("QS_LAB_HOSTS")) ||
        !sameBytes(QStringLiteral("/etc/nsswitch.conf"), qEnvironmentVariable("QS_LAB_NSSWITCH"))) {
        std::fprintf(stderr, "the lab's hosts file is not in force (run under pc-hosts.sh)\n");
        return false;
    }
    for (std::string_view name : tarvo::kTimeServers) {
        const QHostInfo info = QHostInfo::fromName(QString::fromLatin1(name.data(), name.size()));
        const QList<QHostAddress> addresses = info.addresses();
        if (addresses.size() != 1 || addresses.first().toString() != lab) {
            std::fprintf(stderr, "%.*s does not resolve to the lab's %s only\n",
                         static_cast<int>(name.size()), name.data(), qPrintable(lab));
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // With QS_LAB_REQUIRE=1 an absent lab or bus fails instead of being skipped.
    const bool required = qEnvironmentVariableIntValue("QS_LAB_REQUIRE") == 1;
    if (qEnvironmentVariable("QS_LAB") != QStringLiteral("1")) {
        std::fprintf(stderr, "clock_correction_lab_test: runs only inside the lab\n");
        return required ? 1 : kSkipped;
    }
    if (!namesStayInTheLab()) return 1;
    {
        // Starts and stops a mock timedated once only to learn whether the bus can run; each test
        // starts its own in SetUp.
        tarvo::testing::MockBus probe;
        if (const QString why = probe.start(QStringLiteral("timedated"),
                                            QStringLiteral("org.freedesktop.timedate1"));
            !why.isEmpty()) {
            std::fprintf(stderr, "clock_correction_lab_test: %s\n", qPrintable(why));
            return required ? 1 : kSkipped;
        }
    }
    return RUN_ALL_TESTS();
}
