/*
 * Tests the main window and the cancel window wired to a core through the RealWindowCore fixture.
 * They check object names, captions, the timers, the menus and their order, and how a poll of the
 * line state enables buttons and entries. They also cover tray clicks that show and hide the
 * window, a hide request refused while another window of the program is active, and which ways of
 * closing the cancel window set the cancel flag. The last tests cover the close box shutting down
 * and which menu a right click opens with and without a tray.
 */
#include "form_commands.h"
#include "frm_main.h"
#include "frm_msg.h"
#include "real_window_core_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <utility>

namespace tarvo::testing {
namespace {

// Every test builds its own fixture, and ConnectForms wires the window and cancel window to the
// core before any test code runs, so clicks and triggered actions reach the core's state.
struct WidgetFixture : RealWindowCore {
    WidgetFixture() { ConnectForms(window, cancelWindow, core); }
};

// The entries of a menu by object name, "-" for a separator that has no name.
QStringList entries(const QMenu *menu) {
    QStringList names;
    for (const QAction *a : menu->actions())
        names << (a->objectName().isEmpty() ? QStringLiteral("-") : a->objectName());
    return names;
}

// Unlike entries, separators show as "-" here even when they carry an object name, which is why
// the tray's munSep entries appear by name in entries but as "-" in texts.
QStringList texts(const QMenu *menu) {
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST(MainWindowFormTest, EveryControlCarriesItsNameAndCaption) {
    WidgetFixture f;
    // Captions are narrow UTF-8 literals, so each is compared through QString::fromUtf8.
    const std::pair<const char *, const char *> buttons[] = {
        {"cmdStart", "連続接続"}, {"cmdIN", "接続"},  {"cmdOut", "切断"},
        {"cmdKensaku", "検索"},   {"cmdEnd", "終了"},
    };
    for (const auto &[name, caption] : buttons) {
        auto *b = f.window.findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(caption));
    }
    EXPECT_EQ(f.window.findChild<QLabel *>(QStringLiteral("Label1"))->text(),
              QStringLiteral("ダイヤル回数"));
    EXPECT_EQ(f.window.findChild<QLabel *>(QStringLiteral("lblCount"))->text(),
              QStringLiteral("0"));
    EXPECT_NE(f.window.findChild<QLabel *>(QStringLiteral("lblIp")), nullptr);
    EXPECT_NE(f.window.findChild<QStatusBar *>(QStringLiteral("StatusBar")), nullptr);
    for (const char *name : {"Line1", "Line2"})
        EXPECT_NE(f.window.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    // Each timer is its own object under the name the settings' effects and the tests find.
    const std::pair<MainTimer, const char *> timers[] = {
        {MainTimer::Timer, "Timer"},
        {MainTimer::TimerStart, "TimerStart"},
        {MainTimer::TimerIcon, "TimerIcon"},
        {MainTimer::TimerWatch, "TimerWatch"},
        {MainTimer::TimerWatch2, "TimerWatch2"},
        {MainTimer::TimerWatch3, "TimerWatch3"},
        {MainTimer::TimerWatch4, "TimerWatch4"},
        {MainTimer::TimerWatch5, "TimerWatch5"},
    };
    // Collecting the pointers in a set shows each MainTimer value gives its own QTimer: if two
    // values shared one object the set would be smaller than the table.
    std::set<QTimer *> distinct;
    for (const auto &[which, name] : timers) {
        QTimer *t = f.window.timer(which);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->objectName(), QString::fromLatin1(name));
        // The window is each timer's parent, so the timers are owned by it and go with it.
        EXPECT_EQ(t->parent(), &f.window) << name;
        distinct.insert(t);
    }
    EXPECT_EQ(distinct.size(), std::size(timers));
    // The window's height is fixed at 128 pixels.
    EXPECT_EQ(f.window.height(), 128);

    EXPECT_EQ(f.cancelWindow.objectName(), QStringLiteral("frmMsg"));
    EXPECT_EQ(f.cancelWindow.windowTitle(), QStringLiteral("接続中"));
    EXPECT_EQ(f.cancelWindow.findChild<QLabel *>(QStringLiteral("lblMsg"))->text(),
              QStringLiteral("処理中"));
    EXPECT_EQ(f.cancelWindow.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->text(),
              QStringLiteral("中止"));
}

TEST(MainWindowFormTest, MenusHoldTheirEntriesInOrder) {
    WidgetFixture f;
    const QList<QAction *> bar = f.window.menuBar()->actions();
    // Asserting three entries first keeps the indexing of bar[0] to bar[2] below in range.
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0]->text(), QStringLiteral("File(&F)"));
    EXPECT_EQ(texts(bar[0]->menu()), QStringList({"Option(&O)", "DNSを更新(&D)", "End(&Q)"}));
    EXPECT_EQ(entries(bar[0]->menu()), QStringList({"munFileOption", "mnuDNS", "mnuEnd"}));
    EXPECT_EQ(bar[1]->text(), QStringLiteral("Index(&I)"));
    EXPECT_EQ(texts(bar[1]->menu()), QStringList({"Help(&H)", "Index(&I)"}));
    // The tray menu's place on a desktop without a tray: hidden while there is one. It holds
    // copies of the tray menu's entries (tray_menu_copy_test.cpp).
    EXPECT_EQ(bar[2]->objectName(), QStringLiteral("mnuTray"));
    EXPECT_EQ(bar[2]->text(), QStringLiteral("Menu(&M)"));
    ASSERT_NE(bar[2]->menu(), nullptr);
    // The menu bar's tray entry must hold the tray menu's captions in the same order, separators
    // included.
    EXPECT_EQ(texts(bar[2]->menu()), texts(f.window.trayMenu()));
    EXPECT_FALSE(bar[2]->isVisible());

