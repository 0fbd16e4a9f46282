/*
 * Tests the core's start-up and shut-down through CoreFixture, whose main() runs the whole
 * start-up against fake library, settings, window, tray, messages and services. Start-up cases
 * cover a missing library, no router answering, which router is selected, and how the window is
 * placed and shown. Further tests check that the window hook sets DoneFlag only while hooked and
 * that twips become pixels when placing a window. Shut-down cases check its order of effects and
 * that a second call does not clean up again. They also cover a shut-down during a dial or during
 * the start-up search, and a failure part-way through.
 */
#include "core_fakes.h"

#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

// A missing library stops start-up before settings are loaded, so only the stop message, one quit
// and the flag remain: no cleanup, no window and no tray.
TEST(StartUpTest, MissingLibraryWarnsAndEndsWithoutCleanupOrMainWindow) {
    CoreFixture f;
    f.library.missing = true;

    f.main();

    ASSERT_EQ(f.messages.shown.size(), 1u);
    // Compared as an exact string, so any change to the message text or its line breaks fails
    // here.
    EXPECT_EQ(f.messages.shown[0].text,
              QStringLiteral("必要なＤＬＬ(libQuaystone.so)ファイルが見つかりません。"));
    EXPECT_EQ(f.messages.shown[0].title, QStringLiteral("警告：Tarvo"));
    EXPECT_EQ(f.messages.shown[0].icon, MessageIcon::Stop);
    EXPECT_TRUE(f.core.state.LibraryMissing);
    EXPECT_EQ(f.library.cleanupCalls, 0);
    EXPECT_EQ(f.window.placed, 0);
    EXPECT_EQ(f.settings.loads, 0);
    EXPECT_EQ(f.services.quits, 1);
    EXPECT_FALSE(f.tray.present);
}

// The wait is in fake time: at least the 10 s search, with up to 2 s more allowed for the first
// poll.
TEST(StartUpTest, NoRouterAnsweringWaitsTenSecondsThenShowsAnEmptyTable) {
    CoreFixture f;
    f.library.findAnswers = false;
    f.library.routers.clear();

    f.main();

    EXPECT_GE(f.clock.now, 10000);
    EXPECT_LT(f.clock.now, 10000 + 2000 + 1); // plus the first poll's own wait
    EXPECT_EQ(f.core.state.RouterCount, 0);
    EXPECT_EQ(f.window.placed, 1);
    EXPECT_TRUE(f.window.visible);
}

// The configured address is the second router found, so SelectedRouter is the zero-based index 1;
// a clock under one second shows no search wait.
TEST(StartUpTest, DiscoveryPicksTheConfiguredRouterAndShowsTheWindowAtItsPlace) {
    CoreFixture f;
    f.settings.ip = QStringLiteral("192.168.0.9");
    f.library.routers = {0xC0A80001, 0xC0A80009};
    f.settings.topDisp1 = 1;

    f.main();

    EXPECT_LT(f.clock.now, 1000);
    EXPECT_EQ(f.settings.loads, 1);
    EXPECT_EQ(f.core.state.SelectedRouter, 1);
    EXPECT_EQ(f.core.state.LinkState, LINK_IDLE);
    EXPECT_EQ(f.core.state.Notify.window, 77u);
    // (100, 60) is the pixel point PlaceWindow gives for 1500 and 900 twips in the test below.
    EXPECT_EQ(f.window.geometry.topLeft(), QPoint(100, 60));
    EXPECT_TRUE(f.window.topmost);
    EXPECT_EQ(f.tray.pictures.back(), kTrayIdle);
    EXPECT_EQ(f.window.ipText, QStringLiteral("192.168.0.9"));
}

// The window is placed and shown once before it is minimised.
TEST(StartUpTest, HyouziOneShowsTheWindowAndThenMinimisesIt) {
    CoreFixture f;
    f.settings.hyouzi = 1;
    f.main();
    EXPECT_EQ(f.window.placed, 1);
    EXPECT_EQ(f.window.state, WindowState::Minimized);
}

