// Tarvo in the virtual LAN, on a private display, driven through its widgets (see
// lab_program_fixture.h). Each test is one ctest entry: the program quits the application when it
// ends.
#include "frm_main.h"
#include "lab_program_fixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace tarvo::testing {
namespace {

using qs::emulator::ControlClient;

const QString kConnected = QStringLiteral("接続完了");
const QString kDisconnected = QStringLiteral("切断しました。");
// "[接続]" and "[切断]" in code page 932, as Python's cp932 codec gives them.
const QByteArray kConnectTag = QByteArray::fromHex("5b90da91b15d");
const QByteArray kDisconnectTag = QByteArray::fromHex("5b90d892665d");

std::string state(const ControlClient &c, const char *router) {
    return c.get(router, "port0.state");
}

bool isDiscovery(const qs::emulator::ReceivedDatagram &d) {
    // The search (broadcast) and the information request that discovery sends each router.
    return d.commandWord() == 0x4101 || d.commandWord() == 0x4104;
}

// Everything `router` received that discovery did not send, as "command word from sender".
std::set<std::string> beyondDiscovery(const ControlClient &c, const char *router) {
    std::set<std::string> out;
    for (const auto &d : c.log(router))
        if (!isDiscovery(d))
            out.insert(std::to_string(d.commandWord()) + " from " + d.senderAddress);
    return out;
}

// The default day: far from the schedule's 23:00 and 07:55.
const QTime kNoon(12, 0);

TEST(TarvoLabTest, DialsTheConfiguredRouterOfTwoAndHangsUp) {
    const ControlClient lab = LabProgram::emulator();
    // TARVO_INI_EXTRA: more settings, such as the lab's FTP server to publish the address to.
    LabProgram tarvo("[Standard]\r\nIP=10.77.1.2\r\n" + qgetenv("TARVO_INI_EXTRA"));
    tarvo.wall.set(kNoon);
    // A second start of the program asks this one to show itself while discovery still waits:
    // the window must not appear before the settings are loaded.
    std::optional<bool> shownDuringStartUp;
    QTimer::singleShot(0, [&] {
        tarvo.program().activate();
        shownDuringStartUp = LabProgram::mainWindow()->isVisible();
    });
    ASSERT_TRUE(tarvo.start());
    EXPECT_EQ(shownDuringStartUp, std::optional<bool>(false));
    const QString initial = LabProgram::caption();
    EXPECT_NE(initial, QStringLiteral("198.51.100.22"));
    EXPECT_EQ(LabProgram::find<QLabel>(QStringLiteral("lblIp"))->text(),
              QStringLiteral("10.77.1.2"));
    ASSERT_EQ(state(lab, "branch"), "3");
    ASSERT_EQ(state(lab, "office"), "3");
    LabProgram::screenshot(QStringLiteral("main"));

    ASSERT_TRUE(LabProgram::click("cmdIN"));
    ASSERT_TRUE(LabProgram::waitUntil(
        [] { return LabProgram::caption() == QStringLiteral("198.51.100.22"); }, 20000));
    EXPECT_EQ(state(lab, "branch"), "5");
    EXPECT_EQ(state(lab, "office"), "3");
    ASSERT_TRUE(LabProgram::waitUntil([] { return LabProgram::openBox(kConnected) != nullptr; }));
    LabProgram::screenshot(QStringLiteral("connected"));
    LabProgram::clickOk(LabProgram::openBox(kConnected));

    // With the lab's FTP server (tools/lab/ftp-setup.sh), the connection publishes the address.
    if (const QString root = qEnvironmentVariable("QS_LAB_FTP_ROOT"); !root.isEmpty()) {
        const QString page = root + QStringLiteral("/public_html/IPData.html");
        const auto published = [&] {
            QFile file(page);
            if (!file.open(QIODevice::ReadOnly)) return false;
            for (const QByteArray &line : file.readAll().split('\n'))
                if (line.startsWith("198.51.100.22<br>")) return true;
            return false;
        };
        EXPECT_TRUE(LabProgram::waitUntil(published, 10000)) << "no IP page on the FTP server";
    }

    // The tray menu, where most commands live.
    auto *main = LabProgram::mainWindow();
    QMenu *tray = main->findChild<QMenu *>(QStringLiteral("munPopup"));
    ASSERT_NE(tray, nullptr);
    tray->popup(main->mapToGlobal(QPoint(main->width() / 2, main->height() / 3)));
    LabProgram::screenshot(QStringLiteral("tray-menu"));
    tray->close();

    ASSERT_TRUE(LabProgram::click("cmdOut"));
    ASSERT_TRUE(LabProgram::waitUntil([&] { return LabProgram::caption() == initial; }, 20000));
    EXPECT_EQ(state(lab, "branch"), "3");
    ASSERT_TRUE(
        LabProgram::waitUntil([] { return LabProgram::openBox(kDisconnected) != nullptr; }));
    LabProgram::clickOk(LabProgram::openBox(kDisconnected));
    LabProgram::screenshot(QStringLiteral("disconnected"));
    EXPECT_TRUE(beyondDiscovery(lab, "office").empty());

    ASSERT_TRUE(LabProgram::click("cmdEnd"));
    EXPECT_TRUE(LabProgram::waitUntil([&] { return tarvo.ended(); }));
}

TEST(TarvoLabTest, AConnectBoxLeftOpenDoesNotStopTheScheduledHangUpAndEnd) {
    const ControlClient lab = LabProgram::emulator();
    LabProgram tarvo("[Standard]\r\nIP=10.77.1.2\r\nAutoStart=1\r\nStartTime=2300\r\n"
                     "EndTime=0755\r\nEnd=1\r\nSEnd=0\r\nEndType1=-1\r\n"
                     "[Other]\r\nLOG=1\r\nHyouzi=0\r\n");
    tarvo.wall.set(kNoon);
    ASSERT_TRUE(tarvo.start());
    // Should a box hold the program up after all, somebody comes by at last and clicks it, so
    // that this test fails on what it checks instead of hanging.
    QTimer userComes;
    userComes.setSingleShot(true);
    QObject::connect(&userComes, &QTimer::timeout, [] {
        for (QMessageBox *box : LabProgram::openBoxes())
            LabProgram::clickOk(box);
    });
    userComes.start(45000);

    tarvo.wall.set(QTime(22, 59, 59));
    ASSERT_TRUE(LabProgram::waitUntil([&] { return state(lab, "branch") == "5"; }, 20000));
    ASSERT_TRUE(LabProgram::waitUntil([] { return LabProgram::openBox(kConnected) != nullptr; }));
    QPointer<QMessageBox> box = LabProgram::openBox(kConnected);
    EXPECT_TRUE(tarvo.logBytes().startsWith(kConnectTag));
    LabProgram::screenshot(QStringLiteral("box-open-at-night"));

    // Nobody clicks OK. Morning comes.
    tarvo.wall.set(QTime(7, 54, 58), 1);
    ASSERT_TRUE(LabProgram::waitUntil([&] { return state(lab, "branch") == "3"; }, 20000));
    EXPECT_TRUE(box && box->isVisible()); // the box never got its OK
    ASSERT_TRUE(LabProgram::waitUntil([&] { return tarvo.ended(); }));
    EXPECT_EQ(tarvo.sessionEnd.requests, std::vector<EndRequest>{EndRequest::PowerOff});
    const QList<QByteArray> lines = tarvo.logBytes().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(kDisconnectTag)) << lines[1].toStdString();
    EXPECT_TRUE(beyondDiscovery(lab, "office").empty());
}

