// Tarvo in the virtual LAN with two class 3 routers that ask for credentials (locked_routers.ini):
// "quay", the configured one, and "stranger" at another address, and a host posing as a third
// ("harvester"). Credentials go to quay only, by its address; the others answer every search and
// are never given anything.
#include "lab_program_fixture.h"
#include "password_codec.h"
#include "router_unlock.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

using qs::emulator::ControlClient;

const QTime kNoon(12, 0);

std::string state(const ControlClient &c, const char *router) {
    return c.get(router, "port0.state");
}

// A class 3 request (TFTP read or write) whose file name carries a user name or a digest:
// "command/user/digest/". The search without credentials is "search///".
bool carriesCredentials(const qs::emulator::ReceivedDatagram &d) {
    const auto &b = d.bytes;
    if (b.size() < 4 || b[0] != 0 || (b[1] != 1 && b[1] != 2)) return false;
    std::string name;
    for (std::size_t i = 2; i < b.size() && b[i] != 0; ++i)
        name += static_cast<char>(b[i]);
    const auto first = name.find('/');
    if (first == std::string::npos) return false;
    const auto second = name.find('/', first + 1);
    const auto third = second == std::string::npos ? second : name.find('/', second + 1);
    if (second == std::string::npos || third == std::string::npos) return true; // malformed
    return second > first + 1 || third > second + 1;
}

int credentialRequests(const ControlClient &c, const char *router) {
    int n = 0;
    for (const auto &d : c.log(router))
        n += carriesCredentials(d) ? 1 : 0;
    return n;
}

int unicasts(const ControlClient &c, const char *router) {
    int n = 0;
    for (const auto &d : c.log(router))
        n += d.broadcast ? 0 : 1;
    return n;
}

int refusalBoxes() {
    int n = 0;
    for (QMessageBox *box : LabProgram::openBoxes())
        n += box->text().contains(kCredentialsRefused) ? 1 : 0;
    return n;
}

QString statusLine() {
    auto *label = LabProgram::find<QLabel>(QStringLiteral("StatusBarText"));
    return label ? label->text() : QString();
}

QByteArray settingsFile(const QByteArray &password, const QByteArray &extra = {}) {
    return "[Standard]\r\nIP=10.77.3.2\r\nMask=255.255.0.0\r\n" + extra +
           "[Auth]\r\nRouter=10.77.3.2\r\nUser=admin\r\nPassword=" +
           QByteArray::fromStdString(settings::EncodePassword(password.toStdString())) + "\r\n";
}

void expectNothingForTheStranger(const ControlClient &lab) {
    EXPECT_EQ(credentialRequests(lab, "stranger"), 0);
    EXPECT_EQ(unicasts(lab, "stranger"), 0) << "only the searches' broadcasts reach it";
    EXPECT_EQ(credentialRequests(lab, "harvester"), 0);
}

TEST(LockedRouterLabTest, RightCredentialsLetTheScheduledDialAndHangUpReachIt) {
    const ControlClient lab = LabProgram::emulator();
    LabProgram tarvo(settingsFile("s3cret", "AutoStart=1\r\nStartTime=2300\r\nEndTime=0755\r\n"
                                            "End=0\r\n"));
    tarvo.wall.set(kNoon);
    ASSERT_TRUE(tarvo.start());
    EXPECT_NE(statusLine(), kAuthNeeded);
    EXPECT_EQ(state(lab, "quay"), "3");
    const int given = credentialRequests(lab, "quay");
    EXPECT_GT(given, 0);

    tarvo.wall.set(QTime(22, 59, 58));
    ASSERT_TRUE(LabProgram::waitUntil([&] { return state(lab, "quay") == "5"; }, 20000));
    // The router takes 2 s to dial: the dial came in the 23:00 minute.
    EXPECT_GE(tarvo.wall.localNow().time(), QTime(23, 0, 0));
    EXPECT_LT(tarvo.wall.localNow().time(), QTime(23, 1, 3));
    ASSERT_TRUE(LabProgram::waitUntil(
        [] { return LabProgram::caption() == QStringLiteral("198.51.100.33"); }, 10000));
    LabProgram::screenshot(QStringLiteral("locked-router-dialled"));
    for (QMessageBox *box : LabProgram::openBoxes())
        LabProgram::clickOk(box);

    tarvo.wall.set(QTime(7, 54, 58), 1);
    ASSERT_TRUE(LabProgram::waitUntil([&] { return state(lab, "quay") == "3"; }, 20000));
    EXPECT_GE(tarvo.wall.localNow().time(), QTime(7, 55, 0));
    EXPECT_LT(tarvo.wall.localNow().time(), QTime(7, 56, 2));
    EXPECT_EQ(refusalBoxes(), 0);
    expectNothingForTheStranger(lab);
    for (QMessageBox *box : LabProgram::openBoxes())
        LabProgram::clickOk(box);
    ASSERT_TRUE(LabProgram::click("cmdEnd"));
    EXPECT_TRUE(LabProgram::waitUntil([&] { return tarvo.ended(); }));
}

