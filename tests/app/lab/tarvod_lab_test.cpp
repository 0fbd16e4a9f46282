// tarvod in-process on the virtual LAN, against the emulated routers, with the PC's calendar
// clock injected: the scheduled dial and hang-up in their minutes, the line's status for the
// service manager, the connection log, a reload of the settings and the stop. Run inside the lab
// (tools/lab/lab.sh) with the system bus pointed nowhere and without CAP_SYS_TIME.
#include "core_state.h"
#include "logind_session_end.h"
#include "mock_bus_fixture.h"
#include "password_codec.h"
#include "ports.h"
#include "registered_programs.h"
#include "service_log.h"
#include "service_manager.h"
#include "tarvo_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace tarvo::service {
namespace {

class SettableWallClock : public WallClock {
  public:
    SettableWallClock() { set(QDateTime::currentDateTime()); }
    void set(const QDateTime &local) {
        base_ = local;
        since_.start();
    }
    void set(const QTime &time) { set(QDateTime(QDate(2026, 12, 13), time)); }
    QDateTime localNow() const override { return base_.addMSecs(since_.elapsed()); }

  private:
    QDateTime base_;
    QElapsedTimer since_;
};

struct Notification {
    QByteArray state;
    QString at; // the injected clock's "HHmmss" when it was sent
};

class RecordingManager : public ServiceManager {
  public:
    explicit RecordingManager(const WallClock &clock) : clock_(clock) {}
    void notify(const QByteArray &state) override {
        received.push_back({state, clock_.localNow().toString(QStringLiteral("HHmmss"))});
    }
    std::int64_t watchdogMicroseconds() const override { return 0; }

    bool has(const QByteArray &state) const {
        for (const Notification &n : received)
            if (n.state == state) return true;
        return false;
    }
    // The first STATUS= that contains `text`, or nullptr.
    const Notification *status(const QString &text) const {
        for (const Notification &n : received)
            if (n.state.startsWith("STATUS=") && QString::fromUtf8(n.state).contains(text))
                return &n;
        return nullptr;
    }
    std::vector<Notification> received;

  private:
    const WallClock &clock_;
};

class RecordingLog : public LogSink {
  public:
    void write(Priority priority, const QString &text) override {
        lines.emplace_back(priority, text);
    }
    bool has(Priority priority, const QString &prefix) const { return find(priority, prefix) >= 0; }
    // The index of the first line with `priority` that starts with `prefix`, or -1.
    int find(Priority priority, const QString &prefix) const {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].first == priority && lines[i].second.startsWith(prefix))
                return static_cast<int>(i);
        return -1;
    }
    // Every line, for a failure's message.
    std::string all() const {
        QString out;
        for (const auto &[p, text] : lines)
            out += QStringLiteral("<%1>%2\n").arg(static_cast<int>(p)).arg(text);
        return out.toStdString();
    }
    int count(const QString &prefix) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto &line) {
            return line.second.startsWith(prefix);
        }));
    }
    std::vector<std::pair<Priority, QString>> lines;
};

class RecordingEnd : public SessionEndPort {
  public:
    void request(EndRequest what) override { requests.push_back(what); }
    std::vector<EndRequest> requests;
};

bool waitUntil(const std::function<bool()> &done, int limitMs = 20000) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