TEST(TarvoLabTest, WithTheConfiguredRouterAbsentNoOtherIsTouchedUntilItAnswers) {
    const ControlClient lab = LabProgram::emulator();
    lab.set("third", "silent", "1");
    lab.clearLog();
    LabProgram tarvo("[Standard]\r\nIP=10.77.1.3\r\nAutoStart=0\r\n"
                     "[Watch]\r\nCorvastineWatch=1\r\nCorvastineWatchTime=1\r\n");
    tarvo.wall.set(kNoon);
    ASSERT_TRUE(tarvo.start());
    EXPECT_FALSE(LabProgram::find<QPushButton>(QStringLiteral("cmdIN"))->isEnabled());
    EXPECT_FALSE(LabProgram::find<QPushButton>(QStringLiteral("cmdStart"))->isEnabled());
    EXPECT_EQ(LabProgram::caption(), QString());
    // The buttons do nothing either.
    EXPECT_FALSE(LabProgram::click("cmdIN"));

    // The router watch runs every minute; the test does not wait whole minutes for it.
    QTimer *watch5 =
        LabProgram::find<FrmMain>(QStringLiteral("frmMain"))->timer(MainTimer::TimerWatch5);
    ASSERT_NE(watch5, nullptr);
    ASSERT_TRUE(watch5->isActive());
    watch5->start(1000);
    const auto searches = [&] {
        int n = 0;
        for (const auto &d : lab.log("office"))
            n += d.commandWord() == 0x4101 ? 1 : 0;
        return n;
    };
    const int before = searches();
    ASSERT_TRUE(LabProgram::waitUntil([&] { return searches() >= before + 2; }, 20000));
    EXPECT_FALSE(LabProgram::find<QPushButton>(QStringLiteral("cmdIN"))->isEnabled());

    // C comes up; the next search finds it, and it is the one polled and dialled.
    lab.set("third", "silent", "0");
    ASSERT_TRUE(LabProgram::waitUntil(
        [] { return LabProgram::find<QPushButton>(QStringLiteral("cmdIN"))->isEnabled(); }, 20000));
    watch5->start(60000);
    ASSERT_TRUE(LabProgram::click("cmdIN"));
    ASSERT_TRUE(LabProgram::waitUntil([&] { return state(lab, "third") == "5"; }, 20000));
    ASSERT_TRUE(LabProgram::waitUntil(
        [] { return LabProgram::caption() == QStringLiteral("203.0.113.33"); }, 10000));
    EXPECT_EQ(state(lab, "office"), "3");
    EXPECT_EQ(state(lab, "branch"), "3");
    LabProgram::screenshot(QStringLiteral("absent-router-found"));

    EXPECT_EQ(beyondDiscovery(lab, "office"), std::set<std::string>{});
    EXPECT_EQ(beyondDiscovery(lab, "branch"), std::set<std::string>{});
    EXPECT_FALSE(beyondDiscovery(lab, "third").empty());
}

