// The DNS page: the fields each method uses, the update URL that must be https://, the round
// trip through the settings file, and the テスト button's outcome arriving later.
#include "option_fixture.h"

#include <QStandardItemModel>
#include <QTest>
#include <functional>

namespace tarvo::options::testing {
namespace {

// Adds two helpers for the method box on the DNS page; everything else comes from OptionDialog.
class DnsPage : public OptionDialog {
  protected:
    QComboBox *method() const { return w<QComboBox>(QStringLiteral("cboDNS")); }
    // Selects a method by its index in cboDNS, as 0, 1 and 2 are used below.
    void choose(int m) const { method()->setCurrentIndex(m); }
};

TEST_F(DnsPage, EachMethodOffersOnlyTheFieldsItUses) {
    struct Case {
        int method;
        bool host, zone, key, account, test;
        const char *serverCaption;
    };
    // Method 0 leaves only the method box usable. Method 1 adds host, server, zone, key fields and
    // the test button. Method 2 swaps zone and key for user and password and renames the server
    // caption.
    const Case cases[] = {
        {0, false, false, false, false, false, "サーバー："},
        {1, true, true, true, false, true, "サーバー："},
        {2, true, false, false, true, true, "更新URL："},
    };
    loadAll();
    open();
    showPage(5);
    for (const Case &c : cases) {
        choose(c.method);
        // The case's place in the array labels any failure.
        const int i = static_cast<int>(&c - cases);
        EXPECT_TRUE(usable(QStringLiteral("cboDNS"))) << i;
        EXPECT_EQ(usable(QStringLiteral("txtDNSHOST")), c.host) << i;
        EXPECT_EQ(usable(QStringLiteral("txtDNSServer")), c.host) << i;
        EXPECT_EQ(usable(QStringLiteral("txtDNSZone")), c.zone) << i;
        for (const char *k :
             {"txtDNSKeyName", "cboDNSKeyAlgorithm", "txtDNSKeySecret", "txtDNSTTL"})
            EXPECT_EQ(usable(QString::fromLatin1(k)), c.key) << i << k;
        for (const char *a : {"txtDNSUser", "txtDNSPassword"})
            EXPECT_EQ(usable(QString::fromLatin1(a)), c.account) << i << a;
        EXPECT_EQ(usable(QStringLiteral("cmdDNSTest")), c.test) << i;
        EXPECT_EQ(w<QLabel>(QStringLiteral("lblDNSServer"))->text(),
                  QString::fromUtf8(c.serverCaption))
            << i;
    }
}

TEST_F(DnsPage, AnUpdateUrlThatIsNotHttpsIsRefusedNamingTheFieldAndNothingIsStored) {
    loadAll();
    open();
    showPage(5);
    choose(2);
    edit(QStringLiteral("txtDNSHOST"))->setText(QStringLiteral("gw.dial.test"));
    edit(QStringLiteral("txtDNSServer"))
        ->setText(QStringLiteral("http://dyn.dial.test/nic/update"));

    press("cmdOK");

    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_TRUE(host.warnings[0].first.contains(QStringLiteral("「更新URL」")));
    EXPECT_TRUE(host.warnings[0].first.contains(QStringLiteral("https://")));
    // The dialog stays, with the field to correct in focus; the file has no [DNS] section.
    ASSERT_NE(opener.dialog(), nullptr);
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(dialog().focusWidget(), edit(QStringLiteral("txtDNSServer")));
    // No [DNS] section is written, and the host is not told of a stored DNS setting.
    EXPECT_EQ(section("DNS"), "");
    EXPECT_EQ(host.dnsStored, 0);

    // The same address over https:// is stored.
    edit(QStringLiteral("txtDNSServer"))
        ->setText(QStringLiteral("https://dyn.dial.test/nic/update"));
    press("cmdSet");
    // The accepted store adds no warning and tells the host once.
    EXPECT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(store.Dns.DNSServer, "https://dyn.dial.test/nic/update");
    EXPECT_EQ(host.dnsStored, 1);
}

// Fills method 1's fields, stores with OK, reads the file through a second Settings and reopens
// the dialog to see each value again.
TEST_F(DnsPage, ThePageRoundTripsThroughTheSettingsFile) {
    loadAll();
    open();
    showPage(5);
    choose(1);
    edit(QStringLiteral("txtDNSHOST"))->setText(QStringLiteral("gw.dial.test"));
    edit(QStringLiteral("txtDNSServer"))->setText(QStringLiteral("10.77.9.1:5353"));
    edit(QStringLiteral("txtDNSZone"))->setText(QStringLiteral("internal"));
    edit(QStringLiteral("txtDNSKeyName"))->setText(QStringLiteral("tarvo-key"));
    w<QComboBox>(QStringLiteral("cboDNSKeyAlgorithm"))
        ->setCurrentText(QStringLiteral("hmac-sha512"));
    edit(QStringLiteral("txtDNSKeySecret"))->setText(QStringLiteral("c2VjcmV0"));
    edit(QStringLiteral("txtDNSTTL"))->setText(QStringLiteral("300"));
    press("cmdOK");
    EXPECT_EQ(opener.dialog(), nullptr);

    // A fresh store reads what the file holds now.
    settings::Settings again{folder.path().string(), settings::ProgramVersion{1, 2, 3}, effects};
    again.LoadDns();
    EXPECT_EQ(again.Dns.DNS, 1);
    EXPECT_EQ(again.Dns.DNSHost, "gw.dial.test");
    EXPECT_EQ(again.Dns.DNSServer, "10.77.9.1:5353");
    EXPECT_EQ(again.Dns.DNSZone, "internal");
    EXPECT_EQ(again.Dns.DNSKeyName, "tarvo-key");
    EXPECT_EQ(again.Dns.DNSKeyAlgorithm, "hmac-sha512");
    EXPECT_EQ(again.Dns.DNSKeySecret, "c2VjcmV0");
    // The TTL typed as text comes back as the number 300.
    EXPECT_EQ(again.Dns.DNSTTL, 300);
    // The secret is not in the file as typed.
    EXPECT_EQ(section("DNS").find("c2VjcmV0"), std::string::npos);

    // And the dialog shows it again, the password fields hidden.
    open();
    showPage(5);
    EXPECT_EQ(method()->currentIndex(), 1);
    EXPECT_EQ(edit(QStringLiteral("txtDNSZone"))->text(), QStringLiteral("internal"));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("cboDNSKeyAlgorithm"))->currentText(),
              QStringLiteral("hmac-sha512"));
    EXPECT_EQ(edit(QStringLiteral("txtDNSTTL"))->text(), QStringLiteral("300"));
    EXPECT_EQ(edit(QStringLiteral("txtDNSKeySecret"))->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit(QStringLiteral("txtDNSPassword"))->echoMode(), QLineEdit::Password);
}

