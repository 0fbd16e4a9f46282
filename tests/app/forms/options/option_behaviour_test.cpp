// What the controls do while the dialog is open: enabling rules, typing, leaving a field,
// pickers, fill-in buttons and the pop-up help.
#include "option_fixture.h"
#include "qt_option_pickers.h"
#include "up_down.h"

#include <QFile>
#include <QFileInfo>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QMenu>
#include <QTest>

namespace tarvo::options::testing {
namespace {

// Checks the options dialog's live behaviour while it is open, through the OptionDialog fixture.
// The fixture loads settings into store, opens the dialog, and offers lookups by object name (w,
// edit, check, option, usable), page switching and button presses. Fake pickers, host, monitor and
// library objects stand in for file and colour choosers, time-server tests and monitor geometry. A
// test writes to store or the fake objects, opens the dialog, acts on controls, then reads control
// state or what cmdSet wrote back. The leave helper sends a FocusOut event straight to a control
// to run its leave-field correction without moving the real focus.
class Behaviour : public OptionDialog {
  protected:
    void leave(const QString &name) const {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w(name), &out);
    }
};

const char *const kFtpFields[] = {"chkTerehoStartFTP", "chkFTPTLS",      "txtFTPName",
                                  "txtFTPPassword",    "txtFTPHOST",     "txtFTPll",
                                  "txtFTPPORT",        "txtFTPFileName", "cmdColor(0)",
                                  "cmdColor(1)",       "chkGotoIpPage"};

// Stored with Start off and FTP on, the upload fields stay disabled until ChkStart is clicked.
TEST_F(Behaviour, UploadFieldsNeedBothTheUploadAndTheProgramsSwitchedOn) {
    loadAll();
    store.ConnectionStart.Start = 0;
    store.ConnectionStart.FTP = 1;
    open();
    showPage(1);
    for (const char *name : kFtpFields)
        EXPECT_FALSE(usable(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(usable("chkStartData(0)"));
    EXPECT_FALSE(usable("txtOptionData(0)")) << "inside the disabled frame";
    // txtOptionData(0) is unusable only because its frame is disabled; its own enabled state is
    // untouched. It comes back when the frame is enabled again.
    EXPECT_TRUE(w("txtOptionData(0)")->testAttribute(Qt::WA_ForceDisabled) == false)
        << "keeps its own state";

    check("ChkStart")->click();
    for (const char *name : kFtpFields)
        EXPECT_TRUE(usable(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(usable("chkAutoGoto")) << "only with chkGotoIpPage checked";
    EXPECT_FALSE(usable("chkGoEnd")) << "follows chkAPIEnd";
    check("chkGotoIpPage")->click();
    EXPECT_TRUE(usable("chkAutoGoto"));
    check("chkAPIEnd")->click();
    EXPECT_TRUE(usable("chkGoEnd"));

    // Clicking chkFTP turns the upload off. The upload fields go dark, but the start-data fields,
    // which depend only on ChkStart, stay usable.
    check("chkFTP")->click();
    for (const char *name : kFtpFields)
        EXPECT_FALSE(usable(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(usable("txtStartData(0)"));
}

TEST_F(Behaviour, FtpsIsNeverOfferedWhereTheUploadCannotDoItAndSaysWhy) {
    const QString why = QStringLiteral("FTPS には対応していません。");
    // Setting noFtps makes the fake host say FTPS cannot be used. The dialog then keeps chkFTPTLS
    // disabled, with this text as its tooltip.
    host.noFtps = why;
    loadAll();
    store.ConnectionStart.Start = 0;
    store.ConnectionStart.FTP = 1;
    open();
    check("ChkStart")->click();
    EXPECT_TRUE(usable("txtFTPHOST"));
    EXPECT_FALSE(usable("chkFTPTLS"));
    EXPECT_EQ(w("chkFTPTLS")->toolTip(), why);
    // The upload switched off and on again, and the pop-up help on and off: still not offered,
    // and the reason stays where the help texts come and go.
    check("chkFTP")->click();
    check("chkFTP")->click();
    EXPECT_TRUE(usable("txtFTPHOST"));
    EXPECT_FALSE(usable("chkFTPTLS"));
    // The reason tooltip survives turning the pop-up help on and off, though the help code sets
    // and clears tooltips.
    check("chkPopHelp")->click();
    EXPECT_EQ(w("chkFTPTLS")->toolTip(), why);
    check("chkPopHelp")->click();
    EXPECT_EQ(w("chkFTPTLS")->toolTip(), why);
}

TEST_F(Behaviour, AutoStartOverridesTheEndOptions) {
    loadAll();
    store.Standard.AutoStart = 1;
    store.Standard.End = 1;
    open();
    EXPECT_TRUE(usable("optEndType(2)"));
    // After this click the end options are all disabled, even though chkEnd stays checked.
    check("chkAutoStart")->click();
    for (const char *name : {"optEndType(0)", "optEndType(4)", "chkSEnd", "chkEnd", "txtStartTime",
                             "cmdTime", "fraEndType"})
        EXPECT_FALSE(usable(QString::fromLatin1(name))) << name;
    // chkEnd is still checked, and its options still go dark on their own.
    EXPECT_TRUE(check("chkEnd")->isChecked());
    // isEnabledTo the frame is false, so the option is disabled itself and not only through its
    // frame. That lets it stay dark once the frame comes back.
    EXPECT_FALSE(w("optEndType(0)")->isEnabledTo(w("fraEndType")));
    check("chkAutoStart")->click();
    EXPECT_TRUE(usable("optEndType(0)"));
    check("chkEnd")->click();
    EXPECT_FALSE(usable("optEndType(0)"));
    // Toggling chkAutoStart twice with chkEnd unchecked must not bring the end options back.
    check("chkAutoStart")->click();
    check("chkAutoStart")->click();
    EXPECT_FALSE(usable("optEndType(0)")) << "re-enabled only when chkEnd is checked";
    EXPECT_TRUE(usable("chkEnd"));
}

TEST_F(Behaviour, WatchRulesSwitchTheirFields) {
    loadAll();
    open();
    showPage(2);
    struct Rule {
        const char *trigger;
        std::vector<const char *> controls;
    };
    const Rule rules[] = {
        {"chkWatch",
         {"chkTerehoSts", "chkWatchAutoStart", "txtWatchTime", "UpDownWatchTime", "lblKMsg",
          "lblWatchTime"}},
        {"chkWatch2",
         {"txtWatchTime2", "UpDownWatchTimeTime", "chkTerehoSts2", "ComboIP", "txtWatchTime3",
          "txtTimeZisa", "UpDownTimeGosa", "cmdTimeSaver", "txtTimeSaver"}},
        {"chkAboutWatch", {"txtAboutWatch", "UpDownAboutWatch", "lblAboutWatch"}},
        {"chkCorvastineWatch", {"txtCorvastineWatch", "UpDownCorvastineWatch"}},
    };
    // Every rule's controls start disabled and become usable after one click on its trigger. The
    // rules are checked one after another in the same dialog.
    for (const Rule &r : rules) {
        for (const char *c : r.controls)
            EXPECT_FALSE(usable(QString::fromLatin1(c))) << r.trigger << " off: " << c;
        check(QString::fromLatin1(r.trigger))->click();
        for (const char *c : r.controls)
            EXPECT_TRUE(usable(QString::fromLatin1(c))) << r.trigger << " on: " << c;
    }
}

TEST_F(Behaviour, RasModeShowsTheRasEntryInsteadOfTheIspEntries) {
    loadAll();
    addRouter(Router(0x0A000001, 0xFF000000, "R", 0x22040));
    library.entries[0x0A000001] = DialEntries({"A", "B", "C", "D"}, {1, 1, 1, 1}, 0);
    store.Standard.IP = "10.0.0.1";
    store.Standard.IspType2 = -1;
    store.Standard.IspType1 = 0;
    open();
    dialog().show();
    ASSERT_TRUE(usable("chkRAS"));
    // RAS mode renames the frame and swaps which dial-list options are visible. The checked option
    // is kept, so switching back restores the same choice.
    check("chkRAS")->click();
    EXPECT_EQ(w<QGroupBox>("fraISP")->title(), "RAS");
    EXPECT_FALSE(option("optDialList(0)")->isVisible());
    EXPECT_TRUE(option("optDialList(3)")->isVisible());
    EXPECT_TRUE(option("optDialList(1)")->isChecked()) << "the choice stays";
    check("chkRAS")->click();
    EXPECT_EQ(w<QGroupBox>("fraISP")->title(), "ISP");
    EXPECT_TRUE(option("optDialList(0)")->isVisible());
    EXPECT_FALSE(option("optDialList(3)")->isVisible());
}

TEST_F(Behaviour, OnlyThePageOnShowIsReachableOnceThePagesAreSwitched) {
    loadAll();
    open();
    // Before any page switch every page frame is enabled. After showPage, only the shown page's
    // frame is.
    for (int n = 0; n < 5; ++n)
        EXPECT_TRUE(w(Indexed("fraTab", n))->isEnabled()) << n;
    showPage(2);
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(w(Indexed("fraTab", n))->isEnabled(), n == 2) << n;
}

TEST_F(Behaviour, TypingIsFilteredPerBox) {
    loadAll();
    open();
    dialog().show();
    struct Case {
        const char *box;
        int page;
        const char *typed;
        const char *shown;
    };
    const Case cases[] = {
        {"txtSTime", 0, "1a", "1"},
        {"txtStartTime", 0, "2-3:0", "230"},
        {"txtCount", 0, "a1-", "a1"},
        {"txtFTPPassword", 1, "pw_1!", "pw1"},
        {"txtFTPHOST", 1, "ftp.x-y", "ftp.x-y"},
        {"txtFTPPORT", 1, "21a", "21"},
        {"txtMonitorPoint(1)", 4, "-12", "12"},
        {"txtWatchTime", 2, "9x9", "99"},
        {"txtTimeSaver", 2, "abc", ""},
    };
    for (const Case &c : cases) {
        showPage(c.page);
        QLineEdit *e = edit(QString::fromLatin1(c.box));
        // Some boxes start disabled under the enabling rules, and typing needs them enabled, so
        // each is forced on.
        e->setEnabled(true);
        e->clear();
        QTest::keyClicks(e, QString::fromLatin1(c.typed));
        // Each filter drops characters one by one: "2-3:0" keeps digits only and gives "230",
        // while txtCount keeps letters but drops "-".
        EXPECT_EQ(e->text(), QString::fromLatin1(c.shown)) << c.box;
    }
    showPage(0);
    auto *port = w<QComboBox>("cmdPort");
    port->setEnabled(true);
    QTest::keyClicks(port, "1");
    // The port list takes no typed text and keeps showing "0".
    EXPECT_EQ(port->currentText(), "0");
    showPage(2);
    auto *servers = w<QComboBox>("ComboIP");
    servers->setEnabled(true);
    servers->setCurrentIndex(2);
    QTest::keyClick(servers, Qt::Key_Down);
    QTest::keyClick(servers, 't');
    // Neither a Down key nor a typed letter moves the server choice away from index 2.
    EXPECT_EQ(servers->currentIndex(), 2);
}

// A port other than 0 or 1, edited into the file by hand, shows as it is; the box still takes no
// typed or pasted text, and the list still chooses 0 or 1.
TEST_F(Behaviour, AHandEditedPortShowsButTakesNoTyping) {
    loadAll();
    addRouter(Router(0xC0A80001, 0xFFFFFF00, "Office", 0x22040));
    store.Standard.Port = "5";
    open();
    dialog().show();
    auto *port = w<QComboBox>("cmdPort");
    ASSERT_TRUE(usable(QStringLiteral("cmdPort")));
    EXPECT_EQ(port->currentText(), "5");
    ASSERT_NE(port->lineEdit(), nullptr);
    // Typing, Backspace and Ctrl+V all leave the hand-set "5" in place, yet choosing index 1 from
    // the list still works.
    QTest::keyClicks(port->lineEdit(), "12x");
    QTest::keyClick(port->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(port->currentText(), "5");
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    QTest::keyClick(port->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(port->currentText(), "5");
    port->setCurrentIndex(1);
    EXPECT_EQ(port->currentText(), "1");
}

// The filters keep characters out; the focus keys are never theirs to keep.
TEST_F(Behaviour, TabAndShiftTabLeaveEveryFilteredControl) {
    loadAll();
    addRouter(Router(0xC0A80001, 0xFFFFFF00, "Office", 0x22040));
    store.Watch.Watch2 = 1;
    open();
    dialog().show();
    const std::pair<const char *, int> controls[] = {
        {"cmdPort", 0}, {"ComboIP", 2}, {"txtTimeSaver", 2}, {"txtWatchTime3", 2}, {"txtCount", 0},
    };
    // For each filtered control, Tab must leave, Shift+Tab from the next widget must return, and
    // Shift+Tab from the control must go back further. A filter that swallowed those keys would
    // fail one of the three checks.
    for (const auto &[name, page] : controls) {
        showPage(page);
        QWidget *box = w(QString::fromLatin1(name));
        ASSERT_TRUE(usable(QString::fromLatin1(name))) << name;
        box->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(dialog().focusWidget(), box) << name;
        QTest::keyClick(box, Qt::Key_Tab);
        QWidget *next = dialog().focusWidget();
        EXPECT_NE(next, box) << name << ": Tab moves on";
        QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(dialog().focusWidget(), box) << name << ": Shift+Tab comes back";
        QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_NE(dialog().focusWidget(), box) << name << ": Shift+Tab moves back";
    }
}

// Text from the clipboard goes through the box's filter as typed characters do, whichever way
// it is pasted; nothing can be dropped on a filtered box.
TEST_F(Behaviour, PastingPassesTheSameFilterAsTyping) {
    loadAll();
    store.ConnectionStart.FTP = 1;
    open();
    dialog().show();
    const struct {
        const char *box;
        int page;
        const char *clipboard;
        const char *shown;
    } cases[] = {
        {"txtFTPPassword", 1, "pw_\xc3\xa9!1", "pw1"},
        {"txtSTime", 0, "1a2", "12"},
        {"txtCount", 0, "ab-3\t", "ab3"},
        {"txtMonitorPoint(0)", 4, "-12 0", "120"},
    };
    const auto menuPaste = [](QLineEdit *e) {
        // A mouse context-menu event opens the box's edit menu. The visible top-level QMenu named
        // "mnuEdit" is then looked up and used.
        QContextMenuEvent ask(QContextMenuEvent::Mouse, QPoint(2, 2), e->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(e, &ask);
        QMenu *menu = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == "mnuEdit" && top->isVisible())
                menu = qobject_cast<QMenu *>(top);
        ASSERT_NE(menu, nullptr);
        // Undo, redo, a separator, cut, copy, then paste.
        const QList<QAction *> entries = menu->actions();
        ASSERT_GE(entries.size(), 6);
        // Index 5 counts the separator as an action. The text check guards against a different
        // menu order.
        QAction *paste = entries[5];
        ASSERT_TRUE(paste->text().contains(QStringLiteral("Paste"))) << paste->text().toStdString();
        paste->trigger();
        menu->close();
    };
    for (const auto &c : cases) {
        showPage(c.page);
        QLineEdit *e = edit(QString::fromLatin1(c.box));
        ASSERT_TRUE(usable(QString::fromLatin1(c.box))) << c.box;
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        e->clear();
        QTest::keySequence(e, QKeySequence::Paste);
        // The same expected text is required for Ctrl+V and the menu's Paste: "pw_é!1" loses the
        // underscore, the accented letter and "!", leaving "pw1".
        EXPECT_EQ(e->text(), QString::fromUtf8(c.shown)) << c.box << " Ctrl+V";
        e->clear();
        menuPaste(e);
        EXPECT_EQ(e->text(), QString::fromUtf8(c.shown)) << c.box << " menu";
        // Drops are refused, so dragged text cannot get around the filter.
        EXPECT_FALSE(e->acceptDrops()) << c.box;
    }
    // An unfiltered box takes the text as it is.
    showPage(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("ftp.x_y"));
    edit("txtFTPHOST")->clear();
    QTest::keySequence(edit("txtFTPHOST"), QKeySequence::Paste);
    EXPECT_EQ(edit("txtFTPHOST")->text(), "ftp.x_y");
}

TEST_F(Behaviour, ThePasswordShowsAsStars) {
    loadAll();
    store.ConnectionStart.FTPPassword = "abc";
    open();
    EXPECT_EQ(edit("txtFTPPassword")->text(), "abc");
    // The stored password is kept as text and only the display masks it.
    EXPECT_EQ(edit("txtFTPPassword")->displayText(), "***");
}

TEST_F(Behaviour, FieldsAreCorrectedWhenTheyLoseTheFocus) {
    loadAll();
    open();
    struct Case {
        const char *box;
        const char *text;
        const char *after;
    };
    // The corrections differ per box: an empty watch time becomes 1, while "00" becomes "0". "730"
    // is padded to "0730". "2575" is kept as typed. The monitor count is raised to its minimum of
    // 80. A blank file name gets "IPData.html", and an empty user name stays empty.
    const Case cases[] = {
        {"txtWatchTime", "", "1"},
        {"txtWatchTime", "00", "0"},
        {"txtStartTime", "730", "0730"},
        {"txtEndTime", "2575", "2575"},
        {"txtMonitorPointSu", "12", "80"},
        {"txtMonitorPointSu", "120", "120"},
        {"txtCount", "a", "1"},
        {"txtTimeZisa", "0", "1"},
        {"txtKStartTime", "", "0"},
        {"txtFTPPORT", "x", "0"},
        {"txtFTPFileName", "  ", "IPData.html"},
        {"txtFTPName", "", ""},
    };
    for (const Case &c : cases) {
        edit(QString::fromLatin1(c.box))->setText(QString::fromLatin1(c.text));
        leave(QString::fromLatin1(c.box));
        EXPECT_EQ(edit(QString::fromLatin1(c.box))->text(), QString::fromLatin1(c.after))
            << c.box << " '" << c.text << "'";
    }
    edit("txtWatchTime")->setText("00");
    leave("txtWatchTime");
    showPage(2);
    press("cmdSet");
    // The corrected "0" is stored as 0 by cmdSet, though the spinner's minimum is 1.
    EXPECT_EQ(store.Watch.WatchTime, 0);
}

TEST_F(Behaviour, BoxesSelectTheirWholeTextWhenTheyGetTheFocus) {
    loadAll();
    open();
    for (const char *name : {"txtCount", "txtFTPHOST", "txtStartData(1)", "txtMonitorPoint(2)"}) {
        QLineEdit *e = edit(QString::fromLatin1(name));
        e->setText(QStringLiteral("1234"));
        e->deselect();
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(e, &in);
        // Events are processed before checking, in case the whole-text selection is queued after
        // focus-in.
        QCoreApplication::processEvents();
        EXPECT_EQ(e->selectedText(), "1234") << name;
    }
    QLineEdit *unselected = edit("txtTimeSaver");
    unselected->setText(QStringLiteral("reply"));
    unselected->deselect();
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(unselected, &in);
    QCoreApplication::processEvents();
    // txtTimeSaver keeps no selection on focus.
    EXPECT_EQ(unselected->selectedText(), "");
}

TEST_F(Behaviour, SpinnersStepWithinTheirBounds) {
    loadAll();
    open();
    struct Case {
        const char *spinner;
        const char *box;
        int minimum;
        int maximum;
    };
    const Case cases[] = {
        {"UpDown1", "txtCount", 1, 9999},
        {"UpDown2", "txtSTime", 0, 99},
        {"UpDownStartTime", "txtKStartTime", 0, 99},
        {"UpDownWatchTime", "txtWatchTime", 1, 9999},
        {"UpDownWatchTimeTime", "txtWatchTime2", 1, 9999},
        {"UpDownWatchTimeGosa", "txtWatchTime3", 1, 9999},
        {"UpDownTimeGosa", "txtTimeZisa", 1, 99},
        {"UpDownAboutWatch", "txtAboutWatch", 1, 9999},
        {"UpDownCorvastineWatch", "txtCorvastineWatch", 1, 9999},
        {"UpDown4", "txtMonitorPointSu", 80, 9999},
    };
    for (const Case &c : cases) {
        auto *spin = w<UpDown>(QString::fromLatin1(c.spinner));
        EXPECT_EQ(spin->buddy(), edit(QString::fromLatin1(c.box))) << c.spinner;
        EXPECT_EQ(spin->minimum(), c.minimum) << c.spinner;
        EXPECT_EQ(spin->maximum(), c.maximum) << c.spinner;
        // At the maximum, stepping up keeps the value. At the minimum, stepping down keeps it, and
        // one step up gives minimum+1: for UpDown4, 80 then 81.
        spin->buddy()->setText(QString::number(c.maximum));
        spin->stepBy(1);
        EXPECT_EQ(spin->buddy()->text(), QString::number(c.maximum)) << c.spinner;
        spin->buddy()->setText(QString::number(c.minimum));
        spin->stepBy(-1);
        EXPECT_EQ(spin->buddy()->text(), QString::number(c.minimum)) << c.spinner;
        spin->stepBy(1);
        EXPECT_EQ(spin->buddy()->text(), QString::number(c.minimum + 1)) << c.spinner;
    }
    EXPECT_EQ(edit("txtCount")->maxLength(), 4);
    EXPECT_EQ(edit("txtSTime")->maxLength(), 2);
    EXPECT_EQ(edit("txtStartData(0)")->maxLength(), 32767) << "a whole path, not 80";
    EXPECT_EQ(edit("txtOptionData(4)")->maxLength(), 20);
    EXPECT_EQ(edit("txtFTPPORT")->maxLength(), 5);
    EXPECT_EQ(edit("txtMonitorPoint(3)")->maxLength(), 6);
}

TEST_F(Behaviour, ProgramPickerFillsThePathAndLeavesTheFocusThere) {
    loadAll();
    open();
    showPage(1);
    const QString chosen = host.folder + QStringLiteral("/bin/tool");
    pickers.program = chosen;
    press("cmdStartData(2)");
    // waitClosed lets the fake picker's dialog finish before the result is checked.
    pickers.waitClosed();
    EXPECT_EQ(pickers.programFolderAsked, host.folder);
    EXPECT_EQ(edit("txtStartData(2)")->text(), chosen);
    // The tooltip holds the file name without its folder.
    EXPECT_EQ(edit("txtStartData(2)")->toolTip(), "tool");
    EXPECT_EQ(dialog().focusWidget(), w("txtStartData(2)"));

    pickers.program.reset();
    press("cmdStartData(3)");
    pickers.waitClosed();
    // A cancelled pick leaves the box as it was, here host.folder. Either way the focus is put on
    // the path box.
    EXPECT_EQ(edit("txtStartData(3)")->text(), host.folder) << "cancelled: unchanged";
    EXPECT_EQ(dialog().focusWidget(), w("txtStartData(3)"));

    // The chosen file does not exist: leaving the checked entry switches it off in red.
    check("chkStartData(2)")->setChecked(true);
    // Leaving a checked entry whose file is missing unchecks it and paints its text red.
    leave("txtStartData(2)");
    EXPECT_FALSE(check("chkStartData(2)")->isChecked());
    EXPECT_EQ(edit("txtStartData(2)")->palette().color(QPalette::Text), QColor(Qt::red));
    edit("txtStartData(2)")->clear();
    // An emptied path is filled again with host.folder when the box is left.
    leave("txtStartData(2)");
    EXPECT_EQ(edit("txtStartData(2)")->text(), host.folder);
}

TEST_F(Behaviour, ProgramPickerListsExecutablesUnderItsFirstFilter) {
    const QString dir = host.folder;
    QFile program(dir + QStringLiteral("/run-me"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile text(dir + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    // With true, only executables and folders are listed; with false, any file is.
    EXPECT_TRUE(ListedAsProgram(QFileInfo(program.fileName()), true));
    EXPECT_FALSE(ListedAsProgram(QFileInfo(text.fileName()), true));
    EXPECT_TRUE(ListedAsProgram(QFileInfo(dir), true)) << "folders stay to walk through";
    EXPECT_TRUE(ListedAsProgram(QFileInfo(text.fileName()), false));
}

TEST_F(Behaviour, ColourPickerChangesTheSwatchOnlyWhenConfirmed) {
    loadAll();
    store.ConnectionStart.FTP = 1;
    store.ConnectionStart.FTPHOST = "h";
    open();
    showPage(1);
    pickers.colour = QColor(0x12, 0x34, 0x56);
    press("cmdColor(1)");
    pickers.waitClosed();
    // The picker is shown the current colour: black for the back colour, white for the font
    // colour.
    EXPECT_EQ(pickers.colourShown, QColor(0, 0, 0));
    pickers.colour.reset();
    press("cmdColor(0)");
    pickers.waitClosed();
    EXPECT_EQ(pickers.colourShown, QColor(255, 255, 255));
    press("cmdSet");
    // The confirmed colour is stored as a decimal number with red in the low byte: RGB 12 34 56 in
    // hex becomes 0x563412, that is 5649426.
    EXPECT_EQ(store.ConnectionStart.FTPBackColor, std::to_string(0x563412));
    // The cancelled font colour keeps white, 0xFFFFFF, stored as 16777215.
    EXPECT_EQ(store.ConnectionStart.FTPFontColor, "16777215");
}

TEST_F(Behaviour, FillInButtons) {
    loadAll();
    store.Watch.Watch2 = 1;
    open();
    press("cmdTime");
    EXPECT_EQ(edit("txtStartTime")->text(), "2300");
    EXPECT_EQ(edit("txtEndTime")->text(), "0755");

    auto *servers = w<QComboBox>("ComboIP");
    edit("txtTimeSaver")->setText("old");
    servers->setCurrentIndex(-1);
    // With no server chosen, the button sends no test and leaves the old text.
    press("cmdTimeSaver");
    EXPECT_TRUE(host.timeTests.empty());
    EXPECT_EQ(edit("txtTimeSaver")->text(), "old");
    servers->setCurrentIndex(5);
    // Choosing index 5 sends a test for that index and clears the box until the reply comes.
    press("cmdTimeSaver");
    EXPECT_EQ(host.timeTests, std::vector<int>{5});
    EXPECT_EQ(edit("txtTimeSaver")->text(), "");
    // The reply is shown as it arrives, unchanged.
    opener.showTimeTestReply(QStringLiteral("60000 23-01-02 03:04:05 00 0 0 0.0 UTC(NIST) *"));
    EXPECT_EQ(edit("txtTimeSaver")->text(), "60000 23-01-02 03:04:05 00 0 0 0.0 UTC(NIST) *");

    monitor.geometry = settings::MonitorGeometry{150, -30, 7000, 2000};
    // The four monitor boxes are filled from the live geometry, negative values included.
    press("cmdMonitorSetPoint");
    const char *expected[] = {"150", "-30", "7000", "2000"};
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(edit(Indexed("txtMonitorPoint", n))->text(), expected[n]);
}

TEST_F(Behaviour, TheShownMonitorsGeometryComesFirstThenTheStoredOne) {
    loadAll();
    store.Other.MonitorPoint1 = 10;
    store.Other.MonitorPoint4 = 40;
    FakeMonitor live;
    // With no live geometry, currentGeometry comes from store: left 10 and height 40 as set, and
    // width 6000 from the loaded settings. Once the live monitor reports a geometry, that one
    // wins.
    StoredMonitorGeometry geometry(store, &live);
    auto g = geometry.currentGeometry();
    ASSERT_TRUE(g.has_value()) << "monitor not shown: the stored geometry";
    EXPECT_EQ(g->left, 10);
    EXPECT_EQ(g->width, 6000);
    EXPECT_EQ(g->height, 40);
    live.geometry = settings::MonitorGeometry{1, 2, 3, 4};
    g = geometry.currentGeometry();
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->left, 1);
    EXPECT_EQ(g->height, 4);
}

TEST_F(Behaviour, HelpTipsOnOffAndAfterReopening) {
    loadAll();
    open();
    showPage(1);
    pickers.program = QStringLiteral("/usr/bin/env");
    // Picking a program sets the box's tooltip to the file name before help is turned on.
    press("cmdStartData(0)");
    pickers.waitClosed();
    EXPECT_EQ(edit("txtStartData(0)")->toolTip(), "env");

    EXPECT_FALSE(check("chkPopHelp")->isChecked());
    check("chkPopHelp")->click();
    const std::pair<const char *, const char *> on[] = {
        {"chkPopHelp", "簡易ヘルプ"},
        {"txtStartData(0)", "実行するかファイルをフルパスで選択"},
        {"lblIP(3)", "使用するCorvastineNet用IP"},
        {"optDialList(2)", "使用する接続先"},
        {"optEndType(4)", "WINDOWSの電源を落とせるようにする"},
        {"cmdColor(1)", "IP情報表示時バックカラー"},
        {"chkmunStatus(4)", "ローカルＩＰ ＦＴＰ転送メニュー表示/非表示"},
        {"MSFlexGrid", "認識可能Corvastine一覧"},
        {"txtMonitorPointSu", "モニターに表示するデータ数"},
        // Plain FTP's clear text is said where the choice is made.
        {"chkFTPTLS", "FTPS（暗号化）で転送する。オフの通常のFTPでは、ユーザー名とパスワードが"
                      "暗号化されずにそのままネットワークを流れる"},
    };
    for (const auto &[name, text] : on)
        EXPECT_EQ(w(QString::fromLatin1(name))->toolTip(), QString::fromUtf8(text)) << name;
    // These controls get no tooltip even with help on.
    for (const char *none : {"chkRAS", "optDialList(3)", "chkmunStatus(7)", "txtFTPColor(0)",
                             "cmdMonitorSetPoint", "lblKMsg", "cmdOK", "UpDown1"})
        EXPECT_EQ(w(QString::fromLatin1(none))->toolTip(), QString()) << none;

    // Turning help off clears every help tooltip, including the file-name tooltip set before.
    check("chkPopHelp")->click();
    for (const auto &[name, text] : on)
        EXPECT_EQ(w(QString::fromLatin1(name))->toolTip(), QString()) << name;

    // Help is left on when the dialog closes, yet a reopened dialog starts with help off and no
    // tooltips.
    check("chkPopHelp")->click();
    dialog().close();
    flush();
    open();
    EXPECT_FALSE(check("chkPopHelp")->isChecked());
    for (const auto &[name, text] : on)
        EXPECT_EQ(w(QString::fromLatin1(name))->toolTip(), QString()) << name;
}

TEST_F(Behaviour, TabOrderEndsWithHelpAndTheThreeButtons) {
    loadAll();
    open();
    QWidget *tabs = w("SSTab");
    EXPECT_EQ(tabs->nextInFocusChain() != nullptr, true);
    QWidget *help = w("chkPopHelp");
    QWidget *ok = w("cmdOK");
    QWidget *set = w("cmdSet");
    QWidget *cancel = w("cmdCancel");
    // Widgets with NoFocus are skipped. The loop assumes some widget after from can take focus.
    const auto next = [](QWidget *from) {
        QWidget *n = from->nextInFocusChain();
        while (n->focusPolicy() == Qt::NoFocus)
            n = n->nextInFocusChain();
        return n;
    };
    EXPECT_EQ(next(help), ok);
    EXPECT_EQ(next(ok), set);
    EXPECT_EQ(next(set), cancel);
    const char *titles[] = {"基本設定", "連動設定", "監視設定", "ポップアップ", "その他"};
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(w<QTabWidget>("SSTab")->tabText(n), QString::fromUtf8(titles[n]));
}

} // namespace
} // namespace tarvo::options::testing

namespace tarvo::options::testing {
namespace {

// The program's end takes the dialog away without the closing actions: they would read the line
// from a library that is already cleaned up.
class Unloading : public OptionDialog {};

// opener.unload removes the dialog without calling host.closings, and the library sees no new
// exCalls. That keeps the closing actions from reading the line from a library already cleaned up.
TEST_F(Unloading, AtTheEndTheDialogGoesWithoutItsClosingActions) {
    open();
    const std::size_t readsBefore = library.exCalls.size();
    opener.unload();
    flush();
    EXPECT_EQ(opener.dialog(), nullptr);
    EXPECT_EQ(host.closings, 0);
    EXPECT_EQ(library.exCalls.size(), readsBefore);
}

} // namespace
} // namespace tarvo::options::testing