    const QMenu *tray = f.window.trayMenu();
    EXPECT_EQ(tray->title(), QStringLiteral("ポップアップメニュー"));
    EXPECT_EQ(texts(tray), QStringList({"スタート",
                                        "-",
                                        "表示",
                                        "非表示",
                                        "-",
                                        "連続接続",
                                        "接続",
                                        "切断",
                                        "-",
                                        "IP取得",
                                        "IP FTP転送",
                                        "DNSを更新",
                                        "-",
                                        "ローカルIP取得",
                                        "ローカルIP FTP転送",
                                        "-",
                                        "検索",
                                        "環境設定",
                                        "-",
                                        "モニター表示",
                                        "情報表示",
                                        "ヘルプ",
                                        "-",
                                        "終了"}));
    // The tray's separators carry names munSep1 to munSep7, so they appear here by name instead of
    // "-".
    EXPECT_EQ(entries(tray),
              QStringList({"munStartEntry", "munSep1",       "munShow",       "munHide",
                           "munSep2",       "munRenzoku",    "munConnect",    "munDisconnect",
                           "munSep3",       "munGetIP",      "munIPFTP",      "munDNS",
                           "munSep4",       "munGetLocalIP", "munLocalIPFTP", "munSep5",
                           "munSearch",     "munOption",     "munSep6",       "munMonitor",
                           "munAbout",      "munHelp",       "munSep7",       "munEnd"}));
    // The tray's first entry carries a submenu, which holds the program entries and the two linked
    // start and end entries.
    const QMenu *start = tray->actions()[0]->menu();
    EXPECT_EQ(entries(start), QStringList({"munStartSep0", "munProgram1", "munProgram2",
                                           "munProgram3", "munProgram4", "munProgram5",
                                           "munStartSep1", "munGoStart", "munGoEnd"}));
    // Only the last two captions are compared, from index 7 onward; the separator, the five
    // program entries and the second separator before them are checked by name only.
    EXPECT_EQ(texts(start).mid(7), QStringList({"連動起動", "連動終了"}));

    EXPECT_EQ(f.window.ipMenu()->title(), QStringLiteral("IP取得"));
    // The IP menu opens with a separator, then the two entries.
    EXPECT_EQ(texts(f.window.ipMenu()), QStringList({"-", "IP取得", "ローカルIP取得"}));
}

// One row per line state: the line value the fake library reports, whether a connect sequence is
// running, and the names expected enabled, listed in the order of toggled.
struct PollCase {
    int line;
    bool connectInProgress;
    QStringList enabled;
};

