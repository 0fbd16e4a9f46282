// Every way the dialog can go runs the closing actions once: the program then takes up the
// router the store names, so the two never disagree.
#include "option_fixture.h"
#include "qt_option_pickers.h"

#include <QTest>

namespace tarvo::options::testing {
namespace {

class Closing : public OptionDialog {};

TEST_F(Closing, EveryWayOutRunsTheClosingActionsOnceAfterAGridClick) {
    const std::string original = "[Standard]\r\nIP=10.0.0.1\r\nMask=255.255.0.0\r\n";
    addRouter(Router(0x0A000001, 0xFFFF0000, "Office", 0x22040));
    addRouter(Router(0x0A000002, 0xFFFFFF00, "Branch", 0x22040));
    const struct {
        const char *name;
        std::function<void(OptionDialog &, FrmOption &)> close;
        const char *ipTakenUp; // what the store names when the program is told
        bool stored;           // whether the file names the new router afterwards
    } cases[] = {
        {"OK", [](auto &, FrmOption &d) { d.findChild<QAbstractButton *>("cmdOK")->click(); },
         "10.0.0.2", true},
        {"CANCEL",
         [](auto &, FrmOption &d) { d.findChild<QAbstractButton *>("cmdCancel")->click(); },
         "10.0.0.1", false},
        {"close box", [](auto &, FrmOption &d) { d.close(); }, "10.0.0.2", false},
        {"Esc", [](auto &, FrmOption &d) { QTest::keyClick(&d, Qt::Key_Escape); }, "10.0.0.2",
         false},
        {"Esc in the time-server list, which takes no other key",
         [](auto &, FrmOption &d) {
             d.findChild<QTabWidget *>("SSTab")->setCurrentIndex(2);
             auto *servers = d.findChild<QComboBox *>("ComboIP");
             servers->setEnabled(true);
             QTest::keyClick(servers, Qt::Key_Escape);
         },
         "10.0.0.2", false},
        {"reject()", [](auto &, FrmOption &d) { d.reject(); }, "10.0.0.2", false},
        {"done()", [](auto &, FrmOption &d) { d.done(QDialog::Accepted); }, "10.0.0.2", false},
    };
    for (const auto &c : cases) {
        writeFile(original);
        loadAll();
        host.closings = 0;
        std::vector<std::string> ipsTold;
        host.duringClosing = [&] { ipsTold.push_back(store.Standard.IP); };

        open();
        w<QTableWidget>("MSFlexGrid")->setCurrentCell(1, 1);
        emit w<QTableWidget>("MSFlexGrid")->cellClicked(1, 1);
        ASSERT_EQ(store.Standard.IP, "10.0.0.2") << c.name;
        c.close(*this, dialog());
        flush();

        EXPECT_EQ(opener.dialog(), nullptr) << c.name;
        EXPECT_EQ(host.closings, 1) << c.name;
        EXPECT_EQ(ipsTold, std::vector<std::string>{c.ipTakenUp}) << c.name;
        EXPECT_EQ(store.Standard.IP, c.ipTakenUp) << c.name;
        EXPECT_EQ(fileBytes().find("IP=10.0.0.2\r\n") != std::string::npos, c.stored) << c.name;
        // Still nothing more once the dialog has gone.
        flush();
        EXPECT_EQ(host.closings, 1) << c.name;
    }
}

// A picker is open when the dialog goes, whichever way: the desktop's own pickers, open on the
// event loop, go with the dialog; nothing answers into it afterwards and nothing is freed twice.
TEST_F(Closing, AnOpenPickerGoesFirstAndItsAnswerIsDropped) {
    QtOptionPickers desktop;
    OptionDialogOpener withDesktopPickers{
        OptionDialogOpener::Ports{store, core, host, desktop, monitor}};
    const struct {
        const char *name;
        const char *button;
        std::function<void(OptionDialogOpener &)> close;
    } cases[] = {
        {"program picker, the end (ShutDown unloads the dialog)", "cmdStartData(0)",
         [](OptionDialogOpener &o) { o.unload(); }},
        {"colour picker, the end", "cmdColor(0)", [](OptionDialogOpener &o) { o.unload(); }},
        {"program picker, close box", "cmdStartData(1)",
         [](OptionDialogOpener &o) { o.dialog()->close(); }},
        {"colour picker, reject()", "cmdColor(1)",
         [](OptionDialogOpener &o) { o.dialog()->reject(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loadAll();
        store.ConnectionStart.FTP = 1;
        store.ConnectionStart.FTPHOST = "h";
        withDesktopPickers.ShowOptions();
        FrmOption *d = withDesktopPickers.dialog();
        d->findChild<QTabWidget *>("SSTab")->setCurrentIndex(1);
        const QString pathBefore = d->findChild<QLineEdit *>("txtStartData(0)")->text();
        d->findChild<QAbstractButton *>(QString::fromLatin1(c.button))->click();
        // The click came back at once: the picker is open beside a running event loop.
        QPointer<QDialog> picker = d->findChild<QDialog *>();
        ASSERT_TRUE(picker);
        QTest::qWait(200);
        ASSERT_TRUE(picker && picker->isVisible());
        c.close(withDesktopPickers);
        flush();
        QTest::qWait(50);
        EXPECT_TRUE(picker.isNull());
        if (withDesktopPickers.dialog() != nullptr) {
            EXPECT_EQ(d->findChild<QLineEdit *>("txtStartData(0)")->text(), pathBefore);
        }
        withDesktopPickers.unload();
        flush();
    }
}

// A second click on a picker button while one picker is open opens no second one.
TEST_F(Closing, OnePickerAtATime) {
    loadAll();
    open();
    showPage(1);
    pickers.openMs = 200;
    pickers.program = QStringLiteral("/usr/bin/env");
    press("cmdStartData(0)");
    press("cmdStartData(1)");
    pickers.waitClosed();
    EXPECT_EQ(pickers.answers, 1);
    EXPECT_EQ(edit("txtStartData(0)")->text(), "/usr/bin/env");
}

} // namespace
} // namespace tarvo::options::testing
