// Saves a picture of each options page, filled with long names, for a person to look at:
//   tarvo_option_screens DIR     (under Xvfb, with the Japanese fonts installed)
#include "option_fixture.h"
#include "qt_option_pickers.h"

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QTimer>

namespace tarvo::options::testing {
namespace {

class Screens : public OptionDialog {};

// Every test here skips unless TARVO_SHOT_DIR names an output folder. The folder is created only
// once the dialog is open.
TEST_F(Screens, SaveEveryPage) {
    const QString dir = qEnvironmentVariable("TARVO_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TARVO_SHOT_DIR not set";
    loadAll();
    // Two routers with different model codes, so the version column shows both forms.
    addRouter(Router(0xC0A80001, 0xFFFFFF00, "Office", 0x22040));
    addRouter(Router(0xC0A80002, 0xFFFFFF00, "Branch-Osaka", 0x3A0F1C));
    // Four entries, three of them registered, with the first entry selected.
    library.entries[0xC0A80001] =
        // Router names and entry names are CP932 bytes, as the routers send them.
        DialEntries({"\x83v\x83\x8d\x83o\x83"
                     "C\x83_\x82`",
                     "\x83v\x83\x8d\x83o\x83"
                     "C\x83_\x82"
                     "a",
                     "ISP-C", "RAS\x90\xda\x91\xb1\x90\xe6"},
                    {1, 1, 0, 1}, 0);
    store.Standard.IP = "192.168.0.1";
    store.ConnectionStart.FTP = 1;
    store.ConnectionStart.FTPPassword = "secret";
    // Sixty filler characters make the program path long enough to test how the page lays it out.
    store.ConnectionStart.StartDirData[0] =
        "/home/user/" + std::string(60, 'p') + "/tools/a-program-with-a-long-name";
    store.Watch.Watch = 1;
    store.Watch.Watch2 = 1;
    store.Dns.DNS = 1;
    store.Dns.DNSHost = "gateway-of-the-branch-office.dial.example.jp";
    store.Dns.DNSServer = "ns1.dial.example.jp:53";
    store.Dns.DNSKeyName = "tarvo-update-key";
    store.Dns.DNSKeySecret = "c2VjcmV0c2VjcmV0c2VjcmV0c2VjcmV0";
    store.Dns.DNSUser = "branch-office";
    open();
    // Clicked rather than set, so the check box's click handling runs as it would for the user.
    check("chkPopHelp")->click();
    QDir().mkpath(dir);
    for (int n = 0; n < 6; ++n) {
        showPage(n);
        // The wait lets the newly shown tab lay out and paint before it is grabbed.
        QTest::qWait(100);
        dialog().grab().save(QStringLiteral("%1/page%2.png").arg(dir).arg(n));
    }
    // The DNS page with the other method and an outcome shown.
    w<QComboBox>(QStringLiteral("cboDNS"))->setCurrentIndex(2);
    edit(QStringLiteral("txtDNSServer"))
        ->setText(QStringLiteral("https://dyn.example.jp/nic/update"));
    dialog().showDnsOutcome(
        QStringLiteral("DNS更新に失敗: サーバーが一時的に使えません（30分後に再試行）"));
    QTest::qWait(100);
    dialog().grab().save(QStringLiteral("%1/page5-dyndns2.png").arg(dir));
    // As the Windows build shows it.
    host.noRfc2136 = QStringLiteral("Windows 版は RFC 2136 による更新に対応していません"
                                    "（dyndns2 は使えます）。");
    dialog().close();
    // Closing alone leaves deferred deletions pending. The flush finishes them before the next
    // open.
    flush();
    open();
    showPage(5);
    QTest::qWait(100);
    dialog().grab().save(QStringLiteral("%1/page5-windows.png").arg(dir));
}

TEST_F(Screens, SaveALockedRouterAndItsPrompt) {
    const QString dir = qEnvironmentVariable("TARVO_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TARVO_SHOT_DIR not set";
    loadAll();
    addRouter(Router(0xC0A80001, 0xFFFFFF00, "Office", 0x22040));
    // An empty nickname and auth_flag set. Clicking this router's row brings up the child named
    // frmAuth.
    RouterRecord locked = Router(0xC0A80002, 0xFFFF0000, "", 0x301400);
    locked.auth_flag = 1;
    addRouter(locked);
    store.Standard.IP = "192.168.0.1";
    open();
    auto *grid = w<QTableWidget>("MSFlexGrid");
    // setCurrentCell does not emit cellClicked, so the signal is emitted by hand, as a mouse click
    // would.
    grid->setCurrentCell(1, 1);
    emit grid->cellClicked(1, 1);
    QTest::qWait(100);
    QWidget *prompt = dialog().findChild<QWidget *>("frmAuth");
    ASSERT_NE(prompt, nullptr);
    prompt->findChild<QLineEdit *>("txtAuthUser")->setText(QStringLiteral("管理者"));
    prompt->findChild<QLineEdit *>("txtAuthPassword")->setText(QStringLiteral("s3cret"));
    QDir().mkpath(dir);
    QTest::qWait(100);
    dialog().grab().save(dir + QStringLiteral("/locked-router-grid.png"));
    prompt->grab().save(dir + QStringLiteral("/auth-prompt.png"));
    // Eleven copies of one CJK character go into the user box before OK. The picture after it is
    // saved as the refused prompt.
    prompt->findChild<QLineEdit *>("txtAuthUser")->setText(QString(11, QChar(0x65E5)));
    prompt->findChild<QAbstractButton *>("cmdAuthOK")->click();
    QTest::qWait(100);
    prompt->grab().save(dir + QStringLiteral("/auth-prompt-refused.png"));
}

TEST_F(Screens, SaveThePickers) {
    const QString dir = qEnvironmentVariable("TARVO_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TARVO_SHOT_DIR not set";
    // The real pickers, which hide the fixture's fakes. Each picker is made with no parent.
    QtOptionPickers pickers;
    // Each picker is grabbed once it has drawn itself, then cancelled.
    const auto snapAndClose = [](QWidget *picker, const QString &file) {
        QTest::qWait(800);
        picker->grab().save(file);
        picker->close();
        QTest::qWait(100);
    };
    int closings = 0;
    // Each picker is closed without a choice, so its callback must receive an empty optional.
    snapAndClose(pickers.pickProgram(nullptr, QStringLiteral("/usr/bin"),
                                     [&](std::optional<QString> chosen) {
                                         EXPECT_FALSE(chosen);
                                         ++closings;
                                     }),
                 dir + QStringLiteral("/program-picker.png"));
    snapAndClose(pickers.pickColour(nullptr, QColor(255, 255, 255),
                                    [&](std::optional<QColor> chosen) {
                                        EXPECT_FALSE(chosen);
                                        ++closings;
                                    }),
                 dir + QStringLiteral("/colour-picker.png"));
    // Both callbacks must have run once closing had been processed.
    EXPECT_EQ(closings, 2);
}

} // namespace
} // namespace tarvo::options::testing

// The QApplication must exist before any widget is made. InitGoogleTest then takes the gtest flags
// out of argv.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