TEST(LockedRouterLabTest, WrongCredentialsAreRefusedOnceUntilTheUserGivesOthers) {
    const ControlClient lab = LabProgram::emulator();
    LabProgram tarvo(settingsFile("wrong", "AutoStart=0\r\n"));
    tarvo.wall.set(kNoon);
    ASSERT_TRUE(tarvo.start());
    ASSERT_TRUE(LabProgram::waitUntil([] { return refusalBoxes() == 1; }, 10000));
    EXPECT_EQ(statusLine(), kAuthNeeded);
    const int refused = credentialRequests(lab, "quay");
    EXPECT_GT(refused, 0);
    LabProgram::screenshot(QStringLiteral("locked-router-refused"));

    // Searches choose the router again; the refused credentials stay at home.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(LabProgram::click("cmdKensaku"));
        LabProgram::settle(3000);
        ASSERT_TRUE(LabProgram::waitUntil(
            [] { return LabProgram::find<QPushButton>(QStringLiteral("cmdKensaku"))->isEnabled(); },
            15000));
    }
    EXPECT_EQ(credentialRequests(lab, "quay"), refused);
    EXPECT_EQ(refusalBoxes(), 1) << "said once";
    EXPECT_EQ(statusLine(), kAuthNeeded);
    for (QMessageBox *box : LabProgram::openBoxes())
        LabProgram::clickOk(box);

    // The options dialog: both routers marked, the configured one asks for other credentials.
    LabProgram::mainWindow()->findChild<QAction *>(QStringLiteral("munFileOption"))->trigger();
    ASSERT_TRUE(LabProgram::waitUntil(
        [] { return LabProgram::find<QWidget>(QStringLiteral("frmOption")) != nullptr; }, 5000));
    auto *grid = LabProgram::find<QTableWidget>(QStringLiteral("MSFlexGrid"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 3) << "quay, stranger and harvester";
    int quay = -1;
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(grid->item(r, 1)->text(), kAuthNeeded);
        EXPECT_FALSE(grid->item(r, 1)->icon().isNull());
        if (grid->item(r, 2)->text() == QStringLiteral("10.77.3.2")) quay = r;
    }
    ASSERT_GE(quay, 0);
    expectNothingForTheStranger(lab);
    LabProgram::screenshot(QStringLiteral("locked-router-grid"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualItemRect(grid->item(quay, 1)).center());
    ASSERT_TRUE(LabProgram::waitUntil(
        [] { return LabProgram::find<QWidget>(QStringLiteral("frmAuth")) != nullptr; }, 5000));
    // The stored credentials were refused already: the prompt says so without asking again.
    ASSERT_TRUE(LabProgram::waitUntil([] {
        auto *m = LabProgram::find<QLabel>(QStringLiteral("lblAuthMessage"));
        return m && m->text() == kCredentialsRefused;
    }));
    EXPECT_EQ(credentialRequests(lab, "quay"), refused);

    LabProgram::find<QLineEdit>(QStringLiteral("txtAuthUser"))->setText(QStringLiteral("admin"));
    LabProgram::find<QLineEdit>(QStringLiteral("txtAuthPassword"))
        ->setText(QStringLiteral("s3cret"));
    LabProgram::screenshot(QStringLiteral("locked-router-prompt"));
    ASSERT_TRUE(LabProgram::click("cmdAuthOK"));
    ASSERT_TRUE(LabProgram::waitUntil(
        [] { return LabProgram::find<QWidget>(QStringLiteral("frmAuth")) == nullptr; }, 15000));
    EXPECT_GT(credentialRequests(lab, "quay"), refused);
    EXPECT_EQ(grid->item(quay, 1)->text(), QStringLiteral("Quay"));
    EXPECT_TRUE(grid->item(quay, 1)->icon().isNull());
    QFile ini(tarvo.folder() + QStringLiteral("/InitData.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains(
        "Password=" + QByteArray::fromStdString(settings::EncodePassword("s3cret"))));
    ASSERT_TRUE(LabProgram::click("cmdOK"));
    ASSERT_TRUE(LabProgram::waitUntil(
        [] { return LabProgram::find<QWidget>(QStringLiteral("frmOption")) == nullptr; }, 5000));
    ASSERT_TRUE(LabProgram::waitUntil([] { return statusLine() != kAuthNeeded; }, 10000));

    ASSERT_TRUE(LabProgram::waitUntil([] { return LabProgram::click("cmdIN"); }, 10000));
    ASSERT_TRUE(LabProgram::waitUntil([&] { return state(lab, "quay") == "5"; }, 20000));
    expectNothingForTheStranger(lab);
    for (QMessageBox *box : LabProgram::openBoxes())
        LabProgram::clickOk(box);
    ASSERT_TRUE(LabProgram::waitUntil([] { return LabProgram::click("cmdOut"); }, 10000));
    ASSERT_TRUE(LabProgram::waitUntil([&] { return state(lab, "quay") == "3"; }, 20000));
    for (QMessageBox *box : LabProgram::openBoxes())
        LabProgram::clickOk(box);
    EXPECT_EQ(refusalBoxes(), 0);
    ASSERT_TRUE(LabProgram::click("cmdEnd"));
    EXPECT_TRUE(LabProgram::waitUntil([&] { return tarvo.ended(); }));
}