TEST(MainWindowFormTest, PollStatusEnablesTheEntriesOfEachLineState) {
    // The order of this list fixes the order of on, so each case's expected names must follow it.
    const QStringList toggled = {"cmdIN",         "cmdOut",        "cmdStart", "munRenzoku",
                                 "munConnect",    "munDisconnect", "munGetIP", "munIPFTP",
                                 "munLocalIPFTP", "munEnd",        "mnuGetIP"};
    // Only an idle line with no sequence running enables the connect entries, and only a connected
    // line enables disconnect and the IP entries. Off, busy and the error code KZV_E_NO_ANSWER all
    // leave just the exit enabled.
    const PollCase cases[] = {
        {LINE_OFF, false, {"munEnd"}},
        {LINE_IDLE, false, {"cmdIN", "cmdStart", "munRenzoku", "munConnect", "munEnd"}},
        // Mid-sequence the exit stays off too: the connect sequence turned it off.
        {LINE_IDLE, true, {}},
        {LINE_BUSY, false, {"munEnd"}},
        {LINE_CONNECTED,
         false,
         {"cmdOut", "munDisconnect", "munGetIP", "munIPFTP", "munLocalIPFTP", "munEnd",
          "mnuGetIP"}},
        {KZV_E_NO_ANSWER, false, {"munEnd"}},
    };
    for (const auto &c : cases) {
        // A fresh fixture per case keeps enabled states from an earlier case from leaking in.
        WidgetFixture f;
        // Every command present, so that only the line decides.
        for (int i = 0; i <= static_cast<int>(Command::IpGetLocalIP); ++i)
            f.window.setCommandAvailable(static_cast<Command>(i), true);
        // The same router address and DoneFlag are set in every case, so only the line and
        // ConnectInProgress vary between rows.
        f.core.state.RouterTable[0].address = 0xC0A80001;
        f.core.state.DoneFlag = true;
        f.core.state.ConnectInProgress = c.connectInProgress;
        f.library.line = c.line;
        // The poll is only requested here; settle lets it finish before any enabled state is read.
        f.core.RequestPoll();
        f.settle();
        QStringList on;
        for (const QString &name : toggled) {
            const QObject *o = f.window.findChild<QObject *>(name);
            ASSERT_NE(o, nullptr) << name.toStdString();
            // The names mix actions and widgets: anything that is not a QAction is read as a
            // QWidget.
            const bool enabled = qobject_cast<const QAction *>(o)
                                     ? qobject_cast<const QAction *>(o)->isEnabled()
                                     : qobject_cast<const QWidget *>(o)->isEnabled();
            if (enabled) on << name;
        }
        // The comparison is of ordered lists, so an extra, missing or out-of-order name fails and
        // reports the line value.
        EXPECT_EQ(on, c.enabled) << "line " << c.line;
    }
}

TEST(MainWindowFormTest, EntriesOfCommandsNotInTheProgramStayDisabled) {
    WidgetFixture f;
    f.core.state.RouterTable[0].address = 0xC0A80001;
    f.core.state.DoneFlag = true;
    f.library.line = LINE_CONNECTED;
    f.core.RequestPoll();
    f.settle();
    // With no setCommandAvailable call, TrayDisconnect and TrayHelp still come out enabled after a
    // connected poll, while TrayGetIP and MnuAbout stay disabled.
    EXPECT_TRUE(f.window.action(Command::TrayDisconnect)->isEnabled());
    EXPECT_FALSE(f.window.action(Command::TrayGetIP)->isEnabled());
    // The poll did ask for TrayGetIP to be enabled; the action stays off because its command is
    // not marked available.
    EXPECT_TRUE(f.window.requestedEnabled(Command::TrayGetIP));
    EXPECT_FALSE(f.window.action(Command::MnuAbout)->isEnabled());
    EXPECT_TRUE(f.window.action(Command::TrayHelp)->isEnabled());
}

TEST(MainWindowFormTest, TrayLeftClickTogglesTheWindow) {
    WidgetFixture f;
    // The window is hooked before any message is posted, so MSG_TRAY reaches the core.
    f.core.HookWindow();
    f.window.show();
    // A left button down on tray icon 1, handled once processEvents runs: the first click hides
    // the shown window and swaps which of show and hide is enabled.
    f.windowMessages.post(MSG_TRAY, 1, WM_LBUTTONDOWN);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.window.isVisible());
    EXPECT_TRUE(f.window.action(Command::TrayShow)->isEnabled());
    EXPECT_FALSE(f.window.action(Command::TrayHide)->isEnabled());

    // A second click brings the window back, not minimized, and swaps the two entries again.
    f.windowMessages.post(MSG_TRAY, 1, WM_LBUTTONDOWN);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_FALSE(f.window.isMinimized());
    EXPECT_FALSE(f.window.action(Command::TrayShow)->isEnabled());
    EXPECT_TRUE(f.window.action(Command::TrayHide)->isEnabled());
}

TEST(MainWindowFormTest, HideDoesNothingWhileAnotherWindowOfTheProgramIsActive) {
    WidgetFixture f;
    ASSERT_TRUE(f.core.trayIcon.TrayAdd(kTrayIdle, kTrayTip)); // a tray to hide into
    f.window.show();
    f.window.activateWindow();
    // Activation is asynchronous, so each step waits until the window is really active before
    // going on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    QWidget about; // stands in for the About and options windows
    about.setObjectName(QStringLiteral("frmAbout"));
    about.show();
    about.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));

    // While another window of the program is active, hiding is refused: the main window stays
    // visible and is not minimized.
    f.window.action(Command::TrayHide)->trigger();
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_FALSE(f.window.isMinimized());

    about.close();
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    f.window.action(Command::TrayHide)->trigger();
    // Once the main window is active again, hide both minimizes and hides it; show undoes both.
    EXPECT_TRUE(f.window.isMinimized());
    EXPECT_FALSE(f.window.isVisible());
    f.window.action(Command::TrayShow)->trigger();
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_FALSE(f.window.isMinimized());
}

