/*
 * Drives CoreFixture through main() and the core's handlers to check four things: retrying a
 * missing tray icon, clicks on the icon that swap between window and tray, hiding and showing the
 * window, and opening help. Each test then reads what the fakes recorded about the window, the
 * tray and the messages.
 */
#include "core_fakes.h"

#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

TEST(TrayRetryTest, NoTrayIsRetriedEveryFiveSecondsTenTimesThenGivenUp) {
    CoreFixture f;
    f.tray.available = false;
    f.main();
    // Traced: main() makes the first add attempt and arms a 5000 ms timer with a count of 1. Ten
    // more ticks exhaust the retries, so addCalls is 1 + 10 = 11. The cap of 20 only keeps a
    // broken retry from looping forever.
    EXPECT_EQ(f.window.iconTimer, 5000);
    EXPECT_EQ(f.core.state.TrayRetryCount, 1);
    int ticks = 0;
    while (f.window.iconTimer != 0 && ticks < 20) {
        f.core.TimerIconTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(f.tray.addCalls, 11);
}

TEST(TrayRetryTest, ATrayThatAppearsStopsTheRetriesAndGetsTheLinePicture) {
    CoreFixture f;
    f.tray.available = false;
    f.main();
    // The first tick still fails; the second finds the tray, stops the timer and shows the idle
    // picture.
    f.core.TimerIconTick();
    f.tray.available = true;
    f.core.TimerIconTick();
    EXPECT_EQ(f.window.iconTimer, 0);
    EXPECT_TRUE(f.tray.present);
    EXPECT_EQ(f.tray.pictures.back(), TRAY_IDLE);
}

TEST(TrayMouseTest, LeftClickTogglesBetweenWindowAndTray) {
    CoreFixture f;
    f.main();
    f.core.HookWindow();
    // The first click minimises and hides the window, enabling TrayShow and disabling TrayHide;
    // the second click reverses all four.
    f.windowMessages.post(MSG_TRAY, 1, WM_LBUTTONDOWN);
    EXPECT_EQ(f.window.state, WindowState::Minimized);
    EXPECT_FALSE(f.window.visible);
    EXPECT_TRUE(f.window.enabled[Command::TrayShow]);
    EXPECT_FALSE(f.window.enabled[Command::TrayHide]);

    f.windowMessages.post(MSG_TRAY, 1, WM_LBUTTONDOWN);
    EXPECT_EQ(f.window.state, WindowState::Normal);
    EXPECT_TRUE(f.window.visible);
    EXPECT_FALSE(f.window.enabled[Command::TrayShow]);
    EXPECT_TRUE(f.window.enabled[Command::TrayHide]);
}

TEST(TrayMouseTest, RightClickOnIconOneShowsTheWindowAndTheTrayMenu) {
    CoreFixture f;
    f.main();
    // The second argument is the icon number: a right-click on icon 2 opens no menu, one on icon 1
    // does.
    f.windowMessages.post(MSG_TRAY, 2, WM_RBUTTONDOWN);
    EXPECT_EQ(f.window.trayMenus, 0);
    f.windowMessages.post(MSG_TRAY, 1, WM_RBUTTONDOWN);
    EXPECT_EQ(f.window.trayMenus, 1);
    EXPECT_TRUE(f.window.visible);
}

TEST(DisplayModeTest, HideDoesNothingWhileAnotherWindowOfTheProgramIsActive) {
    CoreFixture f;
    f.main();
    // HideToTray acts only while the main window is active; otherwise the state stays Normal.
    f.window.active = false;
    f.core.HideToTray();
    EXPECT_EQ(f.window.state, WindowState::Normal);
    f.window.active = true;
    f.core.HideToTray();
    EXPECT_EQ(f.window.state, WindowState::Minimized);
}

TEST(DisplayModeTest, MinimisedWindowLeavesOnlyTheTray) {
    CoreFixture f;
    f.main();
    f.window.state = WindowState::Minimized;
    f.core.WindowResized();
    EXPECT_FALSE(f.window.visible);
    EXPECT_TRUE(f.window.enabled[Command::TrayShow]);
    f.core.ShowWindowNormal();
    EXPECT_EQ(f.window.state, WindowState::Normal);
    EXPECT_TRUE(f.window.visible);
}

TEST(HelpTest, OpensTheHelpFileBesideTheProgramAndReportsAFailure) {
    CoreFixture f;
    f.main();
    // The fake help reports this failure text, which must reach the user as exactly one message.
    f.help.failure = QStringLiteral("ヘルプを表示できません。");
    f.core.ShowHelp();
    EXPECT_EQ(f.help.opened, QStringLiteral("/opt/tarvo/help/index.html"));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, QStringLiteral("ヘルプを表示できません。"));
}

} // namespace
} // namespace tarvo::testing