// A desktop without any tray (tools/tarvo/lab-display.sh with QS_LAB_NO_TRAY=1) and Hyouzi=1:
// the window is minimised, never hidden into a tray that is not there, and offers the tray menu
// itself, on a right click and in its menu bar, through the retries and after them.
TEST(TarvoLabTest, WithoutATrayTheWindowStaysReachable) {
    if (qEnvironmentVariableIntValue("QS_LAB_NO_TRAY") != 1)
        GTEST_SKIP() << "needs a display without a tray";
    LabProgram tarvo("[Standard]\r\nIP=10.77.1.2\r\n[Other]\r\nHyouzi=1\r\n");
    tarvo.wall.set(kNoon);
    ASSERT_TRUE(tarvo.start());
    auto *main = qobject_cast<QMainWindow *>(LabProgram::mainWindow());
    ASSERT_NE(main, nullptr);
    LabProgram::settle(500);
    EXPECT_TRUE(main->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(main->isVisible()) << "hidden into a tray that does not exist";
    QAction *entry = LabProgram::find<QAction>(QStringLiteral("mnuTray"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isVisible());
    LabProgram::screenshot(QStringLiteral("no-tray-start"));

    // The retries, hurried along: ten of them, then the timer stops and nothing changes.
    QTimer *retry = qobject_cast<FrmMain *>(main)->timer(MainTimer::TimerIcon);
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isActive());
    retry->start(20);
    ASSERT_TRUE(LabProgram::waitUntil([&] { return !retry->isActive(); }, 10000));
    LabProgram::settle(300);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(entry->isVisible());

    // Back to normal through the window's own menu, then its menus.
    QMenu *tray = main->findChild<QMenu *>(QStringLiteral("munPopup"));
    ASSERT_NE(tray, nullptr);
    LabProgram::find<QAction>(QStringLiteral("munShow"))->trigger();
    ASSERT_TRUE(
        LabProgram::waitUntil([&] { return !(main->windowState() & Qt::WindowMinimized); }));
    auto *ip = LabProgram::find<QLabel>(QStringLiteral("lblIp"));
    QTest::mouseClick(ip, Qt::RightButton, {}, ip->rect().center());
    ASSERT_TRUE(LabProgram::waitUntil([&] { return tray->isVisible(); }, 3000));
    LabProgram::screenshot(QStringLiteral("no-tray-right-click"));
    tray->close();
    QMenuBar *bar = main->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(entry).center());
    ASSERT_TRUE(LabProgram::waitUntil([&] { return entry->menu()->isVisible(); }, 3000));
    ASSERT_EQ(entry->menu()->actions().size(), tray->actions().size());
    for (qsizetype i = 0; i < tray->actions().size(); ++i)
        EXPECT_EQ(entry->menu()->actions()[i]->text(), tray->actions()[i]->text()) << i;
    LabProgram::screenshot(QStringLiteral("no-tray-menu-bar"));
    entry->menu()->close();

    // 非表示 minimises it to the task bar, still on show.
    main->activateWindow();
    LabProgram::settle(200);
    LabProgram::find<QAction>(QStringLiteral("munHide"))->trigger();
    LabProgram::settle(300);
    EXPECT_TRUE(main->isVisible());
    LabProgram::find<QAction>(QStringLiteral("munEnd"))->trigger();
    EXPECT_TRUE(LabProgram::waitUntil([&] { return tarvo.ended(); }));
}