// Loads each algorithm name in turn and checks that hmac-md5 is listed only when the file names
// it.
TEST_F(DnsPage, HmacMd5IsOfferedOnlyWhenTheSettingsNameIt) {
    for (const char *stored : {"hmac-sha256", "hmac-md5"}) {
        writeFile(std::string("[DNS]\r\nDNS=1\r\nDNSKeyAlgorithm=") + stored + "\r\n");
        loadAll();
        open();
        auto *algorithm = w<QComboBox>(QStringLiteral("cboDNSKeyAlgorithm"));
        EXPECT_EQ(algorithm->currentText(), QString::fromLatin1(stored));
        // findText gives -1 for an absent entry, so this compares presence with whether the stored
        // name was hmac-md5.
        EXPECT_EQ(algorithm->findText(QStringLiteral("hmac-md5")) >= 0,
                  std::string(stored) == "hmac-md5");
        dialog().close();
        flush();
    }
}

// The test button stores the page, asks the host for a test without waiting, and fills the result
// box when the outcome arrives through the opener.
TEST_F(DnsPage, TheTestButtonStoresThePageAndShowsTheOutcomeWhenItComes) {
    loadAll();
    open();
    showPage(5);
    choose(2);
    edit(QStringLiteral("txtDNSHOST"))->setText(QStringLiteral("gw.dial.test"));
    edit(QStringLiteral("txtDNSServer"))
        ->setText(QStringLiteral("https://dyn.dial.test/nic/update"));

    press("cmdDNSTest");

    // Asked, not awaited: the dialog answers meanwhile and says it is under way.
    EXPECT_EQ(host.dnsTests, 1);
    // Method 2 is already in the store when the test is asked for.
    EXPECT_EQ(store.Dns.DNS, 2);
    EXPECT_EQ(edit(QStringLiteral("txtDNSTest"))->text(), QStringLiteral("更新しています…"));
    const QString line = QStringLiteral("DNS: gw.dial.test を 203.0.113.5 に更新しました");
    // The opener passes the later outcome in, and it replaces the under-way text.
    opener.showDnsOutcome(line);
    EXPECT_EQ(edit(QStringLiteral("txtDNSTest"))->text(), line);

    // A refused URL publishes nothing.
    edit(QStringLiteral("txtDNSServer"))->setText(QStringLiteral("http://dyn.dial.test/"));
    press("cmdDNSTest");
    EXPECT_EQ(host.dnsTests, 1);
    EXPECT_EQ(host.warnings.size(), 1u);
}

