// The night's end (the hang-up at EndTime with End=1) comes while the user has left a picker of
// the options dialog open: the desktop's own picker, on the running event loop. The end must
// close the picker before the dialog that owns it, drop its answer, and still run to its last
// step: the line dropped, the tray icon removed, the program told to quit.
#include "core_fakes.h"
#include "option_fixture.h"
#include "qt_option_pickers.h"
#include "schedule.h"

#include <QColorDialog>
#include <QFileDialog>

namespace tarvo::options::testing {
namespace {

using tarvo::testing::CoreFixture;
using tarvo::testing::FakeWallClock;

class FakeSessionEnd : public SessionEndPort {
  public:
    std::vector<EndRequest> requests;
    void request(EndRequest what) override { requests.push_back(what); }
};

// The desktop's pickers, with every answer they give noted with whether its dialog still lived.
class WatchedPickers : public QtOptionPickers {
  public:
    QPointer<QWidget> dialog;
    int answers = 0;
    int answersAfterTheDialog = 0;

    QWidget *pickProgram(QWidget *parent, const QString &folder,
                         std::function<void(std::optional<QString>)> closed) override {
        return QtOptionPickers::pickProgram(parent, folder,
                                            [this, closed](std::optional<QString> chosen) {
                                                note();
                                                closed(chosen);
                                            });
    }
    QWidget *pickColour(QWidget *parent, const QColor &current,
                        std::function<void(std::optional<QColor>)> closed) override {
        return QtOptionPickers::pickColour(parent, current,
                                           [this, closed](std::optional<QColor> chosen) {
                                               note();
                                               closed(chosen);
                                           });
    }

  private:
    void note() {
        ++answers;
        if (dialog.isNull()) ++answersAfterTheDialog;
    }
};

class ScheduledEnd : public OptionDialog {};

TEST_F(ScheduledEnd, WithAPickerOpenTheEndClosesItFirstAndRunsToItsLastStep) {
    const struct {
        const char *name;
        const char *button;
        const char *pickerClass;
    } cases[] = {
        {"program picker", "cmdStartData(0)", "QFileDialog"},
        {"colour picker", "cmdColor(0)", "QColorDialog"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CoreFixture f;
        ASSERT_EQ(f.startUp(), 0);
        f.settings.count = QStringLiteral("0");
        f.settings.standardEnd = 1;
        FakeWallClock wall{f.clock};
        FakeSessionEnd sessionEnd;
        Schedule schedule{Schedule::Ports{f.core, f.window, f.cancelWindow, f.settings, wall,
                                          f.services, f.services, sessionEnd, f.events, f.clock}};
        f.core.trayIcon.TrayAdd(kTrayIdle, QStringLiteral("Tarvo"));
        ASSERT_TRUE(f.tray.present);
        f.library.line = LINE_CONNECTED;
        f.core.RequestPoll();
        f.settle();
        ASSERT_EQ(f.core.state.LinkState, LINK_CONNECTED);

        WatchedPickers desktop;
        OptionDialogOpener opener{OptionDialogOpener::Ports{store, core, host, desktop, monitor}};
        // As the program's services do at the end.
        f.services.duringUnloadSecondaryForms = [&] { opener.unload(); };
        loadAll();
        store.ConnectionStart.FTP = 1;
        store.ConnectionStart.FTPHOST = "h";
        opener.ShowOptions();
        QPointer<FrmOption> d = opener.dialog();
        ASSERT_TRUE(d);
        desktop.dialog = d.data();
        d->findChild<QTabWidget *>("SSTab")->setCurrentIndex(1);
        d->findChild<QAbstractButton *>(QString::fromLatin1(c.button))->click();
        QPointer<QDialog> picker = d->findChild<QDialog *>();
        ASSERT_TRUE(picker);
        EXPECT_STREQ(picker->metaObject()->className(), c.pickerClass);
        // The user leaves it open; the event loop runs on underneath it.
        QTest::qWait(200);
        ASSERT_TRUE(picker && picker->isVisible());

        std::vector<std::string> gone;
        QObject::connect(picker, &QObject::destroyed, [&] { gone.emplace_back("picker"); });
        QObject::connect(d, &QObject::destroyed, [&] { gone.emplace_back("dialog"); });

        // The EndTime minute (07:55 unless set otherwise) on the program's clock.
        wall.set(7, 55, 0);
        schedule.ScheduleTick();
        f.settle();
        const bool trayPresentAtQuit = f.tray.present;
        flush();
        QTest::qWait(50);

        EXPECT_EQ(f.library.line, LINE_IDLE) << "hung up in its minute";
        EXPECT_EQ(sessionEnd.requests.size(), 1u);
        EXPECT_TRUE(f.core.state.ExitInProgress);
        EXPECT_TRUE(picker.isNull());
        EXPECT_TRUE(d.isNull());
        EXPECT_EQ(opener.dialog(), nullptr);
        EXPECT_EQ(gone, (std::vector<std::string>{"picker", "dialog"}));
        EXPECT_EQ(desktop.answersAfterTheDialog, 0);
        EXPECT_EQ(desktop.answers, 0) << "the picker's answer is dropped";
        EXPECT_FALSE(trayPresentAtQuit);
        EXPECT_EQ(f.services.quits, 1) << "the end ran to its last step";
        EXPECT_EQ(f.services.terminations, 0);
        EXPECT_TRUE(f.messages.shown.empty()) << "no error box of a failed end";
        // Nothing of the dialog or the picker is left among the windows.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            EXPECT_EQ(qobject_cast<QFileDialog *>(top), nullptr);
            EXPECT_EQ(qobject_cast<QColorDialog *>(top), nullptr);
            EXPECT_EQ(qobject_cast<FrmOption *>(top), nullptr);
        }
    }
}

} // namespace
} // namespace tarvo::options::testing