// The end while the FTP server holds back its answer to the stored page (TARVO_INI_EXTRA points
// the upload at such a server, port 2125 of tools/lab/ftp-setup.sh): the program is gone within
// 10 s of its close request all the same, not when the server at last answers after 40 s.
TEST(TarvoLabTest, EndsWhileTheFtpServerHoldsItsAnswer) {
    const QString root = qEnvironmentVariable("QS_LAB_FTP_ROOT");
    if (root.isEmpty()) GTEST_SKIP() << "needs tools/lab/ftp-setup.sh";
    const QString page = root + QStringLiteral("/public_html/IPData.html");
    QFile::remove(page);
    LabProgram tarvo("[Standard]\r\nIP=10.77.1.2\r\n" + qgetenv("TARVO_INI_EXTRA"));
    tarvo.wall.set(kNoon);
    ASSERT_TRUE(tarvo.start());
    ASSERT_TRUE(LabProgram::click("cmdIN"));
    ASSERT_TRUE(
        LabProgram::waitUntil([] { return LabProgram::openBox(kConnected) != nullptr; }, 20000));
    LabProgram::clickOk(LabProgram::openBox(kConnected));
    ASSERT_TRUE(LabProgram::waitUntil([&] { return QFile::exists(page); }, 10000));
    LabProgram::settle(1500); // the server has the page and keeps its 226
    QElapsedTimer ending;
    ending.start();
    ASSERT_TRUE(LabProgram::click("cmdEnd"));
    ASSERT_TRUE(LabProgram::waitUntil([&] { return tarvo.ended(); }, 10000));
    tarvo.destroy();
    const qint64 ms = ending.elapsed();
    std::printf("ended %lld ms after the close request\n", static_cast<long long>(ms));
    EXPECT_LT(ms, 10000);
}

