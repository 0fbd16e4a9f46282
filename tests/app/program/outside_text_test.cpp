// Text from outside the program in every kind of window that shows it: the characters come out
// as they are, markup does nothing, and an `&` is no shortcut mark.
#include "frm_about.h"
#include "markup_probe_fixture.h"
#include "menu_settings_effects.h"
#include "message_boxes.h"
#include "outside_text.h"
#include "real_window_core_fixture.h"
#include "system_tray.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

// The probe itself: the same text as Qt's default rich text loads the picture.
TEST(OutsideTextTest, TheProbeSeesRichTextLoadThePicture) {
    MarkupProbe probe;
    QLabel rich(MarkupProbe::text());
    EXPECT_GT(probe.opensAfterPainting(rich), 0);
}

TEST(OutsideTextTest, TheMainWindowShowsTheRoutersTextAsItIs) {
    MarkupProbe probe;
    RealWindowCore f;
    f.window.setStatusText(MarkupProbe::text() + QStringLiteral("   接続中"));
    f.window.setIpText(MarkupProbe::text());
    f.window.setCountText(MarkupProbe::text());
    for (const char *name : {"StatusBarText", "lblIp", "lblCount"}) {
        auto *label = f.window.findChild<QLabel *>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        EXPECT_TRUE(label->text().startsWith(MarkupProbe::text())) << name;
    }
    f.window.show();
    EXPECT_EQ(probe.opensAfterPainting(f.window), 0);

    // Qt would drop a "[*]" from the title bar as the mark of unsaved changes.
    f.window.setCaption(QStringLiteral("a[*]b"));
    EXPECT_EQ(f.window.caption(), QStringLiteral("a[*]b"));
    EXPECT_EQ(f.window.windowTitle(), QStringLiteral("a[*][*]b"));
}

TEST(OutsideTextTest, TheTrayTooltipShowsTheTextAsItIs) {
    MarkupProbe probe;
    const QString outside = MarkupProbe::text() + QStringLiteral("\n  two  blanks");
    const QString tip = SystemTray::toolTipOf(outside);
    QTextDocument shown;
    shown.setHtml(tip);
    EXPECT_EQ(shown.toPlainText(), outside);
    EXPECT_TRUE(Qt::mightBeRichText(tip)) << "else the escapes would show";
    // A tooltip is a label that decides by itself whether its text is rich.
    QLabel tooltip(tip);
    EXPECT_EQ(probe.opensAfterPainting(tooltip), 0);
}

TEST(OutsideTextTest, TheAboutWindowShowsTheConnectionDataAsItIs) {
    struct Environment : AboutEnvironment {
        void description(std::function<void(const QString &)> ready) override {
            ready(MarkupProbe::text() + QStringLiteral("\r\nx"));
        }
        QIcon mainIcon() const override { return {}; }
        int aboutWatch() const override { return 0; }
        int aboutWatchTime() const override { return 30; }
        bool startSystemInfo() override { return true; }
        void showMessage(const QString &) override {}
    } environment;
    MarkupProbe probe;
    FrmAbout about(environment, MarkupProbe::text(), MarkupProbe::text());
    EXPECT_EQ(about.findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"))->toPlainText(),
              MarkupProbe::text() + QStringLiteral("\nx"));
    for (const char *name : {"lblTitle", "lblVersion"}) {
        auto *label = about.findChild<QLabel *>(QString::fromLatin1(name));
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        EXPECT_EQ(label->text(), MarkupProbe::text()) << name;
    }
    about.show();
    EXPECT_EQ(probe.opensAfterPainting(about), 0);
}

TEST(OutsideTextTest, MessageBoxesShowTheTextAsItIs) {
    MarkupProbe probe;
    MessageBoxes boxes;
    boxes.show(MarkupProbe::text() + QStringLiteral("\r\n550 <i>denied</i>"), QStringLiteral("t"),
               MessageIcon::Warning);
    QMessageBox *box = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible()) box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), MarkupProbe::text() + QStringLiteral("\n550 <i>denied</i>"));
    EXPECT_EQ(probe.opensAfterPainting(*box), 0);
}

// The start menu names the registered programs by their file names, from the settings file.
TEST(OutsideTextTest, MenuEntriesShowAnAmpersandAsItIs) {
    FrmMain window;
    MenuSettingsEffects effects{window};
    settings::StartMenuView view;
    view.programs[0] = "R&D <b>tool</b>";
    effects.showStartMenu(view);
    const QAction *entry = window.findChild<QAction *>(QStringLiteral("munProgram1"));
    EXPECT_EQ(entry->text(), QStringLiteral("R&&D <b>tool</b>"));
    EXPECT_EQ(MenuText(QStringLiteral("&&x&")), QStringLiteral("&&&&x&&"));
}

// A widget's tooltip: Qt reads it as rich text once it holds a tag.
TEST(OutsideTextTest, AToolTipShowsAFileNameAsItIs) {
    MarkupProbe probe;
    for (const QString &name :
         {MarkupProbe::text(), QStringLiteral("a&amp;b.exe"), QStringLiteral("a&lt;b"),
          QStringLiteral("x < y.sh"), QStringLiteral("tool")}) {
        const QString tip = ToolTipText(name);
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        EXPECT_EQ(shown.toPlainText(), name);
        QLabel tooltip(tip);
        EXPECT_EQ(probe.opensAfterPainting(tooltip), 0);
    }
    EXPECT_EQ(ToolTipText(QStringLiteral("tool")), QStringLiteral("tool"));
}

} // namespace
} // namespace tarvo::testing
