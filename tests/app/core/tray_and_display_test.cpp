#include "core_fakes.h"

#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

TEST(TrayRetryTest, NoTrayIsRetriedEveryFiveSecondsTenTimesThenGivenUp) {
    CoreFixture f;
    f.tray.available = false;
    f.main();
    EXPECT_EQ(f.window.iconTimer, 5000);
    EXPECT_EQ(f.core.trayIcon.TrayRetryCount, 1);
    int ticks = 0;
    while (f.window.iconTimer != 0 && ticks < 20) {
        f.core.trayIcon.TimerIconTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(f.tray.addCalls, 11);
}

TEST(TrayRetryTest, ATrayThatAppearsStopsTheRetriesAndGetsTheLinePicture) {
    CoreFixture f;
    f.tray.available = false;
    f.main();
    f.core.trayIcon.TimerIconTick();
    f.tray.available = true;
    f.core.trayIcon.TimerIconTick();
    EXPECT_EQ(f.window.iconTimer, 0);
    EXPECT_TRUE(f.tray.present);
    EXPECT_EQ(f.tray.pictures.back(), kTrayIdle);
}

TEST(TrayMouseTest, LeftClickTogglesBetweenWindowAndTray) {
    CoreFixture f;
    f.main();
    f.core.HookWindow();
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
    f.windowMessages.post(MSG_TRAY, 2, WM_RBUTTONDOWN);
    EXPECT_EQ(f.window.trayMenus, 0);
    f.windowMessages.post(MSG_TRAY, 1, WM_RBUTTONDOWN);
    EXPECT_EQ(f.window.trayMenus, 1);
    EXPECT_TRUE(f.window.visible);
}

TEST(DisplayModeTest, HideDoesNothingWhileAnotherWindowOfTheProgramIsActive) {
    CoreFixture f;
    f.main();
    f.window.active = false;
    f.core.windowModes.HideToTray();
    EXPECT_EQ(f.window.state, WindowState::Normal);
    f.window.active = true;
    f.core.windowModes.HideToTray();
    EXPECT_EQ(f.window.state, WindowState::Minimized);
}

TEST(DisplayModeTest, MinimisedWindowLeavesOnlyTheTray) {
    CoreFixture f;
    f.main();
    f.window.state = WindowState::Minimized;
    f.core.windowModes.WindowResized();
    EXPECT_FALSE(f.window.visible);
    EXPECT_TRUE(f.window.enabled[Command::TrayShow]);
    f.core.windowModes.ShowWindowNormal();
    EXPECT_EQ(f.window.state, WindowState::Normal);
    EXPECT_TRUE(f.window.visible);
}

// A desktop without a tray: the window is never hidden into it. Minimised (Hyouzi 1, 非表示,
// its own button) it stays on the task bar, and it offers the tray menu itself for as long as
// no icon is on show, through the retries and after them.
TEST(NoTrayTest, TheWindowStaysReachableAndOffersTheTrayMenu) {
    CoreFixture f;
    f.tray.available = false;
    f.settings.hyouzi = 1;
    f.main();
    EXPECT_EQ(f.window.state, WindowState::Minimized);
    f.core.windowModes.WindowResized(); // what the window reports after the minimise
    EXPECT_TRUE(f.window.visible);
    EXPECT_TRUE(f.window.trayMenuInWindow);
    EXPECT_TRUE(f.window.enabled[Command::TrayShow]); // 表示 brings it back to normal
    while (f.window.iconTimer != 0)
        f.core.trayIcon.TimerIconTick();
    EXPECT_EQ(f.core.trayIcon.TrayRetryCount, 10);
    EXPECT_TRUE(f.window.trayMenuInWindow);

    f.core.windowModes.ShowWindowNormal();
    f.core.windowModes.HideToTray();
    f.core.windowModes.WindowResized();
    EXPECT_EQ(f.window.state, WindowState::Minimized);
    EXPECT_TRUE(f.window.visible);
    f.window.state = WindowState::Normal;
    f.core.windowModes.WindowResized();
    EXPECT_TRUE(f.window.visible);
}

// A tray that appears during the retries takes the menu back, and a window minimised meanwhile
// goes into it, as it would have at once with a tray.
TEST(NoTrayTest, ATrayThatAppearsLaterTakesTheMinimisedWindow) {
    CoreFixture f;
    f.tray.available = false;
    f.settings.hyouzi = 1;
    f.main();
    f.core.windowModes.WindowResized();
    ASSERT_TRUE(f.window.visible);
    f.core.trayIcon.TimerIconTick();
    EXPECT_TRUE(f.window.trayMenuInWindow);
    f.tray.available = true;
    f.core.trayIcon.TimerIconTick();
    EXPECT_FALSE(f.window.trayMenuInWindow);
    EXPECT_FALSE(f.window.visible);
    f.windowMessages.post(MSG_TRAY, 1, WM_LBUTTONDOWN); // and the icon brings it back
    EXPECT_TRUE(f.window.visible);
}

TEST(HelpTest, OpensTheHelpFileBesideTheProgramAndReportsAFailure) {
    CoreFixture f;
    f.main();
    f.help.failure = QStringLiteral("ヘルプを表示できません。");
    f.core.ShowHelp();
    EXPECT_EQ(f.help.opened, QStringLiteral("/opt/tarvo/help/index.html"));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, QStringLiteral("ヘルプを表示できません。"));
}

} // namespace
} // namespace tarvo::testing