// The traffic monitor polls every second a router that answers every request 400 ms late. The
// scheduled dial and hang-up still reach the router in their own minutes.
TEST(TarvoLabTest, TheMonitorOnASlowRouterKeepsTheScheduledMinutes) {
    const ControlClient lab = LabProgram::emulator();
    LabProgram tarvo("[Standard]\r\nIP=10.77.1.2\r\nAutoStart=1\r\nStartTime=2300\r\n"
                     "EndTime=0755\r\nEnd=0\r\n[Other]\r\nHyouzi=0\r\n"
                     "[PopMun]\r\nMonitor=1\r\n");
    tarvo.wall.set(kNoon);
    ASSERT_TRUE(tarvo.start());
    lab.set("branch", "reply_delay_ms", "400");
    auto *monitor = LabProgram::mainWindow()->findChild<QAction *>(QStringLiteral("munMonitor"));
    ASSERT_NE(monitor, nullptr);
    monitor->trigger();
    ASSERT_NE(LabProgram::find<QWidget>(QStringLiteral("frmMonitor")), nullptr);

    tarvo.wall.set(QTime(22, 59, 58));
    ASSERT_TRUE(LabProgram::waitUntil([&] { return state(lab, "branch") == "5"; }, 20000));
    // The dial takes the router 2 s: it came in the 23:00 minute.
    EXPECT_LT(tarvo.wall.localNow().time(), QTime(23, 1, 3));
    EXPECT_GE(tarvo.wall.localNow().time(), QTime(23, 0, 0));
    LabProgram::screenshot(QStringLiteral("monitor-slow-router-dialled"));
    for (QMessageBox *box : LabProgram::openBoxes())
        LabProgram::clickOk(box);

    tarvo.wall.set(QTime(7, 54, 58), 1);
    ASSERT_TRUE(LabProgram::waitUntil([&] { return state(lab, "branch") == "3"; }, 20000));
    EXPECT_LT(tarvo.wall.localNow().time(), QTime(7, 56, 2));
    EXPECT_GE(tarvo.wall.localNow().time(), QTime(7, 55, 0));
    EXPECT_TRUE(LabProgram::find<QWidget>(QStringLiteral("frmMonitor"))->isVisible());
    lab.set("branch", "reply_delay_ms", "0");
    ASSERT_TRUE(LabProgram::click("cmdEnd"));
    EXPECT_TRUE(LabProgram::waitUntil([&] { return tarvo.ended(); }));
}

// 接続 and 切断 clicked while the monitor polls that slow router reach it within a few seconds.
TEST(TarvoLabTest, ClicksWhileTheMonitorPollsASlowRouterReachIt) {
    const ControlClient lab = LabProgram::emulator();
    LabProgram tarvo("[Standard]\r\nIP=10.77.1.2\r\nAutoStart=0\r\n[Other]\r\nHyouzi=0\r\n"
                     "[PopMun]\r\nMonitor=1\r\n");
    tarvo.wall.set(kNoon);
    ASSERT_TRUE(tarvo.start());
    lab.set("branch", "reply_delay_ms", "400");
    LabProgram::mainWindow()->findChild<QAction *>(QStringLiteral("munMonitor"))->trigger();
    LabProgram::settle(2500); // the monitor is polling

    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(LabProgram::click("cmdIN"));
    // The router takes 2 s to dial, and answers 400 ms late.
    ASSERT_TRUE(LabProgram::waitUntil([&] { return state(lab, "branch") == "5"; }, 10000));
    EXPECT_LT(took.elapsed(), 6000);
    ASSERT_TRUE(LabProgram::waitUntil([] { return LabProgram::openBox(kConnected) != nullptr; }));
    LabProgram::clickOk(LabProgram::openBox(kConnected));
    ASSERT_TRUE(LabProgram::waitUntil(
        [] { return LabProgram::find<QPushButton>(QStringLiteral("cmdOut"))->isEnabled(); }));
    LabProgram::settle(1500);

    took.restart();
    ASSERT_TRUE(LabProgram::click("cmdOut"));
    ASSERT_TRUE(LabProgram::waitUntil([&] { return state(lab, "branch") == "3"; }, 10000));
    EXPECT_LT(took.elapsed(), 5000);
    lab.set("branch", "reply_delay_ms", "0");
    for (QMessageBox *box : LabProgram::openBoxes())
        LabProgram::clickOk(box);
    ASSERT_TRUE(LabProgram::click("cmdEnd"));
    EXPECT_TRUE(LabProgram::waitUntil([&] { return tarvo.ended(); }));
}

} // namespace
} // namespace tarvo::testing

int main(int argc, char **argv) {
    // The lab shares the machine's file system: its system bus must stay out of reach, so that
    // no request can reach the real logind or timedated.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tarvo-lab-no-system-bus");
    const bool required = qEnvironmentVariableIntValue("QS_LAB_REQUIRE") == 1;
    if (qEnvironmentVariable("QS_LAB") != QStringLiteral("1") ||
        qEnvironmentVariable("DISPLAY").isEmpty()) {
        std::fprintf(stderr, "tarvo_lab_test: runs only inside the lab, on a display\n");
        return required ? 1 : 77;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