class TarvodLabTest : public ::testing::Test {
  protected:
    void writeSettings(const QByteArray &ini) {
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
    }
    QString settingsFile() const { return folder.filePath(QStringLiteral("InitData.ini")); }
    QList<QByteArray> logLines() const {
        QFile file(folder.filePath(QStringLiteral("Tarvo.log")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    std::unique_ptr<TarvoService> makeService(SessionEndPort *sessionEnd = nullptr) {
        TarvoService::Options o;
        o.settingsFile = settingsFile();
        o.libraryFolder = QStringLiteral(TARVO_TEST_BIN_DIR);
        o.wallClock = &wall;
        o.sessionEnd = sessionEnd ? sessionEnd : &end;
        o.manager = &manager;
        o.log = &log;
        return std::make_unique<TarvoService>(o);
    }
    // Start-up runs as the line's first job, in the main loop: true once it is done (or the
    // service ended instead).
    static bool startedUp(TarvoService &service) {
        if (service.start() != -1) return false;
        return waitUntil([&] { return service.ready() || service.ended(); }) && service.ready();
    }

    QTemporaryDir folder;
    SettableWallClock wall;
    RecordingManager manager{wall};
    RecordingLog log;
    RecordingEnd end;
};

// CP932 log bytes of the ASCII parts and the two tags.
const QByteArray kConnectTag = QByteArray("[\x90\xda\x91\xb1]");
const QByteArray kDisconnectTag = QByteArray("[\x90\xd8\x92\x66]");

// The power-off goes to logind (python3-dbusmock's, on a bus of the test's own), then the service
// ends as on SIGTERM: the machine goes down, tomorrow's dial is not its business.
TEST_F(TarvodLabTest, DialsAndHangsUpInTheirMinutesThenPowersOff) {
    tarvo::testing::MockBus bus;
    if (const QString why =
            bus.start(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"));
        !why.isEmpty()) {
        if (qEnvironmentVariableIntValue("QS_LAB_REQUIRE") == 1) FAIL() << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    bus.clearCalls();
    LogindSessionEnd logind(bus.bus());
    writeSettings("[Standard]\r\nIP=10.77.1.2\r\nAutoStart=1\r\nStartTime=2300\r\n"
                  "EndTime=2301\r\nEnd=1\r\nSEnd=0\r\nEndType1=-1\r\n[Other]\r\nLOG=1\r\n");
    auto service = makeService(&logind);
    ASSERT_TRUE(startedUp(*service));
    // Ready once discovery has found the router and the first poll has read its line.
    const auto ready = std::find_if(manager.received.begin(), manager.received.end(),
                                    [](const Notification &n) { return n.state == "READY=1"; });
    ASSERT_NE(ready, manager.received.end());
    const Notification *idle = manager.status(QStringLiteral("待機中"));
    ASSERT_TRUE(idle);
    EXPECT_LT(idle - manager.received.data(), ready - manager.received.begin());

    wall.set(QTime(22, 59, 58));
    ASSERT_TRUE(waitUntil([&] { return manager.status(QStringLiteral("接続中 198.51.100.22")); }));
    const Notification *connected = manager.status(QStringLiteral("接続中 198.51.100.22"));
    EXPECT_TRUE(connected->at.startsWith(QStringLiteral("2300"))) << connected->at.toStdString();
    EXPECT_TRUE(log.has(Priority::Notice, QStringLiteral("接続完了\r\n")));
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines()[0].startsWith(kConnectTag + "2026/12/13 23:00:"));
    EXPECT_TRUE(logLines()[0].endsWith("/198.51.100.22\r"));

    // Still connected through the rest of the minute; the hang-up comes at 23:01.
    wall.set(QTime(23, 0, 57));
    ASSERT_TRUE(waitUntil([&] { return service->ended(); }));
    const QList<QByteArray> lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(kDisconnectTag + "2026/12/13 23:01:"));
    ASSERT_TRUE(waitUntil([&] { return !bus.calls().isEmpty(); }, 6000));
    EXPECT_EQ(bus.calls(), QStringList{QStringLiteral("PowerOff False")});
    const int powerOff = log.find(Priority::Notice, QStringLiteral("終了処理: 電源を切ります"));
    EXPECT_GE(powerOff, 0);
    // Then the stop that SIGTERM makes: STOPPING=1 and the end line.
    EXPECT_TRUE(manager.has("STOPPING=1"));
    EXPECT_GT(log.find(Priority::Info, QStringLiteral("終了します")), powerOff);
    // With the end action to follow, the hang-up is not reported as a box would be.
    EXPECT_FALSE(log.has(Priority::Notice, QStringLiteral("切断しました。")));
    EXPECT_EQ(service->exitStatus(), 0);
}

// A service is there for every night: End=1 with no power action, or with a log-off (no session
// to end), is logged once for its minute and the service waits for tomorrow's dial.
TEST_F(TarvodLabTest, WithoutAPowerActionTheServiceStaysForTheNextNight) {
    const QByteArray standard = "[Standard]\r\nIP=10.77.1.2\r\nAutoStart=1\r\nStartTime=2300\r\n"
                                "EndTime=2301\r\nEnd=1\r\n";
    const QByteArray other = "[Other]\r\nLOG=1\r\n";
    // Power-off is what a file without EndType1 chooses.
    writeSettings(standard + "SEnd=0\r\nEndType1=0\r\n" + other);
    auto service = makeService();
    ASSERT_TRUE(startedUp(*service));
    const QString notApplied =
        QStringLiteral("予定の切断後の終了 (End=1) はサービスには当てはまりません");
    const auto at = [&](int day, QTime time) { wall.set(QDateTime(QDate(2026, 12, day), time)); };

    at(13, QTime(22, 59, 58));
    ASSERT_TRUE(waitUntil([&] { return logLines().size() == 1; }));
    at(13, QTime(23, 0, 57));
    ASSERT_TRUE(waitUntil([&] { return logLines().size() == 2 && log.count(notApplied) == 1; }))
        << log.all();
    EXPECT_TRUE(logLines()[1].startsWith(kDisconnectTag + "2026/12/13 23:01:"));
    EXPECT_TRUE(log.has(Priority::Notice, notApplied));

    // The next night a log-off is chosen, and the end comes also with the line down: the
    // hang-up job then comes again with every tick of its minute.
    writeSettings(standard + "SEnd=1\r\nEndType1=0\r\nEndType2=-1\r\n" + other);
    service->reload();
    at(14, QTime(22, 59, 58));
    ASSERT_TRUE(waitUntil([&] { return logLines().size() == 3; }));
    EXPECT_TRUE(logLines()[2].startsWith(kConnectTag + "2026/12/14 23:00:"));
    at(14, QTime(23, 0, 57));
    ASSERT_TRUE(waitUntil([&] { return logLines().size() == 4 && log.count(notApplied) == 2; }))
        << log.all();
    ASSERT_TRUE(waitUntil([&] { return wall.localNow().time() >= QTime(23, 1, 6); }));
    EXPECT_EQ(log.count(notApplied), 2);
    QStringList ends;
    for (const auto &[priority, text] : log.lines)
        if (text.startsWith(notApplied)) ends.append(text);
    ASSERT_EQ(ends.size(), 2);
    EXPECT_TRUE(ends[0].contains(QStringLiteral("終了方法 (POWEROFF、REBOOT) が選ばれていません")));
    EXPECT_TRUE(ends[1].contains(QStringLiteral("ログオフ (LOGOFF)")));
    EXPECT_FALSE(service->ended());
    EXPECT_TRUE(service->ready());
    EXPECT_FALSE(manager.has("STOPPING=1"));
    EXPECT_TRUE(end.requests.empty());
}

TEST_F(TarvodLabTest, AReloadTakesTheNewStartTimeAndTheStopClosesThePrograms) {
    QTemporaryDir records;
    const QByteArray probe = QByteArray(TARVO_PROGRAM_PROBE);
    const QByteArray record = records.filePath(QStringLiteral("slot1")).toUtf8();
    const QByteArray programs = "[ConnectionStart]\r\nStart=1\r\nEnd=1\r\nCStartDirData1=1\r\n"
                                "StartDirData1=" +
                                probe + "\r\nStartOptData1=quiet " + record + "\r\n";
    writeSettings("[Standard]\r\nIP=10.77.1.2\r\nAutoStart=1\r\nStartTime=0300\r\n"
                  "EndTime=0400\r\n" +
                  programs);
    auto service = makeService();
    ASSERT_TRUE(startedUp(*service));
    wall.set(QTime(22, 59, 58));

    writeSettings("[Standard]\r\nIP=10.77.1.2\r\nAutoStart=1\r\nStartTime=2300\r\n"
                  "EndTime=0400\r\n" +
                  programs);
    service->reload();
    EXPECT_TRUE(manager.has("RELOADING=1"));
    ASSERT_TRUE(waitUntil([&] { return manager.status(QStringLiteral("接続中 198.51.100.22")); }));
    const auto recorded = [&] {
        QFile file(QString::fromUtf8(record));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    ASSERT_TRUE(waitUntil([&] { return recorded().contains("ready"); }));

    service->stop();
    EXPECT_TRUE(service->ended());
    EXPECT_TRUE(manager.has("STOPPING=1"));
    ASSERT_TRUE(waitUntil([&] { return recorded().contains("SIGTERM"); }, 5000));
    EXPECT_EQ(service->exitStatus(), 0);
}

TEST_F(TarvodLabTest, AScheduledConnectionPublishesTheIpPage) {
    const QString ftpRoot = qEnvironmentVariable("QS_LAB_FTP_ROOT");
    if (ftpRoot.isEmpty()) GTEST_SKIP() << "no lab FTP server (tools/lab/ftp-setup.sh)";
    // User tarvo, password "demo" in its stored form.
    writeSettings("[Standard]\r\nIP=10.77.1.2\r\nAutoStart=1\r\nStartTime=2300\r\n"
                  "EndTime=0400\r\n[ConnectionStart]\r\nStart=1\r\nFTP=1\r\n"
                  "TerehoStartFTP=0\r\nFTPName=tarvo\r\nFTPPassword=456D6F66\r\n"
                  "FTPHOST=ftp.tarvo.lab\r\nFTPll=public_html\r\n");
    auto service = makeService();
    ASSERT_TRUE(startedUp(*service));
    wall.set(QTime(22, 59, 58));
    const QString page = ftpRoot + QStringLiteral("/public_html/IPData.html");
    const auto published = [&] {
        QFile file(page);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("198.51.100.22");
    };
    ASSERT_TRUE(waitUntil(published, 30000));
    // The page written beside the settings file is the one sent.
    QFile local(folder.filePath(QStringLiteral("IPData.html")));
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    QFile sent(page);
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(local.readAll(), sent.readAll());
    for (const auto &[priority, text] : log.lines)
        EXPECT_NE(priority, Priority::Warning) << text.toStdString();
}

TEST_F(TarvodLabTest, WithoutItsRouterTheServiceRunsOnAndSaysSo) {
    writeSettings("[Standard]\r\nIP=10.77.9.9\r\n");
    auto service = makeService();
    ASSERT_TRUE(startedUp(*service));
    EXPECT_TRUE(manager.has("READY=1"));
    EXPECT_TRUE(manager.status(QStringLiteral("ルーター 10.77.9.9 が見つかりません")));
    EXPECT_TRUE(log.has(Priority::Warning, QStringLiteral("ルーター 10.77.9.9 が見つかりません")));
    EXPECT_FALSE(service->ended());
}

// locked_routers.ini: quay at 10.77.3.2 asks for admin / s3cret.
TEST_F(TarvodLabTest, RefusedCredentialsAreLoggedOnceAndAReloadGivesTheRightOnes) {
    const auto settings = [](const std::string &password, const QByteArray &startTime) {
        return "[Standard]\r\nIP=10.77.3.2\r\nAutoStart=1\r\nStartTime=" + startTime +
               "\r\nEndTime=0400\r\n[Auth]\r\nRouter=10.77.3.2\r\nUser=admin\r\nPassword=" +
               QByteArray::fromStdString(settings::EncodePassword(password)) + "\r\n";
    };
    const QString refused =
        QStringLiteral("ルーターがユーザー名またはパスワードを受け付けませんでした。");
    const auto refusals = [&] {
        return std::count_if(log.lines.begin(), log.lines.end(), [&](const auto &line) {
            return line.first == Priority::Warning && line.second.contains(refused);
        });
    };
    writeSettings(settings("wrong", "0300"));
    auto service = makeService();
    ASSERT_TRUE(startedUp(*service));
    EXPECT_EQ(refusals(), 1);
    EXPECT_TRUE(manager.status(QStringLiteral("認証が必要")));

    // A reload with the same credentials: they are not sent again, and not said again.
    service->reload();
    waitUntil([] { return false; }, 3000);
    EXPECT_EQ(refusals(), 1);

    writeSettings(settings("s3cret", "2300"));
    service->reload();
    wall.set(QTime(22, 59, 58));
    ASSERT_TRUE(waitUntil([&] { return manager.status(QStringLiteral("接続中 198.51.100.33")); }));
    EXPECT_EQ(refusals(), 1);
    service->stop();
    EXPECT_TRUE(service->ended());
}

TEST_F(TarvodLabTest, AStopDuringStartUpEndsItWithoutReady) {
    writeSettings("[Standard]\r\nIP=10.77.1.2\r\n");
    auto service = makeService();
    ASSERT_EQ(service->start(), -1);
    // SIGTERM before the main loop has run the start-up job, or while discovery waits.
    service->stop();
    EXPECT_TRUE(service->ended());
    EXPECT_TRUE(manager.has("STOPPING=1"));
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 1500; });
    EXPECT_FALSE(manager.has("READY=1"));
    EXPECT_FALSE(service->ready());
    EXPECT_EQ(service->exitStatus(), 0);
}

TEST_F(TarvodLabTest, AMissingLibraryEndsStartUpWithItsOwnStatus) {
    writeSettings("[Standard]\r\nIP=10.77.1.2\r\n");
    TarvoService::Options o;
    o.settingsFile = settingsFile();
    o.libraryFolder = folder.path(); // no library there
    o.wallClock = &wall;
    o.sessionEnd = &end;
    o.manager = &manager;
    o.log = &log;
    TarvoService service(o);
    ASSERT_EQ(service.start(), -1);
    ASSERT_TRUE(waitUntil([&] { return service.ended(); }));
    EXPECT_EQ(service.exitStatus(), 5);
    EXPECT_TRUE(log.has(Priority::Warning, QStringLiteral("必要なＤＬＬ(libQuaystone.so)")));
    EXPECT_FALSE(manager.has("READY=1"));
}

TEST_F(TarvodLabTest, AMissingSettingsFileEndsStartUpBeforeAnythingIsSent) {
    auto service = makeService();
    EXPECT_EQ(service->start(), 6);
    EXPECT_TRUE(log.has(Priority::Error, QStringLiteral("設定ファイル ")));
    EXPECT_FALSE(manager.has("READY=1"));
}

} // namespace
} // namespace tarvo::service

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.0"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
