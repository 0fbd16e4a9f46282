// Each page three ways: the file into the controls, the controls into the store, the store into
// the file's bytes; and only the page on show is ever stored.
#include "option_fixture.h"

#include <QTest>

namespace tarvo::options::testing {
namespace {

using settings_test::writeBytes;

// Adds nothing to OptionDialog; every helper used below (writeFile, loadAll, open, edit, press,
// section, fileBytes) comes from that fixture.
class PageBindings : public OptionDialog {};

// Fills the Standard page from a full section and changes controls on it and on the Watch page. It
// then presses SET with page 0 on show and checks both the store and the rewritten bytes.
TEST_F(PageBindings, StandardPageRoundTripStoresOnlyThatPage) {
    // Option groups keep one key per button, with -1 on the chosen one: EndType2=-1 selects
    // optEndType(1) and IspType2=-1 selects optDialList(1), as the checks below expect.
    writeFile(
        "[Standard]\r\nCount=3\r\nAutoStart=1\r\nSTime=5\r\nStartTime=2330\r\nEndTime=0600\r\n"
        "IP=10.0.0.2\r\nMask=255.0.0.0\r\nPort=1\r\nRAS=0\r\nUseNumber=1\r\nEnd=1\r\n"
        "EndType1=0\r\nEndType2=-1\r\nSEnd=1\r\nIspType1=0\r\nIspType2=-1\r\n");
    loadAll();
    addRouter(Router(0x0A000001, 0xFF000000, "Office", 0x22040));
    addRouter(Router(0x0A000002, 0xFF000000, "Branch", 0x22040));
    // Entries for the second router only: the third name has flag 0, so optDialList(2) is shown
    // disabled, while optDialList(3) carries the fourth name.
    library.entries[0x0A000002] = DialEntries({"A", "B", "C", "R"}, {1, 1, 0, 1}, 0);
    open();

    EXPECT_EQ(edit("txtCount")->text(), "3");
    EXPECT_TRUE(check("chkAutoStart")->isChecked());
    EXPECT_EQ(edit("txtSTime")->text(), "5");
    EXPECT_EQ(edit("txtStartTime")->text(), "2330");
    EXPECT_EQ(edit("txtEndTime")->text(), "0600");
    const char *ip[] = {"10", "0", "0", "2"};
    const char *mask[] = {"255", "0", "0", "0"};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(w<QLabel>(Indexed("lblIP", n))->text(), ip[n]);
        EXPECT_EQ(w<QLabel>(Indexed("lblMask", n))->text(), mask[n]);
    }
    EXPECT_EQ(w<QComboBox>("cmdPort")->currentText(), "1");
    EXPECT_TRUE(option("optEndType(1)")->isChecked());
    EXPECT_TRUE(check("chkEnd")->isChecked());
    EXPECT_TRUE(check("chkSEnd")->isChecked());
    EXPECT_TRUE(option("optDialList(1)")->isChecked());
    // The router chosen is second in the list: its own entries, read on its own port.
    ASSERT_FALSE(library.exCalls.empty());
    // The last look-up went to the chosen router, 0x0A000002, on Port=1 as read from the file.
    EXPECT_EQ(library.exCalls.back().address, 0x0A000002u);
    EXPECT_EQ(library.exCalls.back().port, 1);
    EXPECT_EQ(option("optDialList(3)")->text(), "R");
    EXPECT_FALSE(option("optDialList(2)")->isEnabled());
    EXPECT_FALSE(check("chkRAS")->isChecked());
    EXPECT_TRUE(check("chkRAS")->isEnabled());

    // Each change flips a value read from the file: Count 3 to 7, AutoStart 1 to 0, the end option
    // from index 1 to 4, the dial option from 1 to 0, and RAS 0 to 1.
    edit("txtCount")->setText("7");
    check("chkAutoStart")->click();
    option("optEndType(4)")->setChecked(true);
    option("optDialList(0)")->setChecked(true);
    check("chkRAS")->click();
    // The Watch edit is made on page 2, then page 0 is shown again, so SET sees the Standard page
    // and must drop the Watch change.
    showPage(2);
    edit("txtWatchTime")->setText("77");
    showPage(0);
    press("cmdSet");