// When the host reports RFC 2136 updates missing, method 1 is disabled in the list, method 2
// stays, and the note shows the host's text.
TEST_F(DnsPage, AMethodTheBuildLacksCannotBeChosenAndThePageSaysWhy) {
    // Set before loading and opening, so the page is built knowing the method is missing.
    host.noRfc2136 = QStringLiteral("Windows 版は RFC 2136 による更新に対応していません。");
    loadAll();
    open();
    showPage(5);
    auto *model = qobject_cast<QStandardItemModel *>(method()->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(1)->isEnabled());
    EXPECT_TRUE(model->item(2)->isEnabled());
    EXPECT_EQ(w<QLabel>(QStringLiteral("lblDNSNote"))->text(), *host.noRfc2136);
}

} // namespace
} // namespace tarvo::options::testing

namespace tarvo::options::testing {
namespace {

// From the DNS page, OK stores it and every other way out leaves the file as it was; each way
// runs the closing actions once.
TEST_F(DnsPage, EveryWayOutOfTheDnsPageClosesOnceAndOnlyOkStores) {
    // Each way out, paired with whether the DNS section should hold the page afterwards.
    const struct {
        const char *name;
        std::function<void(FrmOption &)> close;
        bool stores;
    } ways[] = {
        {"OK", [](FrmOption &d) { d.findChild<QAbstractButton *>("cmdOK")->click(); }, true},
        {"CANCEL", [](FrmOption &d) { d.findChild<QAbstractButton *>("cmdCancel")->click(); },
         false},
        {"close box", [](FrmOption &d) { d.close(); }, false},
        {"Esc", [](FrmOption &d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"reject()", [](FrmOption &d) { d.reject(); }, false},
    };
    for (const auto &way : ways) {
        // Each way starts from an empty file, so any DNS section afterwards came from this close.
        writeFile("");
        loadAll();
        host.closings = 0;
        open();
        showPage(5);
        choose(2);
        edit(QStringLiteral("txtDNSHOST"))->setText(QStringLiteral("gw.dial.test"));
        way.close(dialog());
        flush();
        EXPECT_EQ(opener.dialog(), nullptr) << way.name;
        EXPECT_EQ(host.closings, 1) << way.name;
        // Only OK writes exactly DNS=2 with the host; for the other ways the comparison must fail.
        EXPECT_EQ(section("DNS") == "[DNS]\r\nDNS=2\r\nDNSHost=gw.dial.test\r\n", way.stores)
            << way.name << ": " << section("DNS");
    }
}

// Tab walks the page top to bottom, left column before right, skipping what the method leaves
// out; Shift+Tab walks it back.
TEST_F(DnsPage, TabWalksThePageInReadingOrder) {
    // Expected focus order for each method, first to last.
    const struct {
        int method;
        std::vector<const char *> order;
    } cases[] = {
        {1,
         {"cboDNS", "txtDNSHOST", "txtDNSServer", "txtDNSZone", "txtDNSKeyName",
          "cboDNSKeyAlgorithm", "txtDNSKeySecret", "txtDNSTTL", "cmdDNSTest", "txtDNSTest"}},
        {2,
         {"cboDNS", "txtDNSHOST", "txtDNSServer", "txtDNSUser", "txtDNSPassword", "cmdDNSTest",
          "txtDNSTest"}},
    };
    loadAll();
    open();
    // Shown so that keyboard focus can move between the widgets.
    dialog().show();
    showPage(5);
    for (const auto &c : cases) {
        choose(c.method);
        w(QString::fromLatin1(c.order.front()))->setFocus(Qt::TabFocusReason);
        for (std::size_t i = 1; i < c.order.size(); ++i) {
            QTest::keyClick(dialog().focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(dialog().focusWidget()->objectName(), QString::fromLatin1(c.order[i]))
                << c.method << " after " << c.order[i - 1];
        }
        // Shift+Backtab walks from the last widget back to the first, checking each step against
        // the list in reverse.
        for (std::size_t i = c.order.size() - 1; i > 0; --i) {
            QTest::keyClick(dialog().focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(dialog().focusWidget()->objectName(), QString::fromLatin1(c.order[i - 1]))
                << c.method << " back from " << c.order[i];
        }
    }
}

} // namespace
} // namespace tarvo::options::testing
