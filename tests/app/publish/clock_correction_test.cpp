/*
 * Exercises ClockCorrection, which asks a listed daytime server for the time, reads its reply and
 * steps the PC clock, along with the reply parser, the server list and MinuteBoundaries. Fakes
 * stand in for the connection, the query timer and the system clock, and record what the corrector
 * asked of them. FakeClock supplies the millisecond time on which the same-server pause, the
 * sixty-second silence and the one-day step window are measured. A query starts with CorrectClock
 * or StartTest; each reply comes in through DataArrival and silence through TimerWatch3Tick, and a
 * far step opens a second query before the clock is set.
 */
#include "clock_correction.h"
#include "core_fakes.h"
#include "daytime_reply.h"
#include "time_servers.h"

#include <gtest/gtest.h>
#include <set>

namespace tarvo::testing {
namespace {

// Records every host and port asked for and whether a connection is open, so tests can see which
// list entry was queried and that a finished query closed it.
class FakeConnection : public DaytimeConnection {
  public:
    std::vector<QString> hosts;
    std::vector<unsigned short> ports;
    // A count rather than a flag, because one test only needs to know the waiting query's
    // connection was closed at least once.
    int closes = 0;
    bool open = false;
    void connectToHost(const QString &host, unsigned short port) override {
        hosts.push_back(host);
        ports.push_back(port);
        open = true;
    }
    void close() override {
        ++closes;
        open = false;
    }
};

class FakeQueryTimer : public QueryTimer {
  public:
    // The last period set: 60000 while a query waits for its answer, 0 once the timer is stopped.
    int period = 0;
    void setPeriod(int periodMs) override { period = periodMs; }
};

class FakeSystemClock : public SystemClock {
  public:
    // Makes setLocal report failure to its callback, to check that a refused setting does not stop
    // later corrections.
    bool refuses = false;
    bool synchronised = false;
    std::vector<QDateTime> set;
    // Stores each requested time as UTC so expectations built with at() compare equal, and calls
    // done before returning.
    void setLocal(const QDate &date, const QTime &time, Done done) override {
        set.emplace_back(date, time, Qt::UTC);
        if (done) done(!refuses);
    }
    // Answers at once, so the corrector's synchronisation check completes inside DataArrival.
    void askSynchronised(std::function<void(bool)> answer) override { answer(synchronised); }
};

// A reply in the NIST layout for the given UTC time.
QByteArray nist(const char *date, const char *time) {
    // Only the date and time vary; the health field, the third field after the time, stays 0 so
    // the reply counts as untroubled.
    return QByteArray("\n59189 ") + date + ' ' + time + " 00 0 0 612.3 UTC(NIST) * \n";
}

QDateTime at(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// The server list in its own order as QStrings, used to predict which entry a second-server query
// goes to.
QStringList servers() {
    QStringList names;
    for (std::string_view name : kTimeServers)
        names.append(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    return names;
}

class ClockCorrectionTest : public ::testing::Test {
  protected:
    // Without the list every index is out of range and CorrectClock refuses, as the unfilled
    // corrector in IndicesOutsideTheListAreSkipped shows.
    void SetUp() override { clock.FillServerList(); }
    // One whole query to entry `index` whose answer is `reply`, with the PC at `pc`; a second
    // server asked to confirm a far step gives the same answer.
    bool query(const QByteArray &reply, const QDateTime &pc, int index = 0) {
        // Moves the fake clock past the same-server pause so one entry can be asked again case
        // after case.
        time.now += ClockCorrection::kSameServerPauseMs;
        wall.set(pc);
        if (!clock.CorrectClock(index)) return false;
        clock.DataArrival(reply);
        // Still busy after the first reply means a far step sent a second query; answering it with
        // the same reply lets the step go through.
        if (clock.TimeQueryBusy) clock.DataArrival(reply);
        return true;
    }

    FakeClock time;
    FakeWallClock wall{time};
    FakeConnection connection;
    FakeQueryTimer timer;
    FakeSystemClock system;
    FakeSettings settings;
    ClockCorrection clock{ClockCorrection::Ports{connection, timer, wall, time, system, settings}};
};

TEST(DaytimeReplyTest, ReadsOnlyTheNistLayoutWithARealDateAndTime) {
    const auto ParseReply = [](const QByteArray &bytes) {
        return daytime::ParseReply(std::string_view(bytes.constData(), bytes.size()));
    };
    const auto t = ParseReply(nist("20-12-06", "23:30:00"));
    ASSERT_TRUE(t);
    EXPECT_EQ((std::array{t->year, t->month, t->day, t->hour, t->minute, t->second}),
              (std::array{2020, 12, 6, 23, 30, 0}));
    // Exactly the 24 characters the reading needs are enough.
    EXPECT_TRUE(ParseReply("\n59189 20-12-06 23:30:00"));
    // 2024 is a leap year, so 29 February is read, while 21-02-29 below is not.
    EXPECT_TRUE(ParseReply(nist("24-02-29", "00:00:00")));
    // Each bad case fails for one reason: too short, no leading line feed, another layout, a
    // non-digit or wrong separator, an impossible date, hour 24, minute 60, second 60, a blank or
    // minus in a number, or a T between date and time.
    for (const char *bad : {"", "\n", "\n59189 20-12-06 23:30:0",       // short
                            "59189 20-12-06 23:30:00 00 0 0 612.3 UTC", // no line feed first
                            "\nSat Dec  6 23:30:00 2020 UTC(NIST)",     // another server's layout
                            "\n5918x 20-12-06 23:30:00 00", "\n59189 20/12/06 23:30:00 00",
                            "\n59189 20-13-06 23:30:00 00", "\n59189 20-00-06 23:30:00 00",
                            "\n59189 21-02-29 23:30:00 00", "\n59189 20-04-31 23:30:00 00",
                            "\n59189 20-12-06 24:00:00 00", "\n59189 20-12-06 23:60:00 00",
                            "\n59189 16-12-31 23:59:60 00", "\n59189 20-12-06 2 :30:00 00",
                            "\n59189 -1-12-06 23:30:00 00", "\n59189 20-12-06T23:30:00 00"})
        EXPECT_FALSE(ParseReply(bad)) << bad;
}

TEST(DaytimeReplyTest, OnlyAHealthFieldThatIsThereAndNotZeroReportsTrouble) {
    const struct {
        const char *reply;
        bool trouble;
    } cases[] = {
        {"\n59189 20-12-06 03:00:00 00 0 0 612.3 UTC(NIST) * \n", false},
        {"\n59189 20-12-06 03:00:00 00 0 1 612.3 UTC(NIST) * \n", true},
        {"\n59189 20-12-06 03:00:00 00 0 2 612.3 UTC(NIST) * \n", true},
        {"\n59189 20-12-06 03:00:00 00 0 4 612.3 UTC(NIST) * \n", true},
        {"\n59189 20-12-06 03:00:00 50 1 0  50.0 UTC(NIST) * \n", false},
        {"\n59189 20-12-06 03:00:00  00  0  x", true}, // there, but no "0"
        {"\n59189 20-12-06 03:00:00", false},          // no fields after the time
        {"\n59189 20-12-06 03:00:00 00 0\n1 2 3", false},
        {"\n59189 20-12-06 03:00:00 00 0 ", false},
    };
    // The health field is the third field after the time, so "50 1 0" is untroubled because its 1
    // sits in the second field; a line feed ends the fields, and a field that is there but is not
    // 0, like x, counts as trouble.
    for (const auto &c : cases)
        EXPECT_EQ(daytime::ReportsTrouble(c.reply), c.trouble) << c.reply;
}

TEST(DaytimeReplyTest, TwoDigitYearsBelow30AreThisCentury) {
    // Years 00 to 29 map to 2000 to 2029, and 30 to 99 map to 1930 to 1999.
    for (auto [yy, full] : {std::pair{0, 2000}, {29, 2029}, {30, 1930}, {99, 1999}})
        EXPECT_EQ(daytime::FullYear(yy), full);
}

TEST(DaytimeReplyTest, TheListHas17DistinctNames) {
    std::set<std::string_view> names(kTimeServers.begin(), kTimeServers.end());
    // The set drops duplicates, so 17 means every entry is a different name; later tests wrap with
    // modulo 17.
    EXPECT_EQ(names.size(), 17u);
}

TEST(MinuteBoundariesTest, CountsTheMinuteBoundariesCrossed) {
    // Minute marks passed, not minutes elapsed: one second across 10:01:00 counts 1, while 59
    // seconds inside one minute count 0.
    EXPECT_EQ(MinuteBoundaries(at(2020, 1, 1, 10, 0, 59), at(2020, 1, 1, 10, 1, 0)), 1);
    EXPECT_EQ(MinuteBoundaries(at(2020, 1, 1, 10, 0, 0), at(2020, 1, 1, 10, 0, 59)), 0);
    // Going backwards gives a negative count.
    EXPECT_EQ(MinuteBoundaries(at(2020, 1, 1, 10, 1, 0), at(2020, 1, 1, 10, 0, 59)), -1);
    // Times just before 1970, negative from the epoch, count the same way.
    EXPECT_EQ(MinuteBoundaries(at(1969, 12, 31, 23, 59, 59), at(1970, 1, 1, 0, 0, 0)), 1);
}

// With zisa 9, the reply's 03:00 UTC is 12:00 local. The clock is set only when the PC is at least
// watchTime3 minute marks away: 11:50:30 crosses 10 marks up to 12:00 and is set, while 11:51:00
// and 12:09:59 cross 9 and are not.
TEST_F(ClockCorrectionTest, SetsTheClockOnlyFromWatchTime3MinutesOff) {
    const struct {
        int zisa;
        int watchTime3;
        const char *date;
        const char *time;
        QDateTime pc;
        std::optional<QDateTime> set;
    } cases[] = {
        {9, 10, "20-12-06", "03:00:00", at(2020, 12, 6, 12, 5, 0), std::nullopt},
        {9, 10, "20-12-06", "03:00:00", at(2020, 12, 6, 12, 10, 0), at(2020, 12, 6, 12, 0, 0)},
        {9, 10, "20-12-06", "03:00:00", at(2020, 12, 6, 12, 9, 59), std::nullopt},
        {9, 10, "20-12-06", "03:00:00", at(2020, 12, 6, 11, 50, 30), at(2020, 12, 6, 12, 0, 0)},
        {9, 10, "20-12-06", "03:00:00", at(2020, 12, 6, 11, 51, 0), std::nullopt},
        {9, 0, "20-12-06", "03:00:00", at(2020, 12, 6, 12, 0, 0), at(2020, 12, 6, 12, 0, 0)},
        {9, 10, "20-12-06", "23:30:00", at(2020, 12, 6, 23, 30, 0), at(2020, 12, 7, 8, 30, 0)},
        {9, 1, "99-12-31", "15:00:00", at(2000, 1, 1, 0, 0, 0), std::nullopt},
        {9, 1, "99-12-31", "15:00:00", at(2000, 1, 1, 9, 0, 0), at(2000, 1, 1, 0, 0, 0)},
        {-5, 10, "29-03-01", "02:00:00", at(2020, 1, 1, 0, 0, 0), at(2029, 2, 28, 21, 0, 0)},
        {0, 1, "20-12-06", "10:00:59", at(2020, 12, 6, 10, 1, 0), at(2020, 12, 6, 10, 0, 59)},
    };
    // Zisa carries the date over: 23:30 becomes 08:30 the next day, 99-12-31 15:00 becomes
    // 2000-01-01, and zisa -5 turns 29-03-01 02:00 into 28 February 21:00. With watchTime3 1,
    // 10:00:59 against 10:01:00 crosses one mark, so the reply's seconds are set.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pc.toString(Qt::ISODate).toStdString());
        settings.zisa = c.zisa;
        settings.watchTime3 = c.watchTime3;
        // system.set gathers across cases, so it is emptied before each one.
        system.set.clear();
        ASSERT_TRUE(query(nist(c.date, c.time), c.pc));
        EXPECT_EQ(system.set, c.set ? std::vector<QDateTime>{*c.set} : std::vector<QDateTime>{});
        // Every case, set or not, must leave no query open, including those far enough to need a
        // second server.
        EXPECT_FALSE(clock.TimeQueryBusy);
    }
}

TEST_F(ClockCorrectionTest, QueriesTheListEntryOnPort13AndEndsTheQueryOnTheReply) {
    wall.set(at(2020, 12, 6, 12, 0)); // near the reply: no second server is asked
    // Entry 16 is the last in the list; the query goes to port 13, the daytime port, and starts
    // the 60000 ms timer.
    ASSERT_TRUE(clock.CorrectClock(16));
    EXPECT_EQ(connection.hosts, std::vector<QString>{QStringLiteral("utcnist.colorado.edu")});
    EXPECT_EQ(connection.ports, std::vector<unsigned short>{13});
    EXPECT_TRUE(clock.TimeQueryBusy);
    EXPECT_EQ(timer.period, 60000);
    // One readable reply near the PC time ends the query, closing the connection and stopping the
    // timer.
    clock.DataArrival(nist("20-12-06", "03:00:00"));
    EXPECT_FALSE(connection.open);
    EXPECT_EQ(timer.period, 0);
}

TEST_F(ClockCorrectionTest, AReplyThatCannotBeReadLeavesTheClockAlone) {
    // With watchTime3 0 any readable reply far from the PC would be set, so an empty system.set
    // shows these replies were rejected.
    settings.watchTime3 = 0;
    for (const char *reply : {"garbage", "\n59189 20-12", "", "\n59189 20-12-06 03:00:xx 00"}) {
        // CorrectClock reports only that the query started; a reply that cannot be read just ends
        // it.
        ASSERT_TRUE(query(reply, at(2020, 12, 6, 1, 0)));
        EXPECT_FALSE(clock.TimeQueryBusy);
        EXPECT_FALSE(connection.open);
    }
    EXPECT_TRUE(system.set.empty());
}

TEST_F(ClockCorrectionTest, ARefusedSettingIsNotAnError) {
    system.refuses = true;
    settings.watchTime3 = 0;
    ASSERT_TRUE(query(nist("20-12-06", "03:00:00"), at(2020, 12, 6, 12, 0)));
    EXPECT_EQ(system.set.size(), 1u);
    // The refusal is only recorded, and the next query starts as usual.
    EXPECT_TRUE(query(nist("20-12-06", "03:00:00"), at(2020, 12, 6, 12, 0)));
}

TEST_F(ClockCorrectionTest, IndicesOutsideTheListAreSkipped) {
    // -1, one past the last entry and a large index are all refused before any connection is made.
    for (int index : {-1, 17, 32767})
        EXPECT_FALSE(clock.CorrectClock(index));
    EXPECT_TRUE(connection.hosts.empty());
    EXPECT_FALSE(clock.TimeQueryBusy);

    // FillServerList was never called on this corrector, so even entry 0 is out of range.
    ClockCorrection unfilled{
        ClockCorrection::Ports{connection, timer, wall, time, system, settings}};
    EXPECT_FALSE(unfilled.CorrectClock(0));
    // StartTest checks the index the same way and does not enter test mode when it fails.
    EXPECT_FALSE(clock.StartTest(-1));
    EXPECT_FALSE(clock.TimeTestMode);
}

TEST_F(ClockCorrectionTest, OneQueryAtATimeButTheTestButtonOverrides) {
    ASSERT_TRUE(clock.CorrectClock(0));
    time.now += 10000;
    // The first query is still waiting, so a scheduled one is refused even 10 s later.
    EXPECT_FALSE(clock.CorrectClock(1));
    EXPECT_EQ(connection.hosts.size(), 1u);

    QString shown = QStringLiteral("old");
    clock.clearTestReply = [&] { shown.clear(); };
    clock.showTestReply = [&](const QString &text) { shown = text; };
    // StartTest drops the waiting query, clears the shown text and asks entry 1.
    ASSERT_TRUE(clock.StartTest(1));
    EXPECT_EQ(connection.hosts.back(), QStringLiteral("time-b-g.nist.gov"));
    EXPECT_GE(connection.closes, 1); // the waiting query's connection went first
    EXPECT_TRUE(shown.isEmpty());
    const QByteArray reply = nist("20-12-06", "03:00:00");
    clock.DataArrival(reply);
    // The raw reply is shown as Latin-1, leading line feed included, and the clock is left alone.
    EXPECT_EQ(shown, QString::fromLatin1(reply));
    EXPECT_TRUE(shown.startsWith(QLatin1Char('\n')));
    EXPECT_TRUE(system.set.empty());
    // Test mode lasts for one reply only.
    EXPECT_FALSE(clock.TimeTestMode);

    // Out of test mode again: the next reply sets the clock.
    settings.watchTime3 = 0;
    ASSERT_TRUE(query(reply, at(2020, 12, 6, 12, 0), 2));
    EXPECT_EQ(system.set.size(), 1u);
}

TEST_F(ClockCorrectionTest, TheSameServerIsNeverAskedTwiceWithinFourSeconds) {
    wall.set(at(2020, 12, 6, 12, 0)); // near the reply: no second server is asked
    ASSERT_TRUE(clock.CorrectClock(3));
    clock.DataArrival(nist("20-12-06", "03:00:00"));
    // 3999 ms after entry 3 was last asked is just inside the pause, so both the schedule and the
    // test button are refused for it.
    time.now += 3999;
    EXPECT_FALSE(clock.CorrectClock(3));
    EXPECT_FALSE(clock.StartTest(3));
    EXPECT_FALSE(clock.TimeTestMode);
    // The pause is kept for each entry, so entry 4 is free.
    EXPECT_TRUE(clock.CorrectClock(4)); // another server may be asked
    // An unreadable reply ends that query, so the next start is not refused as busy.
    clock.DataArrival("x");
    time.now += 1;
    // One more millisecond completes the four seconds, and entry 3 may be asked again.
    EXPECT_TRUE(clock.StartTest(3));
    EXPECT_EQ(connection.hosts.size(), 3u);
}

TEST_F(ClockCorrectionTest, SilenceEndsTheQueryAfterSixtySecondsWithoutAMessage) {
    ASSERT_TRUE(clock.StartTest(5));
    EXPECT_EQ(timer.period, 60000);
    // Exactly 60000 ms after the start, the tick ends the query without any reply.
    time.now += 60000;
    clock.TimerWatch3Tick();
    EXPECT_FALSE(clock.TimeQueryBusy);
    EXPECT_FALSE(connection.open);
    EXPECT_EQ(timer.period, 0);
    // Silence also ends test mode.
    EXPECT_FALSE(clock.TimeTestMode);

    // A late answer on the dropped query is nobody's.
    settings.watchTime3 = 0;
    // Its query was dropped, so this reply belongs to nothing and sets nothing.
    clock.DataArrival(nist("20-12-06", "03:00:00"));
    EXPECT_TRUE(system.set.empty());

    // The next cycle queries again and its answer corrects the clock.
    ASSERT_TRUE(query(nist("20-12-06", "03:00:00"), at(2020, 12, 6, 13, 0), 5));
    EXPECT_EQ(system.set.size(), 1u);
}

// A reply with the health field `health`.
QByteArray withHealth(const char *time, char health) {
    // The health character goes into the third field after the time.
    return QByteArray("\n59189 20-12-06 ") + time + " 00 0 " + health + " 612.3 UTC(NIST) * \n";
}

TEST_F(ClockCorrectionTest, AServerThatReportsTroubleIsNotBelieved) {
    settings.watchTime3 = 0;
    for (char health : {'1', '2', '4'}) {
        // Health 1, 2 and 4 each end the query without setting the clock.
        ASSERT_TRUE(query(withHealth("03:00:00", health), at(2020, 12, 6, 12, 1)));
        EXPECT_FALSE(clock.TimeQueryBusy);
    }
    EXPECT_TRUE(system.set.empty());
    // The same reply with health 0 is believed; the PC is one minute off and watchTime3 is 0.
    ASSERT_TRUE(query(withHealth("03:00:00", '0'), at(2020, 12, 6, 12, 1)));
    EXPECT_EQ(system.set, std::vector<QDateTime>{at(2020, 12, 6, 12, 0)});
}

// Zisa 9, WatchTime3 10, ClockMaxStep 60: the reply says 03:00:00 UTC, 12:00:00 local.
TEST_F(ClockCorrectionTest, AStepUpToClockMaxStepNeedsOneServer) {
    // Each PC is exactly clockMaxStep minutes from 12:00: 13:00 is 60 ahead and 10:00 is 120
    // behind, so one server's reply is enough.
    for (const auto &[pc, maxStep] :
         {std::pair{at(2020, 12, 6, 13, 0), 60}, {at(2020, 12, 6, 10, 0), 120}}) {
        settings.clockMaxStep = maxStep;
        // Steps within a day are summed against clockMaxStep; a day's jump keeps the first step
        // out of the second case's sum.
        time.now += 24LL * 3600 * 1000; // a day apart: the other step no longer counts
        const std::size_t asked = connection.hosts.size();
        time.now += ClockCorrection::kSameServerPauseMs;
        wall.set(pc);
        ASSERT_TRUE(clock.CorrectClock(2));
        clock.DataArrival(nist("20-12-06", "03:00:00"));
        EXPECT_FALSE(clock.TimeQueryBusy);
        EXPECT_EQ(connection.hosts.size(), asked + 1);
    }
    EXPECT_EQ(system.set, (std::vector<QDateTime>{at(2020, 12, 6, 12, 0), at(2020, 12, 6, 12, 0)}));
}

TEST_F(ClockCorrectionTest, AFarStepIsMadeOnlyWhenASecondServerAgreesWithinTenSeconds) {
    // 61 minutes is one more than clockMaxStep 60, so every first reply needs a second server.
    const QDateTime pc = at(2020, 12, 6, 13, 1); // 61 minutes ahead of the first reply
    const struct {
        const char *why;
        std::int64_t elapsedMs;           // between the two replies
        std::optional<QByteArray> second; // nothing: the second server stays silent
        std::optional<QDateTime> set;
    } cases[] = {
        {"same time", 0, nist("20-12-06", "03:00:00"), at(2020, 12, 6, 12, 0)},
        {"3 s later, 10 s off", 3000, nist("20-12-06", "03:00:13"), at(2020, 12, 6, 12, 0, 13)},
        {"3 s later, 10 s behind", 3000, nist("20-12-06", "02:59:53"), at(2020, 12, 6, 11, 59, 53)},
        {"3 s later, 11 s off", 3000, nist("20-12-06", "03:00:14"), std::nullopt},
        {"no time passed, 11 s behind", 0, nist("20-12-06", "02:59:49"), std::nullopt},
        {"another day", 0, nist("20-12-07", "03:00:00"), std::nullopt},
        {"in trouble", 0, withHealth("03:00:00", '2'), std::nullopt},
        {"unreadable", 0, QByteArray("\n59189 20-12"), std::nullopt},
        {"silent", 0, std::nullopt, std::nullopt},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        system.set.clear();
        time.now += ClockCorrection::kSameServerPauseMs;
        wall.set(pc);
        const std::size_t asked = connection.hosts.size();
        ASSERT_TRUE(clock.CorrectClock(index));
        clock.DataArrival(nist("20-12-06", "03:00:00"));
        EXPECT_TRUE(system.set.empty()) << "not on one server's word";
        // The far first reply opens the second query at once, to the next entry, wrapping after
        // entry 16.
        ASSERT_EQ(connection.hosts.size(), asked + 2) << "a second server asked at once";
        EXPECT_EQ(connection.hosts[asked + 1], servers()[(index + 1) % 17]);
        EXPECT_TRUE(clock.TimeQueryBusy);
        EXPECT_TRUE(clock.AwaitingSecondServer());
        EXPECT_EQ(timer.period, 60000);
        // The second time is checked after allowing for the elapsed time: 3 s later 03:00:03 is
        // expected, so 03:00:13 and 02:59:53 are 10 s off and accepted, while 03:00:14 is 11 s off
        // and refused.
        time.now += c.elapsedMs;
        if (c.second) {
            clock.DataArrival(*c.second);
        } else {
            // The second server is silent: the tick 60 s later ends the wait and nothing is
            // stepped.
            time.now += 60000;
            clock.TimerWatch3Tick();
        }
        EXPECT_FALSE(clock.TimeQueryBusy);
        EXPECT_FALSE(clock.AwaitingSecondServer());
        // An accepted step takes the second server's time, such as 12:00:13.
        EXPECT_EQ(system.set, c.set ? std::vector<QDateTime>{*c.set} : std::vector<QDateTime>{});
        // Stepping by two keeps each case off the two entries the case before it used.
        index = (index + 2) % 17;
    }
}

// Zisa 9, WatchTime3 10, ClockMaxStep 60: the reply says 03:00:00 UTC, 12:00:00 local, and the
// PC is 59 minutes ahead each time. One forged reply after another must not walk the clock.
TEST_F(ClockCorrectionTest, StepsWithinADayCountTogetherAgainstClockMaxStep) {
    constexpr std::int64_t kHourMs = 3600LL * 1000;
    QStringList notes;
    clock.report = [&](const QString &note) { notes << note; };
    // 12:59 is 59 minute marks ahead of 12:00, one under clockMaxStep, so a lone step needs one
    // server.
    const QDateTime pc = at(2020, 12, 6, 12, 59);
    const struct {
        const char *why;
        std::int64_t laterMs; // after the step before
        std::size_t serversAsked;
        std::optional<QByteArray> second; // the second server's reply, when one is asked
        bool set;
    } cases[] = {
        {"the first 59 minutes: one server", 0, 1, std::nullopt, true},
        {"59 more three hours later: 118 in a day", 3 * kHourMs, 2, nist("20-12-06", "03:00:00"),
         true},
        {"59 more, the second server 20 s off", kHourMs, 2, nist("20-12-06", "03:00:20"), false},
        {"a day after the first, not after the second", 21 * kHourMs - 1000, 2,
         nist("20-12-06", "03:00:00"), true},
        {"a moment less than a day after the last step", 24 * kHourMs - 4001, 2,
         nist("20-12-06", "03:00:00"), true},
        {"a day after every step", 24 * kHourMs, 1, std::nullopt, true},
    };
    // The second case brings the day's total to 118 and needs agreement. The refused third step
    // adds nothing. The fourth is over a day after the first step but within a day of the second,
    // and the fifth is just under a day after the fourth, so both need two servers. The sixth is a
    // day after every step.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        system.set.clear();
        notes.clear();
        // The pause is added on top of laterMs so that the same entry 0 can be asked each time.
        time.now += c.laterMs + ClockCorrection::kSameServerPauseMs;
        wall.set(pc);
        const std::size_t asked = connection.hosts.size();
        ASSERT_TRUE(clock.CorrectClock(0));
        clock.DataArrival(nist("20-12-06", "03:00:00"));
        EXPECT_EQ(connection.hosts.size(), asked + c.serversAsked);
        // report is called once for each step held for a second server, and never for a one-server
        // step.
        EXPECT_EQ(notes.size(), c.serversAsked - 1) << "a held step is logged";
        if (c.second) {
            ASSERT_TRUE(clock.AwaitingSecondServer());
            clock.DataArrival(*c.second);
        }
        EXPECT_FALSE(clock.TimeQueryBusy);
        EXPECT_EQ(system.set, c.set ? std::vector<QDateTime>{at(2020, 12, 6, 12, 0)}
                                    : std::vector<QDateTime>{});
    }
}

// A clock NTP keeps is left alone, and the user hears it once; once NTP has lost it, the
// correction goes on.
TEST_F(ClockCorrectionTest, AClockNtpKeepsSynchronisedIsNotSetAndTheUserIsToldOnce) {
    QStringList notes;
    clock.report = [&](const QString &note) { notes << note; };
    system.synchronised = true;
    for (const QDateTime &pc : {at(2020, 12, 6, 12, 30), at(2020, 12, 6, 12, 20)})
        ASSERT_TRUE(query(nist("20-12-06", "03:00:00"), pc));
    EXPECT_TRUE(system.set.empty());
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QStringLiteral("NTP"))) << notes[0].toStdString();
    system.synchronised = false;
    // Once NTP has lost the clock, the same reply sets it and no new note is given.
    ASSERT_TRUE(query(nist("20-12-06", "03:00:00"), at(2020, 12, 6, 12, 20)));
    EXPECT_EQ(system.set, std::vector<QDateTime>{at(2020, 12, 6, 12, 0)});
    EXPECT_EQ(notes.size(), 1);
}

