// What closing the dialog does to the running program: the router choice is taken up at once,
// or, while a dial or hang-up runs, as soon as it is over, never under it.
#include "clock_correction.h"
#include "core_fakes.h"
#include "option_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace tarvo::testing {
namespace {

struct NoConnection : DaytimeConnection {
    void connectToHost(const QString &, unsigned short) override {}
    void close() override {}
};
struct NoTimer : QueryTimer {
    void setPeriod(int) override {}
};
struct NoSystemClock : SystemClock {
    void setLocal(const QDate &, const QTime &, Done done) override {
        if (done) done(false);
    }
};

struct HostFixture : CoreFixture {
    HostFixture() {
        core.state.RouterTable[0].address = 0xC0A80001;
        core.state.RouterTable[1].address = 0xC0A80002;
        core.state.RouterCount = 2;
        core.state.DoneFlag = true;
        settings.ip = QStringLiteral("192.168.0.2");
    }
    NoConnection connection;
    NoTimer timer;
    FakeWallClock wallClock{clock};
    NoSystemClock systemClock;
    ClockCorrection clockCorrection{
        ClockCorrection::Ports{connection, timer, wallClock, clock, systemClock, settings}};
    ProgramOptionHost host{core, window, {}, messages, clockCorrection, services};
};

TEST(OptionHost, ClosingTakesTheRouterChoiceAtOnceWhenTheLineIsQuiet) {
    HostFixture f;
    const int polls = f.library.conditionCalls;
    f.host.dialogClosed();
    f.settle();
    EXPECT_EQ(f.core.state.SelectedRouter, 1);
    EXPECT_EQ(f.window.ipText, "192.168.0.2");
    EXPECT_GT(f.library.conditionCalls, polls) << "the line is read again";
    EXPECT_EQ(f.window.shows, 1);
}

TEST(OptionHost, ClosingDuringADialWaitsUntilTheDialIsOver) {
    HostFixture f;
    f.holdLine(5000);
    f.host.dialogClosed();
    EXPECT_EQ(f.core.state.SelectedRouter, 0) << "the running job keeps its router";
    EXPECT_EQ(f.window.shows, 1) << "the main window is shown at once all the same";
    f.events.runUntil(f.clock.now + 4999);
    EXPECT_EQ(f.core.state.SelectedRouter, 0);
    f.settle();
    EXPECT_EQ(f.core.state.SelectedRouter, 1);
    EXPECT_EQ(f.window.ipText, "192.168.0.2");
    // And nothing is held up afterwards.
    EXPECT_TRUE(f.core.line().idle());
}

TEST(OptionHost, LookingUpAtOpeningLeavesARunningJobAlone) {
    HostFixture f;
    f.holdLine(5000);
    f.host.lookUpSelectedRouter();
    EXPECT_EQ(f.core.state.SelectedRouter, 0);
    f.settle();
    EXPECT_EQ(f.core.state.SelectedRouter, 1);
}

// The dial entries of a router picked in the grid are read as a job of the line: after the dial
// in progress, on the worker, and handed to the dialog when they come.
TEST(OptionHost, TheDialogsReadingsWaitForTheDialAndComeBackLater) {
    HostFixture f;
    f.library.line = LINE_IDLE;
    std::strcpy(f.library.ex.site_names[0], "ISP-B");
    f.library.answerMs = 400;
    f.holdLine(5000);
    std::optional<ConditionExRecord> read;
    ConditionExRecord before{};
    before.selected_site = 2;
    f.host.readCondition(f.core.state.RouterTable[1], 0, before,
                         [&](const ConditionExRecord &ex) { read = ex; });
    f.events.runUntil(f.clock.now + 4999);
    EXPECT_FALSE(read);
    EXPECT_TRUE(f.library.addressesOf("ex").empty());
    f.settle();
    ASSERT_TRUE(read);
    EXPECT_STREQ(read->site_names[0], "ISP-B");
    EXPECT_EQ(f.library.addressesOf("ex"), std::vector<std::uint32_t>{0xC0A80002});
}

TEST(OptionHost, WarningsAreErrorBoxes) {
    HostFixture f;
    f.host.showWarning(QStringLiteral("FTP設定項目に未入力があります。"), kWarningTitle);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].icon, MessageIcon::Stop);
    EXPECT_EQ(f.messages.shown[0].title, kWarningTitle);
}

// The system's reason reaches the DNS page for RFC 2136 (method 1) alone: dyndns2 and "none" stay
// open wherever the program runs.
TEST(OptionHost, OnlyRfc2136IsRefusedAndOnlyWhereTheSystemHasNone) {
    const QString why = QStringLiteral("この版は RFC 2136 に対応していません。");
    struct Case {
        bool systemRefuses;
        int method;
        bool refused;
    };
    for (const Case c : {Case{false, 0, false}, Case{false, 1, false}, Case{false, 2, false},
                         Case{true, 0, false}, Case{true, 1, true}, Case{true, 2, false}}) {
        HostFixture f;
        if (c.systemRefuses) f.host.setRfc2136Unavailable(why);
        const std::optional<QString> got = f.host.dnsMethodUnavailable(c.method);
        EXPECT_EQ(got.has_value(), c.refused) << c.systemRefuses << " " << c.method;
        if (got) {
            EXPECT_EQ(*got, why);
        }
    }
}

} // namespace
} // namespace tarvo::testing