// The end while a status request to the class 3 router is stretched far past the 4 s of one
// silent exchange (every reply of the router comes late): the end waits for the call no longer
// than a class 3 call can take (about 29 s), and all the while the window's thread runs, so the
// cancel window paints.
TEST(LockedRouterLabTest, TheEndDuringAStretchedCallEndsWithinItsBoundAndKeepsPainting) {
    const ControlClient lab = LabProgram::emulator();
    LabProgram tarvo(settingsFile("s3cret", "AutoStart=0\r\n"));
    tarvo.wall.set(kNoon);
    ASSERT_TRUE(tarvo.start());
    auto *monitor = LabProgram::mainWindow()->findChild<QAction *>(QStringLiteral("munMonitor"));
    ASSERT_NE(monitor, nullptr);
    monitor->trigger();
    LabProgram::settle(1500); // the monitor polls the router every second
    // Every packet 900 ms late, and the next three status replies with a stale seed: the poll
    // renews its authentication three times, each renewal and repeat as slow as the first.
    lab.set("quay", "reply_delay_ms", "900");
    lab.set("quay", "stale_status", "3");
    LabProgram::settle(1500); // a poll is now in the router's slow hands

    int ticks = 0;
    QTimer windowThread;
    QObject::connect(&windowThread, &QTimer::timeout, [&] { ++ticks; });
    windowThread.start(100);
    QElapsedTimer ending;
    ending.start();
    ASSERT_TRUE(LabProgram::click("cmdEnd"));
    ASSERT_TRUE(tarvo.ended());
    LabProgram::settle(1000);
    auto *cancel = LabProgram::find<QWidget>(QStringLiteral("frmMsg"));
    const bool cancelShown = cancel != nullptr && cancel->isVisible();
    LabProgram::screenshot(QStringLiteral("end-during-stretched-call"));
    // The end's last steps close the cancel window and the main window.
    const bool done = LabProgram::waitUntil(
        [] {
            QWidget *w = LabProgram::mainWindow();
            return w == nullptr || !w->isVisible();
        },
        40000);
    const qint64 ms = ending.elapsed();
    windowThread.stop();
    std::printf("ended %lld ms after the close request; the window's thread ticked %d times\n",
                static_cast<long long>(ms), ticks);
    lab.set("quay", "reply_delay_ms", "0");
    EXPECT_GT(ms, 4000) << "the call was not stretched past one exchange's 4 s";
    EXPECT_TRUE(cancelShown) << "the end's cancel window was not shown while it waited";
    ASSERT_TRUE(done);
    EXPECT_LT(ms, 29500) << "past a class 3 call's bound and its margin";
    // A 100 ms timer; half its ticks at least, on a machine shared by several test runs.
    EXPECT_GE(ticks, static_cast<int>(ms / 200)) << "the window's thread stood still";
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
        std::fprintf(stderr, "locked_router_lab_test: runs only inside the lab, on a display\n");
        return required ? 1 : 77;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
