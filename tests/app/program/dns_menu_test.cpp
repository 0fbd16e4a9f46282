// "DNSを更新" of the real main window and what the desktop shows of each outcome, wired as the
// program wires them, with a provider that answers through a fake HTTPS GET.
#include "dns_commands.h"
#include "dns_publication.h"
#include "form_commands.h"
#include "frm_main.h"
#include "real_window_core_fixture.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

// A provider that keeps the request until the test answers it, as a slow server would.
class FakeHttpsGet : public HttpsGet {
  public:
    std::vector<HttpsGetRequest> requests;
    Done pending;
    void get(HttpsGetRequest request, Done done) override {
        requests.push_back(std::move(request));
        pending = std::move(done);
    }
    void cancel() override { pending = nullptr; }
    void answer(const std::string &body) {
        HttpsGetAnswer a;
        a.result = HttpsGetAnswer::Result::Answered;
        a.status = 200;
        a.body = body;
        if (auto done = std::exchange(pending, nullptr)) done(a);
    }
};

struct DnsMenus : ::testing::Test, RealWindowCore {
    QTemporaryDir dir;
    FakeHttpsGet http;
    FakeWallClock wall{clock};
    settings::DnsKeys keys = [] {
        settings::DnsKeys k;
        k.DNS = 2;
        k.DNSHost = "gw.dial.test";
        k.DNSServer = "https://dyn.dial.test/nic/update";
        k.DNSUser = "tarvo";
        k.DNSPassword = "demo";
        return k;
    }();
    DnsPublication dns{DnsPublication::Ports{http, clock, events, wall, nullptr}, dir.path(),
                       QStringLiteral("1.2.3"), keys};
    std::vector<QString> lines;
    DnsStatus status{messages, [this](const QString &line) {
                         lines.push_back(line);
                         window.setDnsStatusText(line);
                     }};

    DnsMenus() {
        ConnectForms(window, cancelWindow, core);
        ConnectDnsCommands(window, dns, core.state);
        dns.publisher().outcome = [this](const DnsOutcome &o) { status.outcome(o); };
        tray.present = true;
        core.state.DoneFlag = true;
        core.state.RouterTable[0].address = 0xC0A80001;
        library.ex.global_address = 0xCB007107; // 203.0.113.7
    }
    QAction *entry(const char *name) {
        return window.findChild<QAction *>(QString::fromLatin1(name));
    }
    void pollUp() {
        library.line = LINE_CONNECTED;
        core.RequestPoll();
        settle();
    }
};

TEST_F(DnsMenus, TheEntriesAreUsableOnlyWhileAMethodIsChosen) {
    for (int method : {2, 0, 1}) {
        keys.DNS = static_cast<std::int16_t>(method);
        dns.publisher().settingsChanged(keys);
        ShowDnsCommands(window, dns);
        for (const char *name : {"munDNS", "mnuDNS"})
            EXPECT_EQ(entry(name)->isEnabled(), method != 0) << name << " " << method;
    }
}

TEST_F(DnsMenus, PublishNowSendsTheUpLinesAddressAndTheOutcomeReachesTheStatusLine) {
    pollUp();
    entry("munDNS")->trigger();
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].url,
              "https://dyn.dial.test/nic/update?hostname=gw.dial.test&myip=203.0.113.7");
    EXPECT_EQ(http.requests[0].userAgent, "Tarvo/1.2.3");
    // Asked, not awaited: nothing shown until the provider answers.
    EXPECT_TRUE(lines.empty());

    http.answer("good 203.0.113.7");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("203.0.113.7"))) << lines[0].toStdString();
    auto *label = window.findChild<QLabel *>(QStringLiteral("StatusBarDNS"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->text().isEmpty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DnsMenus, ARefusalShowsOneBoxThatDoesNotWaitAndNoMoreWhileItLasts) {
    pollUp();
    entry("mnuDNS")->trigger();
    http.answer("badauth");
    ASSERT_EQ(messages.shown.size(), 1u);
    // The publisher keeps the refusal; asked again, it says so without sending, and no second
    // box comes up.
    entry("mnuDNS")->trigger();
    EXPECT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(messages.shown.size(), 1u);

    // New settings lift it: a refusal then is news again.
    keys.DNSUser = "tarvo2";
    dns.publisher().settingsChanged(keys);
    status.settingsChanged();
    entry("mnuDNS")->trigger();
    http.answer("badauth");
    EXPECT_EQ(messages.shown.size(), 2u);
}

} // namespace
} // namespace tarvo::testing