TEST(CancelWindowTest, CancelButtonAndUserCloseCancelButTheProgramsOwnCloseDoesNot) {
    WidgetFixture f;
    f.cancelWindow.show();
    // Clicking the cancel button sets CancelFlag.
    QTest::mouseClick(f.cancelWindow.findChild<QPushButton *>(QStringLiteral("cmdCancel")),
                      Qt::LeftButton);
    EXPECT_TRUE(f.core.state.CancelFlag);

    f.core.state.CancelFlag = false;
    // unload closes the window as the program's own close: it hides the window and leaves
    // CancelFlag cleared.
    f.cancelWindow.unload();
    EXPECT_FALSE(f.core.state.CancelFlag);
    EXPECT_FALSE(f.cancelWindow.isVisible());

    f.cancelWindow.show();
    // A plain close, as from the user's close box, sets CancelFlag again.
    f.cancelWindow.close();
    EXPECT_TRUE(f.core.state.CancelFlag);
}

TEST(MainWindowFormTest, CloseBoxShutsTheProgramDown) {
    WidgetFixture f;
    // main starts the program as a launch would, leaving the window shown.
    f.main();
    ASSERT_TRUE(f.window.isVisible());
    // The close box starts shutdown: ExitInProgress is set, quit is asked for once, the library is
    // cleaned up once and the window is hidden.
    f.window.close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.core.state.ExitInProgress);
    EXPECT_EQ(f.services.quits, 1);
    EXPECT_EQ(f.library.cleanupCalls, 1);
    EXPECT_FALSE(f.window.isVisible());
}

TEST(MainWindowFormTest, RightClickOnTheAddressOpensTheIpMenu) {
    WidgetFixture f;
    f.window.show();
    QLabel *ip = f.window.findChild<QLabel *>(QStringLiteral("lblIp"));
    // A right click on the address label opens the IP menu; one on a button opens nothing.
    QTest::mousePress(ip, Qt::RightButton);
    EXPECT_TRUE(f.window.ipMenu()->isVisible());
    f.window.ipMenu()->hide();
    QTest::mousePress(f.window.findChild<QPushButton *>(QStringLiteral("cmdKensaku")),
                      Qt::RightButton);
    EXPECT_FALSE(f.window.ipMenu()->isVisible());
}

// With no tray icon on show the window offers the tray menu: a right click anywhere but on a
// button, and the menu bar's entry. With an icon again, the IP menu is back.
TEST(MainWindowFormTest, WithoutATrayTheWindowOffersTheTrayMenu) {
    WidgetFixture f;
    f.window.show();
    // true stands for a desktop with no tray icon: the menu bar's tray entry shows, and right
    // clicks open the tray menu instead of the IP menu.
    f.window.offerTrayMenu(true);
    EXPECT_TRUE(f.window.trayMenuEntry()->isVisible());
    // The menu bar's entry holds copies of the tray menu's entries, which run the same commands.
    EXPECT_EQ(texts(f.window.trayMenuEntry()->menu()), texts(f.window.trayMenu()));
    QLabel *ip = f.window.findChild<QLabel *>(QStringLiteral("lblIp"));
    QTest::mousePress(ip, Qt::RightButton);
    EXPECT_TRUE(f.window.trayMenu()->isVisible());
    EXPECT_FALSE(f.window.ipMenu()->isVisible());
    f.window.trayMenu()->hide();
    // A right click on a button still opens no menu.
    QTest::mousePress(f.window.findChild<QPushButton *>(QStringLiteral("cmdKensaku")),
                      Qt::RightButton);
    EXPECT_FALSE(f.window.trayMenu()->isVisible());

    // With a tray icon again the menu bar's entry hides, and the address label's right click opens
    // the IP menu once more.
    f.window.offerTrayMenu(false);
    EXPECT_FALSE(f.window.trayMenuEntry()->isVisible());
    QTest::mousePress(ip, Qt::RightButton);
    EXPECT_TRUE(f.window.ipMenu()->isVisible());
    EXPECT_FALSE(f.window.trayMenu()->isVisible());
    f.window.ipMenu()->hide();
}

} // namespace
} // namespace tarvo::testing
