// The end actions and the clock setting as logind and timedated receive them, each on a private
// bus with python3-dbusmock's template.
#include "core_fakes.h"
#include "end_windows.h"
#include "logind_session_end.h"
#include "mock_bus_fixture.h"
#include "system_clocks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace tarvo::testing {
namespace {

// The well-known bus name logind answers on; each end-action test starts the mock under it and
// sends its calls to it.
const QString kLogin = QStringLiteral("org.freedesktop.login1");

class EndActionsTest : public ::testing::Test {
  protected:
    // Starts the logind template on the fixture's private bus. An empty reason means it is
    // running; any other reason skips the test, or fails it when QS_LAB_REQUIRE is 1, so a run
    // that must have the mock cannot pass by skipping.
    void SetUp() override {
        const QString why = bus.start(QStringLiteral("logind"), kLogin);
        if (!why.isEmpty()) {
            if (qEnvironmentVariableIntValue("QS_LAB_REQUIRE") == 1) FAIL() << why.toStdString();
            GTEST_SKIP() << why.toStdString();
        }
        // The template declares KillSession with a string signal; logind's takes an int32.
        ASSERT_TRUE(bus.addMethod(kLogin, QStringLiteral("/org/freedesktop/login1"),
                                  QStringLiteral("org.freedesktop.login1.Manager"),
                                  QStringLiteral("KillSession"), QStringLiteral("ssi"), {}));
        // Each test then starts from an empty record of calls on the mock.
        bus.clearCalls();
    }
    MockBus bus;
};

// In each row the one or two -1 entries pick the end options, and the string is the single call
// logind must record: the method name, then its arguments. The first and fifth rows both end in
// PowerOff. The last row picks POWEROFF and LOGOFF together, yet expects PowerOff alone.
TEST_F(EndActionsTest, EachEndOptionReachesLogindAsItsMethodAndPowerOffWins) {
    // EndType1 to EndType5: "POWEROFF", "LOGOFF", "REBOOT", "FORCE", "SHUTDOWN".
    const struct {
        std::array<int, 5> endTypes;
        const char *call;
    } cases[] = {
        {{-1, 0, 0, 0, 0}, "PowerOff False"}, {{0, -1, 0, 0, 0}, "TerminateSession \"auto\""},
        {{0, 0, -1, 0, 0}, "Reboot False"},   {{0, 0, 0, -1, 0}, "KillSession \"auto\" \"all\" 9"},
        {{0, 0, 0, 0, -1}, "PowerOff False"}, {{-1, -1, 0, 0, 0}, "PowerOff False"},
    };
    // One port serves every row, so each row waits for its answers before the next row clears the
    // record.
    LogindSessionEnd end(bus.bus());
    for (const auto &c : cases) {
        bus.clearCalls();
        FakeSettings settings;
        settings.endType = c.endTypes;
        EndWindows(settings, end);
        // Without this wait the call may still be in flight, and the record would be compared too
        // early.
        end.waitForAnswers();
        // Comparing whole lists makes any second call fail the row, such as a TerminateSession
        // next to PowerOff.
        EXPECT_EQ(bus.calls(), QStringList{QString::fromUtf8(c.call)});
    }
}

TEST_F(EndActionsTest, ARefusalIsNotReportedAndReturns) {
    // Replaces the mock's PowerOff with one that takes a boolean, returns nothing and raises an
    // AccessDenied error, so logind refuses the request.
    QDBusMessage refuse = QDBusMessage::createMethodCall(
        kLogin, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
    refuse << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PowerOff")
           << QStringLiteral("b") << QString()
           << QStringLiteral("raise dbus.exceptions.DBusException('Access denied', "
                             "name='org.freedesktop.DBus.Error.AccessDenied')");
    // Stops here if the mock did not accept the replacement, since the rest would then run against
    // an accepting PowerOff.
    ASSERT_EQ(bus.bus().call(refuse).type(), QDBusMessage::ReplyMessage);
    LogindSessionEnd end(bus.bus());
    end.request(EndRequest::PowerOff);
    end.waitForAnswers();
    // The error reply still settles the request: nothing stays pending, and the request returns
    // without reporting the refusal.
    EXPECT_EQ(end.pending(), 0);
    // The record shows that the request reached the mock despite the refusal; only the method name
    // is checked.
    ASSERT_FALSE(bus.calls().isEmpty());
    EXPECT_TRUE(bus.calls().first().startsWith(QStringLiteral("PowerOff")));
}

// Replaces a method of the mock by one that answers only after `seconds`.
bool answerSlowly(MockBus &bus, const QString &service, const QString &path,
                  const QString &interface, const QString &method, const QString &in,
                  double seconds) {
    // Asks the mock to replace the method with one whose body sleeps; the empty out signature
    // means the reply carries no values.
    QDBusMessage slow = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
    slow << interface << method << in << QString()
         << QStringLiteral("__import__('time').sleep(%1)").arg(seconds);
    // True only for a plain reply; an error reply from the mock, or no reply, gives false.
    return bus.bus().call(slow).type() == QDBusMessage::ReplyMessage;
}

// Counts the event loop's passes while `busy` holds: a frozen loop counts none.
int loopPassesWhile(const std::function<bool()> &busy, int limitMs) {
    // The timer fires only when the loop runs, so each 50 ms beat counts one pass the loop
    // actually served; a 1.5 s wait on a free loop gives about 30.
    int passes = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&passes] { ++passes; });
    beat.start(50);
    QElapsedTimer waited;
    waited.start();
    // Each round blocks at most 50 ms for events. The limit ends the wait even while busy still
    // holds, so callers check the state themselves afterwards.
    while (busy() && waited.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return passes;
}

// The mock's PowerOff takes 1.5 s to answer, so a request that waited for it would block that
// long.
TEST_F(EndActionsTest, ASlowLogindDoesNotHoldTheProgramUpAndStillGetsTheRequest) {
    ASSERT_TRUE(answerSlowly(bus, kLogin, QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"),
                             QStringLiteral("PowerOff"), QStringLiteral("b"), 1.5));
    bus.clearCalls();
    LogindSessionEnd end(bus.bus());
    QElapsedTimer asked;
    asked.start();
    end.request(EndRequest::PowerOff);
    // The request must return in under 500 ms while the reply is still 1.5 s away, with one answer
    // left pending.
    EXPECT_LT(asked.elapsed(), 500);
    EXPECT_EQ(end.pending(), 1);
    // The window and the tray keep being served while logind thinks.
    EXPECT_GE(loopPassesWhile([&] { return end.pending() > 0; }, 5000), 10);
    EXPECT_EQ(end.pending(), 0);
    EXPECT_EQ(bus.calls(), QStringList{QStringLiteral("PowerOff False")});
}

// TerminateSession answers only after 0.5 s, and the port is destroyed before that answer could
// come.
TEST_F(EndActionsTest, TheProgramEndingRightAfterTheRequestDoesNotLoseIt) {
    ASSERT_TRUE(answerSlowly(bus, kLogin, QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"),
                             QStringLiteral("TerminateSession"), QStringLiteral("s"), 0.5));
    bus.clearCalls();
    {
        LogindSessionEnd end(bus.bus());
        end.request(EndRequest::LogOff);
    } // no event loop ran: the port goes away at once, as it does at shutdown
    // The record must hold the call as soon as the scope ends, although no event loop ran in
    // between.
    EXPECT_EQ(bus.calls(), QStringList{QStringLiteral("TerminateSession \"auto\"")});
}

TEST(EndActionsNoBusTest, NoLogindAtAllReturnsQuietly) {
    // A socket path that does not exist gives a connection that is not connected. Each such
    // connection gets its own name (nowhere, nowhere2, nowhere3), so tests do not share one.
    QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/tarvo-test-bus"), QStringLiteral("nowhere"));
    LogindSessionEnd end(nowhere);
    end.request(EndRequest::PowerOff);
    end.waitForAnswers();
    // A call that cannot be sent must not leave a request counted as pending.
    EXPECT_EQ(end.pending(), 0);
}

// What a clock said, once it has said it.
struct Answer {
    // Empty until the clock calls back; then it holds the clock's answer.
    std::optional<bool> set;
    // The callback keeps a pointer to this Answer, so the Answer must outlive any answer the clock
    // may still give.
    SystemClock::Done done() {
        return [this](bool ok) { set = ok; };
    }
    // Runs the loop until the callback has come, or 10 s pass by default. It returns whether an
    // answer arrived, so callers assert on that before reading set.
    bool wait(int limitMs = 10000) {
        QElapsedTimer waited;
        waited.start();
        while (!set && waited.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return set.has_value();
    }
};

TEST(TimedatedClockTest, SetsTheLocalTimeAsAbsoluteMicrosecondsWithoutPrompting) {
    MockBus bus;
    const QString why =
        bus.start(QStringLiteral("timedated"), QStringLiteral("org.freedesktop.timedate1"));
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    bus.clearCalls();
    TimedatedClock clock(bus.bus());
    const QDate date(2020, 12, 7);
    const QTime time(8, 30, 0);
    Answer answer;
    clock.setLocal(date, time, answer.done());
    ASSERT_TRUE(answer.wait());
    EXPECT_TRUE(*answer.set);
    // The call carries microseconds since the epoch, so the expected value is the local date and
    // time above, converted in the test's own time zone, in milliseconds times 1000.
    const qint64 us = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch() * 1000;
    // Both boolean arguments must be false: the time is absolute, and, as the test's name says,
    // nothing prompts.
    EXPECT_EQ(bus.calls(), QStringList{QStringLiteral("SetTime %1 False False").arg(us)});
}

// With no bus at all, the clock must still call back, with false, instead of leaving the answer
// empty.
TEST(TimedatedClockTest, NoTimedatedIsARefusal) {
    QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/tarvo-test-bus"), QStringLiteral("nowhere2"));
    TimedatedClock clock(nowhere);
    Answer answer;
    clock.setLocal(QDate(2020, 1, 1), QTime(0, 0), answer.done());
    ASSERT_TRUE(answer.wait());
    EXPECT_FALSE(*answer.set);
}

TEST(TimedatedClockTest, ASlowTimedatedKeepsTheEventLoopRunning) {
    MockBus bus;
    const QString timedate = QStringLiteral("org.freedesktop.timedate1");
    const QString why = bus.start(QStringLiteral("timedated"), timedate);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(answerSlowly(bus, timedate, QStringLiteral("/org/freedesktop/timedate1"), timedate,
                             QStringLiteral("SetTime"), QStringLiteral("xbb"), 1.5));
    TimedatedClock clock(bus.bus());
    Answer answer;
    QElapsedTimer asked;
    asked.start();
    clock.setLocal(QDate(2020, 12, 7), QTime(8, 30), answer.done());
    // setLocal must return in under 500 ms and before any answer, although SetTime takes 1.5 s.
    EXPECT_LT(asked.elapsed(), 500);
    EXPECT_FALSE(answer.set.has_value());
    // The loop keeps turning while the answer is outstanding, for ten or more 50 ms beats. The
    // slow reply carries no error, so it then counts as success.
    EXPECT_GE(loopPassesWhile([&] { return !answer.set; }, 5000), 10);
    ASSERT_TRUE(answer.set.has_value());
    EXPECT_TRUE(*answer.set);
}

// A clock that answers when the test says so.
class LaterClock : public SystemClock {
  public:
    // Every requested time, as a local date and time, in the order of the requests.
    std::vector<QDateTime> asked;
    // Only the latest callback is kept: each setLocal replaces the one before, and the test calls
    // it to answer.
    Done pending;
    void setLocal(const QDate &date, const QTime &time, Done done) override {
        asked.emplace_back(date, time, Qt::LocalTime);
        pending = std::move(done);
    }
};

// The fallback clock owns both clocks, so the test keeps references to drive them. The first round
// sees an acceptance; the second sees a refusal passed on to the second clock.
TEST(FallbackClockTest, TheSecondClockGetsTheTimeMovedOnByTheFirstOnesRefusal) {
    auto first = std::make_unique<LaterClock>();
    auto second = std::make_unique<LaterClock>();
    LaterClock &a = *first;
    LaterClock &b = *second;
    FallbackClock clock(std::move(first), std::move(second));
    const QDateTime target(QDate(2020, 12, 7), QTime(8, 30), Qt::LocalTime);

    Answer accepted;
    clock.setLocal(target.date(), target.time(), accepted.done());
    ASSERT_TRUE(a.pending);
    // The acceptance reaches the answer at once, with no event loop, and the second clock is never
    // asked.
    a.pending(true);
    EXPECT_EQ(accepted.set, std::optional<bool>(true));
    EXPECT_TRUE(b.asked.empty());

    Answer refused;
    clock.setLocal(target.date(), target.time(), refused.done());
    // 300 ms pass between the request and the first clock's refusal; a.pending now holds this
    // second request's callback.
    QThread::msleep(300);
    a.pending(false);
    ASSERT_EQ(b.asked.size(), 1u);
    // The second clock must get the target moved on by the time the refusal took. After 300 ms it
    // is asked for at least 08:30:00.300, and the 2 s ceiling allows for a slow machine.
    const qint64 moved = target.msecsTo(b.asked[0]);
    EXPECT_GE(moved, 300);
    EXPECT_LT(moved, 2000);
    EXPECT_FALSE(refused.set.has_value()); // the second has not answered yet
    // The second clock's refusal is passed on as the final answer, false.
    b.pending(false);
    EXPECT_EQ(refused.set, std::optional<bool>(false));
}

// timedated's NTPSynchronized, as the template starts it (synchronised) and after NTP is turned
// off.
TEST(TimedatedClockTest, TellsWhetherNtpKeepsTheClockSynchronised) {
    MockBus bus;
    const QString timedate = QStringLiteral("org.freedesktop.timedate1");
    const QString why = bus.start(QStringLiteral("timedated"), timedate);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TimedatedClock clock(bus.bus());
    for (const bool ntp : {true, false}) {
        SCOPED_TRACE(ntp);
        QDBusMessage setNtp =
            QDBusMessage::createMethodCall(timedate, QStringLiteral("/org/freedesktop/timedate1"),
                                           timedate, QStringLiteral("SetNTP"));
        // The first argument turns synchronisation on or off; the second, false, asks without
        // prompting.
        setNtp << ntp << false;
        ASSERT_EQ(bus.bus().call(setNtp, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
        Answer answer;
        clock.askSynchronised(answer.done());
        ASSERT_TRUE(answer.wait());
        // The clock must report exactly the state just set: true after enabling, false after
        // disabling.
        EXPECT_EQ(*answer.set, ntp);
    }

    QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/tarvo-test-bus"), QStringLiteral("nowhere3"));
    // A clock that cannot reach timedated must report false.
    TimedatedClock unreachable(nowhere);
    Answer answer;
    unreachable.askSynchronised(answer.done());
    ASSERT_TRUE(answer.wait());
    EXPECT_FALSE(*answer.set) << "who cannot be asked keeps nothing";
}

// timedated refuses while automatic synchronisation is on, also where it cannot reach its servers
// (a clock it keeps synchronised is never set at all: the correction asks first). Every refusal
// then falls back to the kernel clock, as does an access refusal.
TEST(FallbackClockTest, ATimedatedRefusalFallsBackToTheKernelClock) {
    MockBus bus;
    const QString timedate = QStringLiteral("org.freedesktop.timedate1");
    const QString why = bus.start(QStringLiteral("timedated"), timedate);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const struct {
        const char *error;
        bool fallsBack;
    } cases[] = {
        {"org.freedesktop.timedate1.AutomaticTimeSyncEnabled", true},
        {"org.freedesktop.DBus.Error.AccessDenied", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        // Replaces SetTime with one that raises the case's error name, so timedated refuses every
        // request.
        QDBusMessage add = QDBusMessage::createMethodCall(
            timedate, QStringLiteral("/org/freedesktop/timedate1"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
        add << timedate << QStringLiteral("SetTime") << QStringLiteral("xbb") << QString()
            << QStringLiteral("raise dbus.exceptions.DBusException('refused', name='%1')")
                   .arg(QString::fromLatin1(c.error));
        ASSERT_EQ(bus.bus().call(add, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
        // A new LaterClock for each case, so its record starts empty; the fallback takes
        // ownership, and the reference drives it.
        auto second = std::make_unique<LaterClock>();
        LaterClock &kernel = *second;
        FallbackClock clock(std::make_unique<TimedatedClock>(bus.bus()), std::move(second));
        Answer answer;
        clock.setLocal(QDate(2020, 12, 7), QTime(8, 30), answer.done());
        if (c.fallsBack) {
            // Runs the loop until the refusal has reached the kernel clock, or 5 s pass; the next
            // line checks that it was asked exactly once.
            ASSERT_TRUE(loopPassesWhile([&] { return kernel.asked.empty(); }, 5000) >= 0);
            ASSERT_EQ(kernel.asked.size(), 1u);
            // The kernel clock's acceptance reaches the answer at once, so the overall answer is
            // true despite timedated's refusal.
            kernel.pending(true);
            ASSERT_TRUE(answer.set.has_value());
            EXPECT_TRUE(*answer.set);
        } else {
            ASSERT_TRUE(answer.wait());
            EXPECT_FALSE(*answer.set);
            EXPECT_TRUE(kernel.asked.empty()) << "the kernel clock was set behind NTP's back";
        }
    }
}

} // namespace
} // namespace tarvo::testing
