/*
 * Drives the core through whole connect and disconnect sequences on the fakes in CoreFixture
 * (clock, router library, window, tray, message box, services), then checks what each sequence
 * left behind: count texts, attempt times, messages, logs, launches, uploads, caption, enabled
 * commands and link state. Each test first sets fake behaviour or settings, then issues a command
 * such as CommandConnect or CommandDisconnect, then lets the fixture settle before checking.
 * Table-driven tests build a fresh CoreFixture for every row, so rows share no state with each
 * other or with the fixture made by SetUp.
 */
#include "core_fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace tarvo::testing {
namespace {

// The exact failure and disconnect texts the sequences show; they are compared verbatim, so any
// change to the message wording must be made here too.
const QString kFailed = QStringLiteral("接続できませんでした。");
const QString kDisconnected = QStringLiteral("切断しました。");

class ConnectionTest : public ::testing::Test {
  protected:
    // Start-up must return 0, or the test stops here. Start-up output is then cleared, so every
    // test checks only what its own commands produced.
    void SetUp() override {
        ASSERT_EQ(f.startUp(), 0);
        f.messages.shown.clear();
        f.window.countTexts.clear();
        f.tray.pictures.clear();
    }
    CoreFixture f;
};

TEST_F(ConnectionTest, CountOneWithARouterThatNeverConnectsMakesTwoAttemptsWithPauses) {
    // The router never reaches a connected line and each dial takes 1000 ms. The count texts "0/1"
    // then "1/1" show two attempts against a count of one.
    f.library.connects = false;
    f.library.dialMs = 1000;
    f.settings.sTime = 3;
    const std::int64_t start = f.clock.now;

    f.core.CommandConnect(false, true);

    f.settle();
    f.settle();

    EXPECT_EQ(f.window.countTexts,
              (std::vector<QString>{QStringLiteral("0/1"), QStringLiteral("1/1")}));
    ASSERT_EQ(f.library.connectTimes.size(), 2u);
    // Each attempt is followed by a pause of more than STime whole seconds from its start.
    EXPECT_GT((f.library.connectTimes[1] - f.library.connectTimes[0]) / 1000, 3);
    // The integer division drops the remainder, so a pause must last at least 4000 ms to exceed 3.
    // For example, 3999 ms gives 3, which fails the check.
    EXPECT_GT((f.clock.now - f.library.connectTimes[1]) / 1000, 3);
    EXPECT_GE(f.library.connectTimes[0], start);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, kFailed);
    EXPECT_EQ(f.messages.shown[0].title, QStringLiteral("接続情報"));
    // The failure icon only has to appear somewhere in the tray history, not as the last picture.
    EXPECT_NE(std::find(f.tray.pictures.begin(), f.tray.pictures.end(), kTrayFailed),
              f.tray.pictures.end());
    EXPECT_FALSE(f.core.state.ConnectInProgress);
    EXPECT_FALSE(f.cancelWindow.loaded);
}

TEST_F(ConnectionTest, CancelDuringTheWaitEndsItAtOnceAndFails) {
    // The cancel comes 500 ms into a 60 s dial. The whole sequence must end within 5 s after a
    // single attempt.
    f.library.dialMs = 60000;
    f.events.after(500, [&] { f.core.CancelRequested(); });
    const std::int64_t start = f.clock.now;

    f.core.CommandConnect(false, true);

    f.settle();

    EXPECT_LT(f.clock.now - start, 5000);
    EXPECT_EQ(f.library.connectTimes.size(), 1u);
    EXPECT_TRUE(f.messages.contains(kFailed));
    // No log is written, because the connection never completed.
    EXPECT_TRUE(f.services.logs.empty());
}