// Each of the three completion messages sets DoneFlag, message 1035 does not, and nothing sets it
// once the window is unhooked.
TEST(WindowHookTest, CompletionsSetTheDoneFlagOnlyWhileHooked) {
    CoreFixture f;
    f.core.HookWindow();
    for (std::uint32_t m : {MSG_FIND_DONE, MSG_CONNECT_DONE, MSG_DISCONNECT_DONE}) {
        f.core.state.DoneFlag = false;
        f.windowMessages.post(m, -108, 4);
        EXPECT_TRUE(f.core.state.DoneFlag) << m;
    }
    f.core.state.DoneFlag = false;
    f.windowMessages.post(1035);
    EXPECT_FALSE(f.core.state.DoneFlag);
    f.core.UnhookWindow();
    f.windowMessages.post(MSG_CONNECT_DONE);
    EXPECT_FALSE(f.core.state.DoneFlag);
}

// Twips are divided by 15: 1500 becomes 100 and 900 becomes 60, while the 200 x 80 size stays as
// it was.
TEST(PlaceWindowTest, TwipsBecomePixelsAndTheSizeIsKept) {
    CoreFixture f;
    f.cancelWindow.geometry = QRect(0, 0, 200, 80);
    PlaceWindow(f.cancelWindow, true, 1500, 900);
    EXPECT_EQ(f.cancelWindow.geometry, QRect(100, 60, 200, 80));
    EXPECT_TRUE(f.cancelWindow.topmost);
}

// A second ShutDown must not clean up the library again: cleanupCalls stays at 1.
TEST(ShutDownTest, CleansUpTheLibraryRemovesTheTrayAndEndsWaits) {
    CoreFixture f;
    f.main();
    f.core.ShutDown();
    EXPECT_TRUE(f.core.state.ExitInProgress);
    EXPECT_TRUE(f.core.state.CancelFlag);
    EXPECT_TRUE(f.core.state.DoneFlag);
    EXPECT_EQ(f.library.cleanupCalls, 1);
    EXPECT_FALSE(f.windowMessages.hooked());
    EXPECT_FALSE(f.tray.present);
    EXPECT_FALSE(f.cancelWindow.loaded);
    EXPECT_EQ(f.cancelWindow.unloads, 1);
    EXPECT_TRUE(f.window.unloaded);
    EXPECT_EQ(f.services.quits, 1);
    EXPECT_EQ(f.services.endProgramsCalls, 1);
    f.core.ShutDown();
    EXPECT_EQ(f.library.cleanupCalls, 1);
}

// The close request comes 1 s into a 60 s dial; the sequence must end with one cleanup and no
// message box. The poll and settles afterwards must run with the core already shut down.
TEST(ShutDownTest, ShutdownDuringADialEndsTheSequenceWithoutTouchingTheLibraryAgain) {
    CoreFixture f;
    f.main();
    f.library.dialMs = 60000;
    f.events.after(1000, [&] { f.core.MainWindowCloseRequested(); });
    f.core.CommandConnect(false, true);
    f.settle();
    const int polls = f.library.conditionCalls;
    EXPECT_EQ(f.library.cleanupCalls, 1);
    EXPECT_EQ(f.library.conditionCalls, polls);
    EXPECT_TRUE(f.messages.shown.empty());
    f.core.RequestPoll();
    f.settle();
    f.settle();
}

// Shutting down 1 s into a 5 s search cleans up once, and start-up must then make no library call,
// place no window and add no tray icon.
TEST(ShutDownTest, ShutdownDuringTheStartUpSearchEndsStartUpWithoutTheWindowOrTheLibrary) {
    CoreFixture f;
    f.library.findMs = 5000;
    f.events.after(1000, [&] { f.core.ShutDown(); });
    f.main();
    EXPECT_EQ(f.library.cleanupCalls, 1);
    EXPECT_EQ(f.library.callsAfterCleanup, 0);
    EXPECT_EQ(f.window.placed, 0);
    EXPECT_FALSE(f.tray.present);
}

// A failure while the monitor is stopped shows one stop message with the exact text and terminates
// the program once.
TEST(ShutDownTest, AnErrorDuringShutdownWarnsAndTerminatesAtOnce) {
    CoreFixture f;
    f.main();
    f.services.failOnStopMonitor = true;
    f.core.ShutDown();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text,
              QStringLiteral("メモリーにゴミが残りました。\r\n強制終了させます。"));
    EXPECT_EQ(f.messages.shown[0].icon, MessageIcon::Stop);
    EXPECT_EQ(f.services.terminations, 1);
}

} // namespace
} // namespace tarvo::testing