TEST_F(ClockCorrectionTest, TheSecondServerIsAnotherNameNotAskedWithinFourSeconds) {
    const QDateTime pc = at(2020, 12, 6, 20, 0);
    ASSERT_TRUE(clock.CorrectClock(0)); // time-b-g (1) is now the one asked last
    clock.DataArrival("x");
    time.now += 1000;
    ASSERT_TRUE(clock.CorrectClock(1));
    clock.DataArrival("x");
    time.now += 1000;
    wall.set(pc);
    // 20:00 is eight hours ahead of 12:00, so a second server is needed.
    ASSERT_TRUE(clock.CorrectClock(16));
    clock.DataArrival(nist("20-12-06", "03:00:00"));
    // After 16 the list starts again at 0 and 1, both asked less than 4 s ago.
    EXPECT_EQ(connection.hosts.back(), QStringLiteral("time-c-g.nist.gov"));
    // The second server's matching reply completes the step.
    clock.DataArrival(nist("20-12-06", "03:00:00"));
    EXPECT_EQ(system.set, std::vector<QDateTime>{at(2020, 12, 6, 12, 0)});
}

TEST_F(ClockCorrectionTest, TheTestButtonShowsAFarOrTroubledReplyRawAndAsksNobodyElse) {
    QString shown;
    clock.showTestReply = [&](const QString &text) { shown = text; };
    wall.set(at(2020, 12, 6, 20, 0));
    // One reply is eight hours off and the other has health 4, yet in test mode neither opens a
    // second query or sets the clock.
    for (const QByteArray &reply : {nist("20-12-06", "03:00:00"), withHealth("03:00:00", '4')}) {
        time.now += ClockCorrection::kSameServerPauseMs;
        ASSERT_TRUE(clock.StartTest(3));
        clock.DataArrival(reply);
        EXPECT_EQ(shown, QString::fromLatin1(reply));
        EXPECT_FALSE(clock.TimeQueryBusy);
    }
    // Two presses make two connections: no second server was asked.
    EXPECT_EQ(connection.hosts.size(), 2u);
    EXPECT_TRUE(system.set.empty());
}

} // namespace
} // namespace tarvo::testing
