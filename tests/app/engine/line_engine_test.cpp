// The engine both front ends share, on fake ports: its line modules reach its own members, its
// timers and settings effects drive the schedule, and the end after the scheduled hang-up is the
// front end's process's to take.
#include "core_fakes.h"
#include "https_get.h"
#include "line_engine.h"
#include "publish_fakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

class RecordingEffects : public settings::SettingsEffects {
  public:
    std::vector<settings::WatchTimer> armed;
    void showStartMenu(const settings::StartMenuView &) override {}
    void fillTimeServerList() override {}
    void armWatchTimer(settings::WatchTimer timer) override { armed.push_back(timer); }
    void stopWatchTimer(settings::WatchTimer) override {}
    void showPopupMenus(const settings::PopupMenuView &) override {}
    void setMonitorGeometry(const settings::MonitorGeometry &) override {}
    void recreateTrafficHistory(int) override {}
    void settingsFileRefused(const std::string &, settings::FileRefusal) override {}
};

class RecordingHttps : public HttpsGet {
  public:
    std::vector<HttpsGetRequest> requests;
    void get(HttpsGetRequest request, Done) override { requests.push_back(std::move(request)); }
    void cancel() override {}
};

class NoLauncher : public ProgramLauncher {
  public:
    std::int32_t launch(const QString &, const QString &) override { return 0; }
    bool isPlainFile(const QString &) const override { return false; }
    void askToClose(const std::vector<std::int32_t> &) override {}
};

// Never asked in these tests: the clock watch's period is set beyond their reach.
class UntouchedSystemClock : public SystemClock {
  public:
    void setLocal(const QDate &, const QTime &, Done) override { ADD_FAILURE() << "clock set"; }
};

class RecordingSessionEnd : public SessionEndPort {
  public:
    std::vector<EndRequest> requests;
    void request(EndRequest what) override { requests.push_back(what); }
};

struct EngineFixture {
    QTemporaryDir dir;
    FakeClock clock;
    FakeWallClock wall{clock};
    FakeWindow window;
    FakeCancelWindow cancelWindow;
    FakeMessages messages;
    FakeTray tray;
    FakeWindowMessages windowMessages;
    FakeHelp help;
    RecordingSessionEnd sessionEnd;
    RecordingEffects effects;
    FakeTransfer ftp;
    RecordingHttps https;
    FakeClipboard clipboard;
    NoLauncher launcher;
    UntouchedSystemClock systemClock;
    QTimer timer, timerWatch, timerWatch2, timerWatch5, timerWatch3, timerStart, timerWatch4;
    FakeSecondaryWindows secondaryWindows;
    FakeProcess process;
    // Built once the process names its data folder.
    std::unique_ptr<LineEngine> engine;

    EngineFixture() {
        process.folder = dir.path();
        // No library in the folder: nothing here calls a router.
        engine = std::make_unique<LineEngine>(LineEngine::Ports{
            window,
            cancelWindow,
            messages,
            tray,
            windowMessages,
            help,
            sessionEnd,
            effects,
            ftp,
            https,
            // No RFC 2136 method: the test publishes by dyndns2.
            nullptr,
            clipboard,
            launcher,
            systemClock,
            timer,
            timerWatch,
            timerWatch2,
            timerWatch5,
            timerWatch3,
            timerStart,
            timerWatch4,
            secondaryWindows,
            process,
            dir.path(),
            "libQuaystone.so",
            &wall,
        });
    }
};