    const settings::StandardKeys &s = store.Standard;
    EXPECT_EQ(s.Count, "7");
    EXPECT_EQ(s.AutoStart, 0);
    EXPECT_EQ(s.RAS, 1);
    // When a dial option is chosen, UseNumber follows it: it was 1 with optDialList(1) and is 0
    // now that optDialList(0) is picked.
    EXPECT_EQ(s.UseNumber, 0);
    // Choosing optEndType(4) moves the -1 to EndType5 and writes 0 into EndType2; the dial choice
    // moves its -1 to IspType1 in the same way.
    EXPECT_EQ(s.EndType5, -1);
    EXPECT_EQ(s.EndType2, 0);
    EXPECT_EQ(s.IspType1, -1);
    // 600 is what the store held after loading a file without a Watch section; the 77 typed on
    // page 2 never reached it.
    EXPECT_EQ(store.Watch.WatchTime, 600) << "the watch page was not on show";
    // Keys already in the file keep their places and take the new values. Keys the file lacked
    // follow the fixture's kVer text, with 0 where no control chose them.
    EXPECT_EQ(
        fileBytes(),
        "[Standard]\r\nCount=7\r\nAutoStart=0\r\nSTime=5\r\nStartTime=2330\r\nEndTime=0600\r\n"
        "IP=10.0.0.2\r\nMask=255.0.0.0\r\nPort=1\r\nRAS=1\r\nUseNumber=0\r\nEnd=1\r\n"
        "EndType1=0\r\nEndType2=0\r\nSEnd=1\r\nIspType1=-1\r\nIspType2=0\r\n" +
            kVer + "EndType3=0\r\nEndType4=0\r\nEndType5=-1\r\nIspType3=0\r\nRasType1=0\r\n");
}

// With UseNumber=2 and no IspType key at -1, no dial option is shown as chosen, and SET must
// neither choose one nor change UseNumber.
TEST_F(PageBindings, NoDialEntryChosenKeepsUseNumberAndStoresNoChoice) {
    writeFile("[Standard]\r\nUseNumber=2\r\nIspType1=0\r\n");
    loadAll();
    open();
    for (int n = 0; n < 4; ++n)
        EXPECT_FALSE(option(Indexed("optDialList", n))->isChecked());
    press("cmdSet");
    EXPECT_EQ(store.Standard.UseNumber, 2);
    // The file's own keys stay next to each other and unchanged; the missing IspType2 and IspType3
    // are appended as 0, so no -1 appears.
    EXPECT_NE(section("Standard").find("UseNumber=2\r\nIspType1=0\r\n"), std::string::npos);
    EXPECT_NE(section("Standard").find("IspType2=0\r\nIspType3=0\r\nRasType1=0\r\n"),
              std::string::npos);
}

// Checks program paths that exist and one that does not, refuses an incomplete upload setup, and
// stores the page once the password is back.
TEST_F(PageBindings, ConnectionStartPageRoundTrip) {
    const std::string dir = folder.path().string();
    // A real file in the test folder, so the first program passes the existence check while
    // StartDirData2 points nowhere.
    const std::string program = dir + "/prog.sh";
    writeBytes(program, "#!/bin/sh\n");
    writeFile("[ConnectionStart]\r\nStart=1\r\nEnd=1\r\nTime=4\r\nCStartDirData1=1\r\n"
              "StartDirData1=" +
              program +
              "\r\nStartOptData1=-x\r\nCStartDirData2=1\r\n"
              "StartDirData2=/nonexistent/prog\r\nFTP=1\r\nFTPName=user\r\nFTPPassword=126366\r\n"
              "FTPHOST=ftp.example\r\nFTPll=/www\r\nFTPPORT=2121\r\nFTPFileName=ip.html\r\n"
              "FTPBackColor=&H000000FF\r\nFTPGotoIpPage=1\r\n");
    loadAll();
    // Snapshot taken after loading, so a refused SET can be shown to leave the file byte for byte
    // as it was.
    const std::string before = fileBytes();
    open();

    EXPECT_TRUE(check("ChkStart")->isChecked());
    EXPECT_TRUE(check("chkAPIEnd")->isChecked());
    EXPECT_EQ(edit("txtKStartTime")->text(), "4");
    EXPECT_TRUE(check("chkStartData(0)")->isChecked());
    EXPECT_EQ(edit("txtStartData(0)")->text().toStdString(), program);
    EXPECT_EQ(edit("txtOptionData(0)")->text(), "-x");
    EXPECT_EQ(edit("txtStartData(0)")->palette().color(QPalette::Text), QColor(Qt::black));
    // The second program's file has gone: shown red and switched off.
    EXPECT_FALSE(check("chkStartData(1)")->isChecked());
    EXPECT_EQ(edit("txtStartData(1)")->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(edit("txtOptionData(1)")->palette().color(QPalette::Text), QColor(Qt::red));
    // The third slot is empty in the file and shows the test folder's path; slots three to five
    // are later written with that path.
    EXPECT_EQ(edit("txtStartData(2)")->text().toStdString(), dir);
    EXPECT_TRUE(check("chkFTP")->isChecked());
    // Ticked although the file has no TerehoStartFTP key; the key is written as 1 further down.
    EXPECT_TRUE(check("chkTerehoStartFTP")->isChecked());
    // The file does not hold the password as typed: its stored form 126366 is shown as abc and
    // written back as 126366 after SET.
    EXPECT_EQ(edit("txtFTPPassword")->text(), "abc");
    EXPECT_EQ(edit("txtFTPPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit("txtFTPPORT")->text(), "2121");
    EXPECT_TRUE(check("chkGotoIpPage")->isChecked());

    // With FTP on, an empty name, an empty password and a host of only spaces make SET refuse the
    // page with one warning.
    showPage(1);
    edit("txtFTPName")->setText("");
    edit("txtFTPPassword")->setText("");
    edit("txtFTPHOST")->setText("  ");
    press("cmdSet");
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(host.warnings[0].first, "FTP設定項目に未入力があります。");
    EXPECT_EQ(host.warnings[0].second, "警告：Tarvo");
    EXPECT_EQ(store.ConnectionStart.FTPName, "user");
    EXPECT_EQ(fileBytes(), before);
    ASSERT_NE(opener.dialog(), nullptr) << "SET leaves the dialog open for correction";

    // Refilling only the password is enough here: the empty name and the two-space host no longer
    // stop SET, and no second warning comes.
    edit("txtFTPPassword")->setText("abc");
    check("chkFTPTLS")->click();
    press("cmdSet");
    EXPECT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(store.ConnectionStart.FTPTLS, 1);
    // FTPFontColor was absent from the file and takes 16777215 (0xFFFFFF).
    EXPECT_EQ(store.ConnectionStart.FTPFontColor, "16777215");
    // CStartDirData2 is now 0 because the missing program was switched off when the page was
    // filled. FTPBackColor=&H000000FF comes back as 255, the decimal of 0xFF, and FTPHOST keeps
    // its two spaces.
    EXPECT_EQ(section("ConnectionStart"),
              "[ConnectionStart]\r\nStart=1\r\nEnd=1\r\nTime=4\r\nCStartDirData1=1\r\n"
              "StartDirData1=" +
                  program +
                  "\r\nStartOptData1=-x\r\nCStartDirData2=0\r\n"
                  "StartDirData2=/nonexistent/prog\r\nFTP=1\r\nFTPName=\r\nFTPPassword=126366\r\n"
                  "FTPHOST=  \r\nFTPll=/www\r\nFTPPORT=2121\r\nFTPFileName=ip.html\r\n"
                  "FTPBackColor=255\r\nFTPGotoIpPage=1\r\nTerehoStart=0\r\nCStartDirData3=0\r\n"
                  "CStartDirData4=0\r\nCStartDirData5=0\r\nStartDirData3=" +
                  dir +
                  "\r\n"
                  "StartDirData4=" +
                  dir + "\r\nStartDirData5=" + dir +
                  "\r\nStartOptData2=\r\n"
                  "StartOptData3=\r\nStartOptData4=\r\nStartOptData5=\r\nGoStart=0\r\nGoEnd=0\r\n"
                  "StartMunDisp=0\r\nTerehoStartFTP=1\r\nFTPFontColor=16777215\r\nFTPAutoGoto=0\r\n"
                  "FTPTLS=1\r\n");
    // Storing this page adds only the kVer text to the Standard section; none of the Standard
    // page's keys appear.
    EXPECT_EQ(section("Standard"), "[Standard]\r\n" + kVer);
}

// Edits the Watch page and checks that SET writes the keys and also switches the watch timers
// straight away.
TEST_F(PageBindings, WatchPageRoundTripArmsItsTimersAtOnce) {
    writeFile("[Watch]\r\nWatch=1\r\nWatchTime=45\r\nWatch2=1\r\nNTPIndex=3\r\nZisa=8\r\n"
              "CorvastineWatch=1\r\n");
    loadAll();
    open();
    EXPECT_TRUE(check("chkWatch")->isChecked());
    EXPECT_EQ(edit("txtWatchTime")->text(), "45");
    // WatchTime2 is absent from the file and shows 600. The CorvastineWatch box shows 30, which is
    // written back as CorvastineWatchTime=30, beside the separate CorvastineWatch=1.
    EXPECT_EQ(edit("txtWatchTime2")->text(), "600");
    EXPECT_EQ(w<QComboBox>("ComboIP")->currentIndex(), 3);
    // NTPIndex=3 selects the fourth of seventeen servers; index 16, chosen below, is the last.
    EXPECT_EQ(w<QComboBox>("ComboIP")->count(), 17);
    EXPECT_EQ(edit("txtTimeZisa")->text(), "8");
    EXPECT_EQ(edit("txtCorvastineWatch")->text(), "30");

    showPage(2);
    check("chkWatch")->click();
    edit("txtWatchTime2")->setText("90");
    w<QComboBox>("ComboIP")->setCurrentIndex(16);
    effects.timerCalls.clear();
    press("cmdSet");
    EXPECT_EQ(store.Watch.Watch, 0);
    EXPECT_EQ(store.Watch.NTPIndex, 16);
    EXPECT_EQ(section("Watch"),
              "[Watch]\r\nWatch=0\r\nWatchTime=45\r\nWatch2=1\r\nNTPIndex=16\r\nZisa=8\r\n"
              "CorvastineWatch=1\r\nTerehoSts=0\r\nWatchAutoStart=0\r\nTerehoSts2=0\r\n"
              "WatchTime2=90\r\nWatchTime3=10\r\nAboutWatch=0\r\nAboutWatchTime=30\r\n"
              "CorvastineWatchTime=30\r\n");
    using T = settings::WatchTimer;
    // Three calls in this order: the connection timer off, matching Watch=0, then the clock and
    // router-search timers on.
    EXPECT_EQ(effects.timerCalls,
              (std::vector<std::pair<T, bool>>{
                  {T::Connection, false}, {T::Clock, true}, {T::RouterSearch, true}}));
    EXPECT_EQ(section("Standard"), "[Standard]\r\n" + kVer);
}

// Changes two menu flags and checks that OK writes them and applies the menus at once.
TEST_F(PageBindings, PopMunPageRoundTripShowsItsMenusAtOnce) {
    writeFile("[PopMun]\r\nMonitor=1\r\nHelp=0\r\n");
    loadAll();
    open();
    // Monitor=1 ticks chkmunStatus(7) and Help=0 clears chkmunStatus(6). chkmunStatus(0) is ticked
    // though its key is absent, and it is written below as Start=1.
    EXPECT_TRUE(check("chkmunStatus(7)")->isChecked());
    EXPECT_FALSE(check("chkmunStatus(6)")->isChecked());
    EXPECT_TRUE(check("chkmunStatus(0)")->isChecked());
    EXPECT_FALSE(check("chkMainmunStatus(1)")->isChecked());

    showPage(3);
    check("chkmunStatus(7)")->click();
    check("chkMainmunStatus(1)")->click();
    press("cmdOK");
    EXPECT_EQ(opener.dialog(), nullptr);
    EXPECT_EQ(section("PopMun"),
              "[PopMun]\r\nMonitor=0\r\nHelp=0\r\nStart=1\r\nGetIP=1\r\nIPFTP=1\r\nGetLocalIP=0\r\n"
              "LocalIPFTP=0\r\nAbout=1\r\nMGetIP=1\r\nMLocalIPFTP=1\r\n");
    // The last menu update reports monitor off and ipMenuGetLocalIp on.
    ASSERT_FALSE(effects.popupMenus.empty());
    EXPECT_FALSE(effects.popupMenus.back().monitor);
    EXPECT_TRUE(effects.popupMenus.back().ipMenuGetLocalIp);
}

// Edits the monitor's type, its entry count and logging, then checks that SET rewrites the Other
// section and resizes the monitor at once.
TEST_F(PageBindings, OtherPageRoundTripResizesTheMonitorAtOnce) {
    writeFile("[Other]\r\nMonitorPoint1=-300\r\nMonitorPoint3=120000\r\nMonitorType2=-1\r\n"
              "MonitorType1=0\r\n");
    loadAll();
    open();
    EXPECT_EQ(edit("txtMonitorPoint(0)")->text(), "-300");
    EXPECT_EQ(edit("txtMonitorPoint(2)")->text(), "120000");
    EXPECT_EQ(edit("txtMonitorPoint(3)")->text(), "1500");
    EXPECT_TRUE(option("OptMonitorType(1)")->isChecked());
    EXPECT_TRUE(check("chkTopMonitor")->isChecked());
    // With no key in the file this box shows 80; once changed to 120 it is stored as MonitorPoint,
    // and MonitorPoint4, also absent, is written with its shown 1500.
    EXPECT_EQ(edit("txtMonitorPointSu")->text(), "80");

    showPage(4);
    edit("txtMonitorPointSu")->setText("120");
    option("OptMonitorType(2)")->setChecked(true);
    check("chkLOG")->click();
    press("cmdSet");
    EXPECT_EQ(section("Other"),
              "[Other]\r\nMonitorPoint1=-300\r\nMonitorPoint3=120000\r\nMonitorType2=0\r\n"
              "MonitorType1=0\r\nLOG=1\r\nHyouzi=0\r\nTopDisp1=0\r\nTopDisp2=1\r\n"
              "MonitorAutoSave=0\r\nMonitorPoint2=0\r\nMonitorPoint4=1500\r\nMonitorKakushi=0\r\n"
              "MonitorMaxNewSort=1\r\nMonitorPoint=120\r\nMonitorType3=-1\r\n");
    // The history is rebuilt for 120 entries, and the monitor's width comes from MonitorPoint3,
    // 120000.
    ASSERT_FALSE(effects.historyRecreations.empty());
    EXPECT_EQ(effects.historyRecreations.back(), 120);
    ASSERT_FALSE(effects.geometries.empty());
    EXPECT_EQ(effects.geometries.back().width, 120000);
}

// Pages left before OK are not stored, and a fresh open shows the file's values on the first tab.
TEST_F(PageBindings, EditsOnOtherPagesAreNotStoredAndReopeningShowsTheFile) {
    writeFile("[ConnectionStart]\r\nTime=4\r\n[Watch]\r\nWatchTime=45\r\n");
    loadAll();
    open();
    showPage(1);
    edit("txtKStartTime")->setText("9");
    showPage(2);
    edit("txtWatchTime")->setText("50");
    press("cmdOK");
    // The ConnectionStart edit was on a page no longer shown at OK, so Time stays 4 in store and
    // file, while the Watch page on show stores 50.
    EXPECT_EQ(store.ConnectionStart.Time, 4);
    EXPECT_EQ(section("ConnectionStart"), "[ConnectionStart]\r\nTime=4\r\n");
    EXPECT_EQ(store.Watch.WatchTime, 50);
    open();
    EXPECT_EQ(edit("txtKStartTime")->text(), "4");
    EXPECT_EQ(w<QTabWidget>("SSTab")->currentIndex(), 0);
}

// A grid click writes the router into the store at once. CANCEL restores the earlier IP and Mask,
// while the close box leaves the new ones in the store but not in the file.
TEST_F(PageBindings, CancelTakesBackAGridChoiceAndTheCloseBoxKeepsItUnsaved) {
    writeFile("[Standard]\r\nIP=10.0.0.1\r\nMask=255.255.0.0\r\n");
    loadAll();
    addRouter(Router(0x0A000001, 0xFFFF0000, "Office", 0x22040));
    addRouter(Router(0x0A000002, 0xFFFFFF00, "Branch", 0x22040));
    const std::string before = fileBytes();

    open();
    w<QTableWidget>("MSFlexGrid")->setCurrentCell(1, 1);
    emit w<QTableWidget>("MSFlexGrid")->cellClicked(1, 1);
    EXPECT_EQ(store.Standard.IP, "10.0.0.2") << "a click goes into the store at once";
    EXPECT_EQ(store.Standard.Mask, "255.255.255.0");
    press("cmdCancel");
    EXPECT_EQ(opener.dialog(), nullptr);
    EXPECT_EQ(store.Standard.IP, "10.0.0.1");
    EXPECT_EQ(store.Standard.Mask, "255.255.0.0");
    EXPECT_EQ(host.closings, 1);

    open();
    // Column 2 of the same row picks the same router, so the row decides.
    emit w<QTableWidget>("MSFlexGrid")->cellClicked(1, 2);
    dialog().close();
    flush();
    EXPECT_EQ(opener.dialog(), nullptr);
    // The file still holds the bytes taken before the first open; host.closings counts across both
    // opens.
    EXPECT_EQ(store.Standard.IP, "10.0.0.2");
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(host.closings, 2);
}

// A 200-character path survives picking, typing, storing and reading back without being cut.
TEST_F(PageBindings, APathOfTwoHundredCharactersIsShownAndStoredWhole) {
    loadAll();
    const QString path =
        QStringLiteral("/opt/") + QString(190, QLatin1Char('x')) + QStringLiteral("/tool");
    ASSERT_EQ(path.size(), 200);
    open();
    showPage(1);
    // The fixture's picker answers with this path; waitClosed returns once the answer has reached
    // the field.
    pickers.program = path;
    press("cmdStartData(0)");
    pickers.waitClosed();
    EXPECT_EQ(edit("txtStartData(0)")->text(), path) << "picked";
    edit("txtStartData(1)")->clear();
    QTest::keyClicks(edit("txtStartData(1)"), path);
    EXPECT_EQ(edit("txtStartData(1)")->text(), path) << "typed";
    press("cmdSet");
    const std::string stored = path.toStdString();
    EXPECT_NE(section("ConnectionStart").find("StartDirData1=" + stored + "\r\n"),
              std::string::npos);
    EXPECT_NE(section("ConnectionStart").find("StartDirData2=" + stored + "\r\n"),
              std::string::npos);
    EXPECT_EQ(store.ConnectionStart.StartDirData[0], stored);
    dialog().close();
    flush();
    open();
    EXPECT_EQ(edit("txtStartData(0)")->text(), path) << "read back whole";
}

// The file is Shift-JIS: a text with a character it cannot hold is refused, by the name of its
// field, and nothing of the page is stored, so that the dialog never shows what the program
// does not have. The dialog stays open for the correction, even on OK.
TEST_F(PageBindings, TextWithoutAShiftJisFormIsRefusedNamingItsField) {
    // Every case starts again from these bytes, so the checks below can see whether anything
    // changed.
    const std::string original = "[ConnectionStart]\r\nFTPll=/old\r\n[Standard]\r\nCount=2\r\n";
    // Each case gives the box to fill, its tab, a text holding a character Shift-JIS lacks, and
    // the field name the warning must carry.
    const struct {
        const char *box;
        int page;
        const char *text; // UTF-8
        const char *named;
    } cases[] = {
        {"txtStartData(2)", 1, "/home/u/M\xc3\xbcller/tool", "「連動起動のファイル3」"},
        {"txtFTPll", 1, "/pub/caf\xc3\xa9", "「格納場所」"},
        {"txtFTPPassword", 1, "p\xc3\xa4ss", "「パスワード」"},
        {"txtFTPFileName", 1, "\xc3\xbc.html", "「ファイル名」"},
        {"txtCount", 0, "\xc3\xbc", "「接続回数」"},
    };
    for (const auto &c : cases) {
        writeFile(original);
        loadAll();
        // The upload's fields open to typing.
        store.ConnectionStart.FTP = 1;
        store.ConnectionStart.FTPHOST = "h";
        host.warnings.clear();
        open();
        showPage(c.page);
        ASSERT_TRUE(usable(QString::fromLatin1(c.box))) << c.box;
        edit(QString::fromLatin1(c.box))->setText(QString::fromUtf8(c.text));
        // SET and OK both refuse: each press warns, keeps the dialog open and moves focus to the
        // offending box.
        for (const char *button : {"cmdSet", "cmdOK"}) {
            press(button);
            ASSERT_FALSE(host.warnings.empty()) << c.box << " " << button;
            EXPECT_NE(host.warnings.back().first.indexOf(QString::fromUtf8(c.named)), -1)
                << host.warnings.back().first.toStdString();
            EXPECT_EQ(host.warnings.back().second, "警告：Tarvo");
            ASSERT_NE(opener.dialog(), nullptr) << c.box << " " << button;
            EXPECT_EQ(dialog().focusWidget(), w(QString::fromLatin1(c.box)));
        }
        EXPECT_EQ(host.warnings.size(), 2u) << c.box;
        // Nothing of the page is kept: the file, the upload folder and even the Standard page's
        // Count stay as loaded.
        EXPECT_EQ(fileBytes(), original) << c.box;
        EXPECT_EQ(store.ConnectionStart.FTPll, "/old") << c.box;
        EXPECT_EQ(store.Standard.Count, "2") << c.box;
        dialog().close();
        flush();
    }

    // Japanese has a Shift-JIS form and goes in as it is.
    writeFile(original);
    loadAll();
    host.warnings.clear();
    open();
    showPage(1);
    edit("txtFTPll")->setText(QStringLiteral("/公開/ページ"));
    press("cmdSet");
    EXPECT_TRUE(host.warnings.empty());
    // The store keeps the text as typed, while the file gets its Shift-JIS bytes.
    EXPECT_EQ(store.ConnectionStart.FTPll, "/公開/ページ");
    EXPECT_NE(
        section("ConnectionStart").find("FTPll=/\x8c\xf6\x8a\x4a/\x83\x79\x81\x5b\x83\x57\r\n"),
        std::string::npos);
}

// Unlike the Shift-JIS refusal, an incomplete upload setup warns once on OK and the dialog closes
// anyway; no file is created.
TEST_F(PageBindings, OkClosesEvenWhenTheUploadEntriesAreRefused) {
    loadAll();
    store.ConnectionStart.FTP = 1;
    open();
    showPage(1);
    press("cmdOK");
    EXPECT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(opener.dialog(), nullptr);
    EXPECT_EQ(host.closings, 1);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(PageBindings, OpeningAgainWhileShownRefillsTheSameDialog) {
    loadAll();
    // A second ShowOptions arrives while the first dialog is still being built; lookUps staying 1
    // shows it is built once.
    host.duringLookUp = [this] { opener.ShowOptions(); };
    FrmOption *first = &open();
    EXPECT_EQ(host.lookUps, 1);
    // The typed 9 is thrown away: opening again refills the same dialog from the store, where
    // Count is 1.
    edit("txtCount")->setText("9");
    FrmOption *second = &open();
    EXPECT_EQ(first, second);
    EXPECT_EQ(host.lookUps, 1) << "made once, even with a second click while it was being made";
    int dialogs = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == "frmOption") ++dialogs;
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(edit("txtCount")->text(), "1");
    EXPECT_EQ(dialog().windowTitle(), "OPTION");
    EXPECT_EQ(dialog().size(), QSize(601, 420));
    EXPECT_FALSE(dialog().isModal());
}

} // namespace
} // namespace tarvo::options::testing