TEST_F(ConnectionTest, MinimisedWindowShowsNoMessageAndClosesTheCancelWindowAtTheFirstWait) {
    f.window.state = WindowState::Minimized;
    f.library.connects = false;
    bool cancelWindowOpenDuringDial = true;
    f.events.after(10, [] {});
    // Samples the cancel window 100 ms into the dial. It must already be closed, even though the
    // sequence still runs.
    f.events.after(100, [&] { cancelWindowOpenDuringDial = f.cancelWindow.loaded; });

    f.core.CommandConnect(false, true);

    f.settle();
    EXPECT_FALSE(cancelWindowOpenDuringDial);
    EXPECT_TRUE(f.messages.shown.empty());

    f.library.connects = true;
    // A second connect on the minimised window succeeds and still shows no message.
    f.core.CommandConnect(true, false);
    f.settle();
    EXPECT_TRUE(f.core.state.LineUpFlag);
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST_F(ConnectionTest, SuccessfulSingleAttemptReportsLogsAndShowsTheAddressAsCaption) {
    f.settings.log = 1;
    f.library.ex.connection_mode = 10;
    f.library.ex.line_type = 4;
    f.library.ex.global_address = 0x0A000005;

    f.core.CommandConnect(true, true);

    f.settle();

    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text,
              QStringLiteral("接続完了\r\nISP・端末型ﾀﾞｲﾔﾙｱｯﾌﾟIP接続\r\nISDN回線\r\n10.0.0.5"));
    EXPECT_EQ(f.services.logs, std::vector<LogKind>{LogKind::Connect});
    EXPECT_EQ(f.window.caption(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(f.core.state.LinkState, LINK_CONNECTED);
    EXPECT_EQ(f.tray.pictures.back(), kTrayConnected);
    // A connected line enables CmdOut and disables CmdIN.
    EXPECT_TRUE(f.window.enabled[Command::CmdOut]);
    EXPECT_FALSE(f.window.enabled[Command::CmdIN]);
}

TEST_F(ConnectionTest, SingleAttemptThatLeavesTheLineDownIsAFailureNotASuccess) {
    f.settings.log = 1;
    f.settings.start = 1;
    f.settings.ftp = 1;
    f.settings.terehoStartFtp = 0;
    // One attempt that leaves the line down counts as a failure. So no log, program launch or
    // upload follows, even though start and ftp are set.
    f.library.connects = false;

    f.core.CommandConnect(true, true);

    f.settle();

    EXPECT_EQ(f.library.connectTimes.size(), 1u);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, kFailed);
    EXPECT_TRUE(f.services.logs.empty());
    EXPECT_TRUE(f.services.launches.empty());
    EXPECT_TRUE(f.services.uploads.empty());
}

struct AfterConnectCase {
    int start, terehoStart, ftp, terehoStartFtp;
    bool flatRate;
    bool launches, uploads;
};

// Every row fits this reading. Programs launch only when start is 1 and either terehoStart is 0 or
// the rate is flat. The upload, counted as exactly one upload of 0, also needs start 1 and ftp 1,
// with terehoStartFtp 0 or a flat rate.
TEST_F(ConnectionTest, ProgramsAndUploadFollowTheirSettingsAfterAConnection) {
    const AfterConnectCase cases[] = {
        {1, 0, 1, 0, false, true, true},   {1, 1, 1, 1, false, false, false},
        {1, 1, 1, 1, true, true, true},    {1, 0, 0, 0, false, true, false},
        {0, 0, 1, 0, false, false, false}, {1, 0, 1, 1, false, true, false},
    };
    for (const auto &c : cases) {
        CoreFixture g;
        ASSERT_EQ(g.startUp(), 0);
        g.settings.start = c.start;
        g.settings.terehoStart = c.terehoStart;
        g.settings.ftp = c.ftp;
        g.settings.terehoStartFtp = c.terehoStartFtp;
        g.services.flatRate = c.flatRate;
        g.core.CommandConnect(true, false);
        g.settle();
        // Streams the row's index into the failure output.
        EXPECT_EQ(!g.services.launches.empty(), c.launches) << &c - cases;
        EXPECT_EQ(g.services.uploads == std::vector<int>{0}, c.uploads) << &c - cases;
    }
}

TEST_F(ConnectionTest, ConnectRefusedAtOnceDoesNotWaitForACompletionThatNeverComes) {
    f.settings.count = QStringLiteral("0");
    // The library refuses the dial as soon as it is asked. The sequence must go straight to the
    // failure message instead of waiting for a completion.
    f.library.connectStart = KZV_E_BUSY;
    f.core.CommandConnect(false, false);
    f.settle();
    EXPECT_TRUE(f.messages.contains(kFailed));
}

// standardEnd 0 shows the disconnect message and 1 suppresses it. Either way the line ends idle,
// the counters are cleared once, a Disconnect log is written, programs are ended once and the
// caption is emptied.
TEST_F(ConnectionTest, DisconnectShowsItsMessageUnlessEndIsOne) {
    for (int end : {0, 1}) {
        CoreFixture g;
        ASSERT_EQ(g.startUp(), 0);
        g.core.CommandConnect(true, false);
        g.settle();
        ASSERT_TRUE(g.core.state.LineUpFlag);
        g.messages.shown.clear();
        g.settings.standardEnd = end;
        g.settings.log = 1;

        g.core.CommandDisconnect();

        g.settle();

        EXPECT_EQ(g.messages.contains(kDisconnected), end == 0) << end;
        EXPECT_EQ(g.core.state.LinkState, LINK_IDLE);
        EXPECT_EQ(g.library.clearCalls, 1);
        EXPECT_EQ(g.services.logs.back(), LogKind::Disconnect);
        EXPECT_EQ(g.services.endProgramsCalls, 1);
        EXPECT_EQ(g.window.caption(), QString());
    }
}

TEST_F(ConnectionTest, DisconnectCompletionHandledDuringTheStatusPollIsNotLost) {
    f.core.CommandConnect(true, false);
    f.settle();
    // The completion arrives while the poll after the request pumps events.
    f.library.hangUpMs = 0;
    f.core.CommandDisconnect();
    f.settle();
    EXPECT_EQ(f.core.state.LinkState, LINK_IDLE);
    // idle() means the line queue has nothing running or waiting.
    EXPECT_TRUE(f.core.line().idle());
}

TEST_F(ConnectionTest, DisconnectRefusedAtOnceDoesNotHang) {
    f.core.CommandConnect(true, false);
    f.settle();
    ASSERT_TRUE(f.core.state.LineUpFlag);
    // The hang-up request is refused immediately. It is still sent only once, and the queue still
    // drains.
    f.library.disconnectStart = KZV_E_UNSUPPORTED;
    f.core.CommandDisconnect();
    f.settle();
    EXPECT_EQ(f.library.addressesOf("hangup").size(), 1u);
    EXPECT_TRUE(f.core.line().idle());
}

// Sequences never nest: what the user asks for during a dial waits for it, in arrival order,
// and is judged by the line as the dial left it ("連続接続" is disabled on a connected line).
TEST_F(ConnectionTest, CommandsDuringADialRunAfterItInTheirOrder) {
    f.library.dialMs = 5000;
    f.events.after(1000, [&] {
        f.core.CommandConnect(false, false);
        f.core.CommandDisconnect();
        f.core.RequestPoll();
        // Only the connect and the disconnect count as queued commands; the poll requested
        // alongside them does not add to the 2.
        EXPECT_EQ(f.core.line().commandsQueued(), 2u);
    });
    f.core.CommandConnect(true, false);
    f.settle();
    // Still one dial: the queued connect runs against a line the first dial has already connected.
    EXPECT_EQ(f.library.connectTimes.size(), 1u);
    ASSERT_EQ(f.library.addressesOf("hangup").size(), 1u);
    // The hang-up came after the dial's own last poll, never inside it.
    std::vector<std::string> kinds;
    // Each recorded request is a pair whose first member names its kind.
    for (const auto &request : f.library.requests)
        kinds.push_back(request.first);
    const auto dial = std::find(kinds.begin(), kinds.end(), "dial");
    const auto hangUp = std::find(kinds.begin(), kinds.end(), "hangup");
    ASSERT_LT(dial, hangUp);
    EXPECT_EQ(std::count(dial, hangUp, "poll"), 2); // after the completion, and at the finish
    EXPECT_EQ(f.core.state.LinkState, LINK_IDLE);
    EXPECT_TRUE(f.core.line().idle());
}

TEST_F(ConnectionTest, NoRouterAddressMeansNoLibraryCallAndAnUnknownLine) {
    f.settings.ip = QStringLiteral("0.0.0.0");
    const int calls = f.library.conditionCalls;
    f.core.RequestPoll();
    f.settle();
    EXPECT_EQ(f.library.conditionCalls, calls);
    EXPECT_EQ(f.core.state.LinkState, LINK_UNKNOWN);
    EXPECT_EQ(f.tray.pictures.back(), kTrayUnknown);
    EXPECT_EQ(f.core.FindSelectedRouter(), 0);
}

TEST_F(ConnectionTest, PollWaitsTwoSecondsOnlyWhileACompletionIsOutstanding) {
    // With DoneFlag set, a poll takes no fake time. With it cleared, the poll waits exactly 2000
    // ms for a completion.
    f.core.state.DoneFlag = true;
    std::int64_t before = f.clock.now;
    f.core.RequestPoll();
    f.settle();
    EXPECT_EQ(f.clock.now, before);
    f.core.state.DoneFlag = false;
    before = f.clock.now;
    f.core.RequestPoll();
    f.settle();
    EXPECT_EQ(f.clock.now - before, 2000);
}

TEST_F(ConnectionTest, TheRouterNamedByIpIsChosenAgainAfterARediscovery) {
    CoreFixture g;
    g.settings.ip = QStringLiteral("192.168.0.2");
    // The ip setting names the second router, so index 1 is chosen. After rediscovery returns the
    // routers in reverse order, the same address sits at index 0, and the dial goes to it.
    g.library.routers = {0xC0A80001, 0xC0A80002};
    ASSERT_EQ(g.startUp(), 0);
    EXPECT_EQ(g.core.state.SelectedRouter, 1);

    g.library.routers = {0xC0A80002, 0xC0A80001};
    g.core.CommandRediscover();
    g.settle();
    g.settle();
    EXPECT_EQ(g.core.state.SelectedRouter, 0);
    g.core.CommandConnect(true, false);
    g.settle();
    EXPECT_EQ(g.library.connectedAddresses, std::vector<std::uint32_t>{0xC0A80002});
}

TEST_F(ConnectionTest, RefreshShowsTheCounterTheAddressAndTheDestination) {
    std::strcpy(f.library.ex.site_names[1], "ISP-B");
    f.library.ex.selected_site = 1;
    f.settings.count = QStringLiteral("12");
    f.window.countTexts.clear();
    // RunJob runs the refresh as a job on the line queue; settle lets it finish. The counter shows
    // zero attempts of 12, right-aligned as "  0/12", and the status shows the selected site's
    // name.
    f.core.RunJob([&] { return f.core.RefreshMainWindow(); });
    f.settle();
    EXPECT_EQ(f.window.countTexts.back(), QStringLiteral("  0/12"));
    EXPECT_EQ(f.window.ipText, QStringLiteral("192.168.0.1"));
    EXPECT_EQ(f.window.status, QStringLiteral("ISP-B"));
}

} // namespace
} // namespace tarvo::testing