TEST(LineEngine, ItsLineModulesReachItsOwnMembers) {
    EngineFixture f;
    LineEngine &e = *f.engine;

    // The log in the process's data folder, with the process's host name.
    e.writeLog(LogKind::Connect);
    QFile log(QDir(f.dir.path()).filePath(QStringLiteral("Tarvo.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray line = log.readAll();
    EXPECT_TRUE(line.contains("PC01")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("\r\n"));

    // The flat-rate hours are the schedule's, on the front end's wall clock.
    const struct {
        int h, m;
        bool flat;
    } hours[] = {{23, 30, true}, {7, 55, true}, {7, 56, false}, {12, 0, false}};
    for (const auto &c : hours) {
        f.wall.set(c.h, c.m);
        EXPECT_EQ(e.inFlatRateHours(), c.flat) << c.h << ":" << c.m;
    }

    // The upload's state is the publisher's.
    EXPECT_FALSE(e.uploadBusy());
    e.publisher.UploadBusy = true;
    EXPECT_TRUE(e.uploadBusy());
    e.publisher.UploadBusy = false;

    // The launch sequence runs on the front end's TimerStart.
    e.startLaunchSequence(0, 1);
    EXPECT_TRUE(f.timerStart.isActive());
    EXPECT_EQ(f.timerStart.interval(), 1);
    e.endPrograms();
}

TEST(LineEngine, ACompletedConnectionIsPublishedByTheEnginesDnsPublication) {
    EngineFixture f;
    LineEngine &e = *f.engine;
    int shown = 0;
    e.dnsSettingsShown = [&] { ++shown; };
    e.store.Dns.DNS = 2;
    e.store.Dns.DNSHost = "home.example.lab";
    e.store.Dns.DNSServer = "https://dyn.example.lab/nic/update";
    e.store.Dns.DNSUser = "user";
    e.store.Dns.DNSPassword = "secret";
    e.dnsSettingsChanged();
    EXPECT_EQ(shown, 1);

    e.publishConnected(QStringLiteral("203.0.113.7"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.https.requests.empty(); }, 5000));
    const std::string &url = f.https.requests.front().url;
    EXPECT_EQ(url.rfind("https://dyn.example.lab/nic/update", 0), 0u) << url;
    EXPECT_NE(url.find("203.0.113.7"), std::string::npos) << url;
    EXPECT_NE(url.find("home.example.lab"), std::string::npos) << url;
}

TEST(LineEngine, TheWatchTimersAndTheirArmingDriveTheSchedulesCounters) {
    struct Case {
        settings::WatchTimer which;
        QTimer EngineFixture::*timer;
        std::int16_t Schedule::*counter;
    };
    const Case cases[] = {
        {settings::WatchTimer::Connection, &EngineFixture::timerWatch, &Schedule::WatchCount},
        {settings::WatchTimer::Clock, &EngineFixture::timerWatch2, &Schedule::ClockCorrectionTick},
        {settings::WatchTimer::RouterSearch, &EngineFixture::timerWatch5, &Schedule::WatchCount5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.which));
        EngineFixture f;
        LineEngine &e = *f.engine;
        // Periods far beyond three ticks: no watch runs.
        e.store.Watch.WatchTime = 60;
        e.store.Watch.WatchTime2 = 60;
        e.store.Watch.CorvastineWatchTime = 60;
        e.schedule.*c.counter = 7;
        // Loading the settings arms the front end's timer and the schedule's counter alike.
        e.effects.armWatchTimer(c.which);
        EXPECT_EQ(f.effects.armed, std::vector<settings::WatchTimer>{c.which});
        EXPECT_EQ(e.schedule.*c.counter, 1);
        for (int i = 0; i < 3; ++i)
            QMetaObject::invokeMethod(&(f.*c.timer), "timeout");
        EXPECT_EQ(e.schedule.*c.counter, 4);
        EXPECT_EQ(e.schedule.WatchCount + e.schedule.ClockCorrectionTick + e.schedule.WatchCount5,
                  4)
            << "only its own counter moved";
    }
}

TEST(LineEngine, TheEndAfterTheScheduledHangUpIsTheProcesssToTake) {
    const struct {
        bool processKeepsIt;
        int taken;
        std::size_t endRequests;
        bool ended;
    } cases[] = {
        // The service: it stays for the next night and decides the end itself.
        {true, 1, 0u, false},
        // The desktop program: the end action is asked for (EndType1 1: power off), then it ends.
        {false, 0, 1u, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.processKeepsIt);
        EngineFixture f;
        LineEngine &e = *f.engine;
        f.process.keepsScheduledEnd = c.processKeepsIt;
        e.store.Standard.AutoStart = 1;
        e.store.Standard.EndTime = "0755";
        // The end also when the line is already down, which it is: no router is called.
        e.store.Standard.End = 1;
        e.store.Standard.SEnd = 1;
        e.store.Standard.EndType1 = 1;
        f.wall.set(7, 55, 10);
        QMetaObject::invokeMethod(&f.timer, "timeout");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return f.process.scheduledEndsTaken > 0 || e.core.state.ExitInProgress; }, 5000));
        EXPECT_EQ(f.process.scheduledEndsTaken, c.taken);
        EXPECT_EQ(f.sessionEnd.requests.size(), c.endRequests);
        if (c.endRequests) {
            EXPECT_EQ(f.sessionEnd.requests.front(), EndRequest::PowerOff);
        }
        EXPECT_EQ(e.core.state.ExitInProgress, c.ended);
    }
}

} // namespace
} // namespace tarvo::testing
