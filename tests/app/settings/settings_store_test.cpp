// The settings store: defaults, group operations, their order, failures and effects.
#include "settings_fakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

using namespace settings_test;

// Each test gets a fresh folder and a Settings on it, version 1.2.0, with fake effects that record
// what loads trigger. Members are built in declaration order, so folder_ and effects_ exist before
// settings_ uses them.
class SettingsStore : public ::testing::Test {
  protected:
    std::filesystem::path file() const { return folder_.path() / "InitData.ini"; }
    void writeFile(std::string_view bytes) { writeBytes(file(), bytes); }
    // The five statuses are combined with |, which evaluates every load even after one fails; any
    // -1 makes the result nonzero.
    std::int16_t loadAll() {
        return static_cast<std::int16_t>(settings_.LoadStandard() |
                                         settings_.LoadConnectionStart() | settings_.LoadWatch() |
                                         settings_.LoadPopMun() | settings_.LoadOther());
    }

    TempFolder folder_{"store"};
    FakeEffects effects_;
    Settings settings_{folder_.path().string(), ProgramVersion{1, 2, 0}, effects_};
};

TEST_F(SettingsStore, WithoutAFileEveryKeyHasItsDefaultAndNoFileIsMade) {
    EXPECT_EQ(loadAll(), 0);
    const StandardKeys &s = settings_.Standard;
    EXPECT_EQ(s.Ver, "ﾊﾞｰｼﾞｮﾝ 1.2.0");
    EXPECT_EQ(s.Count, "1");
    EXPECT_EQ(s.AutoStart, 1);
    EXPECT_EQ(s.STime, 3);
    EXPECT_EQ(s.StartTime, "2300");
    EXPECT_EQ(s.EndTime, "0755");
    EXPECT_EQ(s.IP, "0.0.0.0");
    EXPECT_EQ(s.Mask, "255.255.255.0");
    EXPECT_EQ(s.Port, "0");
    EXPECT_EQ(s.EndType1, -1);
    EXPECT_EQ(s.IspType1, -1);
    EXPECT_EQ(s.RasType1, 0);
    const ConnectionStartKeys &c = settings_.ConnectionStart;
    EXPECT_EQ(c.Start, 1);
    EXPECT_EQ(c.TerehoStartFTP, 1);
    EXPECT_EQ(c.FTPPORT, "21");
    EXPECT_EQ(c.FTPFileName, "IPData.html");
    EXPECT_EQ(c.FTPFontColor, "&H00FFFFFF");
    EXPECT_EQ(c.FTPBackColor, "&H00000000");
    EXPECT_EQ(c.FTPPassword, "");
    // Every StartDirData entry defaults to the settings folder itself.
    for (const std::string &path : c.StartDirData)
        EXPECT_EQ(path, folder_.path().string());
    const WatchKeys &w = settings_.Watch;
    EXPECT_EQ(w.WatchTime, 600);
    EXPECT_EQ(w.WatchTime2, 600);
    EXPECT_EQ(w.WatchTime3, 10);
    EXPECT_EQ(w.Zisa, 9);
    EXPECT_EQ(w.AboutWatchTime, 30);
    EXPECT_EQ(w.CorvastineWatchTime, 30);
    EXPECT_EQ(settings_.PopMun.Start, 1);
    EXPECT_EQ(settings_.PopMun.MGetIP, 1);
    EXPECT_EQ(settings_.PopMun.MLocalIPFTP, 0);
    const OtherKeys &o = settings_.Other;
    EXPECT_EQ(o.TopDisp2, 1);
    EXPECT_EQ(o.MonitorPoint3, 6000);
    EXPECT_EQ(o.MonitorPoint4, 1500);
    EXPECT_EQ(o.MonitorPoint, 80);
    EXPECT_EQ(o.MonitorMaxNewSort, 1);
    EXPECT_EQ(o.MonitorType1, -1);

    using P = std::pair<WatchTimer, bool>;
    // With no file every timer switch reads as off, so each of the three timers is stopped, in
    // this order; the MonitorPoint default of 80 counts as a change and recreates the history
    // once.
    EXPECT_EQ(effects_.timerCalls, (std::vector<P>{{WatchTimer::Connection, false},
                                                   {WatchTimer::Clock, false},
                                                   {WatchTimer::RouterSearch, false}}));
    EXPECT_EQ(effects_.timeServerFills, 1);
    EXPECT_EQ(effects_.historyRecreations, std::vector<int>{80});
    // Loading alone never creates the file.
    EXPECT_FALSE(std::filesystem::exists(file()));
}

// Even an existing empty file and a save of another group get Ver first, under [Standard], before
// the [Watch] section.
TEST_F(SettingsStore, EverySaveWritesVerFirstEvenIntoAnEmptyFile) {
    writeFile("");
    EXPECT_EQ(settings_.SaveWatch(), 0);
    const std::string head =
        "[Standard]\r\nVer=\xca\xde\xb0\xbc\xde\xae\xdd 1.2.0\r\n[Watch]\r\nWatch=0\r\n";
    EXPECT_EQ(readBytes(file()).substr(0, head.size()), head);
}

TEST_F(SettingsStore, SavesWriteTheWholeSectionInOrder) {
    ASSERT_EQ(loadAll(), 0);
    ASSERT_EQ(settings_.SaveOther(), 0);
    // The whole section is written, defaults included, in a fixed key order, after the Ver
    // section.
    EXPECT_EQ(readBytes(file()),
              "[Standard]\r\nVer=\xca\xde\xb0\xbc\xde\xae\xdd 1.2.0\r\n"
              "[Other]\r\nLOG=0\r\nHyouzi=0\r\nTopDisp1=0\r\nTopDisp2=1\r\nMonitorAutoSave=0\r\n"
              "MonitorPoint1=0\r\nMonitorPoint2=0\r\nMonitorPoint3=6000\r\nMonitorPoint4=1500\r\n"
              "MonitorKakushi=0\r\nMonitorMaxNewSort=1\r\nMonitorPoint=80\r\nMonitorType1=-1\r\n"
              "MonitorType2=0\r\nMonitorType3=0\r\n");
    ASSERT_EQ(settings_.SaveConnectionStart(), 0);
    std::string bytes = readBytes(file());
    // The newline before StartDirData1 keeps the search from matching inside "CStartDirData1=";
    // the flags come first, then the paths, then the options.
    std::size_t c1 = bytes.find("CStartDirData1="), c5 = bytes.find("CStartDirData5=");
    std::size_t d1 = bytes.find("\nStartDirData1="), o5 = bytes.find("StartOptData5=");
    EXPECT_TRUE(c1 < c5 && c5 < d1 && d1 < o5) << bytes;
    // A second save replaces Ver inside the existing [Standard] section instead of adding another
    // one.
    EXPECT_EQ(bytes.find("[Standard]"), bytes.rfind("[Standard]")) << "Ver is replaced, not added";
}

TEST_F(SettingsStore, PasswordIsStoredEncodedAndLoadsBackPlain) {
    settings_.ConnectionStart.FTPPassword = "abc";
    ASSERT_EQ(settings_.SaveConnectionStart(), 0);
    // The file holds the encoded form, not the plain text.
    EXPECT_NE(readBytes(file()).find("\r\nFTPPassword=126366\r\n"), std::string::npos);
    settings_.ConnectionStart.FTPPassword = "changed";
    // The load decodes the stored form and overwrites the changed in-memory value.
    EXPECT_EQ(settings_.LoadConnectionStart(), 0);
    EXPECT_EQ(settings_.ConnectionStart.FTPPassword, "abc");

    settings_.ConnectionStart.FTPPassword = "";
    ASSERT_EQ(settings_.SaveConnectionStart(), 0);
    // An empty password is stored as an empty value.
    EXPECT_NE(readBytes(file()).find("\r\nFTPPassword=\r\n"), std::string::npos);
}

TEST_F(SettingsStore, NewlyCreatedFileIsOwnerOnly) {
    settings_.SaveStandard();
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A stored -1 for RasType1 is taken as it is, with status 0, and the keys around it are read too.
TEST_F(SettingsStore, RasType1ChoosesTheFourthDialEntry) {
    writeFile("[Standard]\r\nIspType1=0\r\nRasType1=-1\r\nUseNumber=3\r\n");
    EXPECT_EQ(settings_.LoadStandard(), 0);
    EXPECT_EQ(settings_.Standard.RasType1, -1);
    EXPECT_EQ(settings_.Standard.IspType1, 0);
    EXPECT_EQ(settings_.Standard.UseNumber, 3);
}

// 70000 does not fit 16 bits: the load returns -1, WatchTime takes its default 600 rather than the
// 5 it held, and later keys such as Zisa are still read. The load's effects still run: Watch=1
// arms the Connection timer.
TEST_F(SettingsStore, OutOfRangeWatchTimeTakesItsDefaultAndTheLoadGoesOn) {
    settings_.Watch.WatchTime = 5;
    settings_.Watch.Zisa = 4;
    writeFile("[Watch]\r\nWatch=1\r\nTerehoSts=1\r\nWatchTime=70000\r\nZisa=2\r\n");
    EXPECT_EQ(settings_.LoadWatch(), -1);
    EXPECT_EQ(settings_.Watch.Watch, 1);
    EXPECT_EQ(settings_.Watch.TerehoSts, 1);
    EXPECT_EQ(settings_.Watch.WatchTime, 600);
    EXPECT_EQ(settings_.Watch.Zisa, 2);
    EXPECT_EQ(settings_.Watch.WatchTime2, 600);
    EXPECT_EQ(effects_.timeServerFills, 1);
    ASSERT_FALSE(effects_.timerCalls.empty());
    EXPECT_EQ(effects_.timerCalls[0], std::make_pair(WatchTimer::Connection, true));
}

// LOG is set to 7 before each load, so the checked value can only come from the load. Out of range
// gives status -1 and 0; "4294967296" stays out of range because the number is read in 64 bits.
// Blanks, letters and "0x10" read as 0 with status 0; "42A" takes its leading 42.
TEST_F(SettingsStore, SixteenBitRangeEdges) {
    const struct {
        const char *stored;
        std::int16_t status;
        std::int16_t value;
    } cases[] = {
        // Out of range: the default, 0, not what the field held before.
        {"32767", 0, 32767}, {"-32768", 0, -32768}, {"32768", -1, 0},
        {"-32769", -1, 0},   {"4294967296", -1, 0}, // Windows would wrap this to 0 and take it
        {"", 0, 0},          {"   ", 0, 0},         {"abc", 0, 0},
        {"42A", 0, 42},      {"0x10", 0, 0},
    };
    for (const auto &c : cases) {
        writeFile(std::string("[Other]\r\nLOG=") + c.stored + "\r\n");
        settings_.Other.LOG = 7;
        EXPECT_EQ(settings_.LoadOther(), c.status) << c.stored;
        EXPECT_EQ(settings_.Other.LOG, c.value) << c.stored;
    }
}

// MonitorPoint1 to MonitorPoint4 are 32-bit, so -70000 and 2147483647 are accepted and passed to
// the geometry effect as left and width; the missing MonitorPoint4 gives height 1500. 3000000000
// exceeds 32 bits: status -1 and left 0, yet the geometry is still reported with top 45 from the
// key after it.
TEST_F(SettingsStore, MonitorGeometryIsThirtyTwoBit) {
    writeFile("[Other]\r\nMonitorPoint1=-70000\r\nMonitorPoint3=2147483647\r\n");
    EXPECT_EQ(settings_.LoadOther(), 0);
    EXPECT_EQ(settings_.Other.MonitorPoint1, -70000);
    ASSERT_EQ(effects_.geometries.size(), 1u);
    EXPECT_EQ(effects_.geometries[0].left, -70000);
    EXPECT_EQ(effects_.geometries[0].width, 2147483647);
    EXPECT_EQ(effects_.geometries[0].height, 1500);

    writeFile("[Other]\r\nMonitorPoint1=3000000000\r\nMonitorPoint2=45\r\n");
    EXPECT_EQ(settings_.LoadOther(), -1);
    EXPECT_EQ(settings_.Other.MonitorPoint1, 0);
    ASSERT_EQ(effects_.geometries.size(), 2u);
    EXPECT_EQ(effects_.geometries[1].left, 0);
    EXPECT_EQ(effects_.geometries[1].top, 45);
}

// One bad number must not cost the keys after it: the save that follows (the options dialog's,
// or the monitor's geometry, which saves [Other] without any dialog) writes the whole section.
TEST_F(SettingsStore, ABadNumberThenASaveKeepsEveryOtherKeyOfItsSection) {
    const std::string connectionStart =
        "[ConnectionStart]\r\nStart=1\r\nEnd=1\r\nTerehoStart=0\r\nTime=40000\r\n"
        "CStartDirData1=1\r\nCStartDirData2=0\r\nCStartDirData3=1\r\nCStartDirData4=0\r\n"
        "CStartDirData5=0\r\nStartDirData1=/usr/bin/mailer\r\nStartDirData2=/opt/a\r\n"
        "StartDirData3=/opt/b\r\nStartDirData4=/opt/c\r\nStartDirData5=/opt/d\r\n"
        "StartOptData1=-q\r\nStartOptData2=\r\nStartOptData3=x y\r\nStartOptData4=\r\n"
        "StartOptData5=\r\nGoStart=1\r\nGoEnd=0\r\nStartMunDisp=1\r\nFTP=1\r\n"
        "TerehoStartFTP=0\r\nFTPName=user\r\nFTPPassword=126366\r\nFTPHOST=ftp.example\r\n"
        "FTPll=/pub\r\nFTPPORT=2121\r\nFTPFileName=page.html\r\nFTPFontColor=&H00FFFFFF\r\n"
        "FTPBackColor=255\r\nFTPGotoIpPage=1\r\nFTPAutoGoto=1\r\n";
    const std::string other =
        "[Other]\r\nLOG=1\r\nHyouzi=1\r\nTopDisp1=99999\r\nTopDisp2=0\r\nMonitorAutoSave=1\r\n"
        "MonitorPoint1=300\r\nMonitorPoint2=-45\r\nMonitorPoint3=7000\r\nMonitorPoint4=1200\r\n"
        "MonitorKakushi=1\r\nMonitorMaxNewSort=0\r\nMonitorPoint=120\r\nMonitorType1=0\r\n"
        "MonitorType2=-1\r\nMonitorType3=0\r\n";
    const std::string ver = "[Standard]\r\nVer=\xca\xde\xb0\xbc\xde\xae\xdd 1.2.0\r\n";
    // Each case pairs a load and a save of one section, held as member pointers, with the bad line
    // and the line the save writes in its place.
    const struct {
        const char *name;
        std::string file;
        std::int16_t (Settings::*load)();
        std::int16_t (Settings::*save)();
        const char *bad;
        const char *taken;
    } cases[] = {
        {"Time", connectionStart, &Settings::LoadConnectionStart, &Settings::SaveConnectionStart,
         "Time=40000\r\n", "Time=0\r\n"},
        {"TopDisp1", other, &Settings::LoadOther, &Settings::SaveOther, "TopDisp1=99999\r\n",
         "TopDisp1=0\r\n"},
    };
    for (const auto &c : cases) {
        writeFile(c.file);
        // The load reports the bad key yet keeps every other key of the section, so the save
        // writes the section back unchanged except for that key, now 0.
        EXPECT_EQ((settings_.*c.load)(), -1) << c.name;
        ASSERT_EQ((settings_.*c.save)(), 0) << c.name;
        std::string expected = c.file;
        expected.replace(expected.find(c.bad), std::strlen(c.bad), c.taken);
        // The file had no [Standard] section, so the save adds Ver after the section it wrote.
        EXPECT_EQ(readBytes(file()), expected + ver) << c.name;
    }
    // These fields come from the first case and survive the second case's load, which reads only
    // [Other].
    EXPECT_EQ(settings_.ConnectionStart.FTPPassword, "abc");
    EXPECT_EQ(settings_.ConnectionStart.StartDirData[0], "/usr/bin/mailer");
    // Only the [ConnectionStart] load builds the start menu; the [Other] load's MonitorPoint=120
    // recreates the history once.
    EXPECT_EQ(effects_.startMenus.size(), 1u) << "the load's effects are applied";
    EXPECT_EQ(effects_.historyRecreations, std::vector<int>{120});
}

// An empty value reads as 0 or empty text, not the default; only the absent STime gets its default
// 3.
TEST_F(SettingsStore, EmptyValuesReadAsZeroOrEmptyNotTheDefault) {
    writeFile("[Standard]\r\nCount=\r\nAutoStart=\r\nStartTime=\r\n");
    EXPECT_EQ(settings_.LoadStandard(), 0);
    EXPECT_EQ(settings_.Standard.Count, "");
    EXPECT_EQ(settings_.Standard.AutoStart, 0);
    EXPECT_EQ(settings_.Standard.StartTime, "");
    EXPECT_EQ(settings_.Standard.STime, 3);
}

// The long path comes back whole, with no 80-byte cut; blanks around a value are trimmed, one
// enclosing pair of quotes is removed with the blanks inside it, and the two-byte sequence becomes
// the text shown.
TEST_F(SettingsStore, TextsAreTrimmedAndDecodedButNotCut) {
    std::string longPath = "/srv/" + std::string(120, 'p') + "/tool";
    writeFile("[ConnectionStart]\r\nStartDirData1=" + longPath +
              "\r\nFTPName=  \x82\xa0 \r\n"
              "FTPll=\" /pub \"\r\n");
    EXPECT_EQ(settings_.LoadConnectionStart(), 0);
    EXPECT_EQ(settings_.ConnectionStart.StartDirData[0], longPath);
    EXPECT_EQ(settings_.ConnectionStart.FTPName, "あ");
    EXPECT_EQ(settings_.ConnectionStart.FTPll, "/pub");
}

// A value is read up to its first NUL; blanks that then end it are not part of it, or the save
// would write a text that the next load reads shorter.
TEST_F(SettingsStore, TextCutAtANulLosesTheBlanksBeforeItAndReadsBackTheSame) {
    const struct {
        std::string stored;
        const char *loaded;
    } cases[] = {
        {std::string("10.0.0.1\f\0\xff\xff", 12), "10.0.0.1"},
        {std::string("10.0.0.1 \t\v\0x", 13), "10.0.0.1"},
        {std::string("\0 10.0.0.1", 10), ""},
        {std::string("a\tb\0", 4), "a\tb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.loaded);
        // Bare CR ends lines too, so [Standard] is found after the [Other] lines.
        writeFile("[Other]\rX=1\r[Standard]\r\nIP=" + c.stored + "\r\n");
        ASSERT_EQ(settings_.LoadStandard(), 0);
        EXPECT_EQ(settings_.Standard.IP, c.loaded);
        ASSERT_EQ(settings_.SaveStandard(), 0);
        // The field is changed so the second load is shown to set it.
        settings_.Standard.IP = "unchanged";
        ASSERT_EQ(settings_.LoadStandard(), 0);
        EXPECT_EQ(settings_.Standard.IP, c.loaded);
    }
}

TEST_F(SettingsStore, QuotedTextsSurviveASaveAndLoad) {
    // Values that start and end with quotes, or are a lone quote, must come back exactly, although
    // a load removes one enclosing pair of quotes.
    const std::string options[] = {"\"my file.txt\"", "'x'", "\"", "\"a\" \"b\""};
    for (const std::string &o : options) {
        settings_.ConnectionStart.StartOptData[0] = o;
        ASSERT_EQ(settings_.SaveConnectionStart(), 0);
        settings_.ConnectionStart.StartOptData[0].clear();
        ASSERT_EQ(settings_.LoadConnectionStart(), 0);
        EXPECT_EQ(settings_.ConnectionStart.StartOptData[0], o);
    }
}

// A stored password that cannot be decoded reads as empty, not as the previous value; the load
// returns -1 but still reads FTPHOST after it and builds the start menu.
TEST_F(SettingsStore, UndecodablePasswordReadsEmptyAndTheLoadGoesOn) {
    settings_.ConnectionStart.FTPHOST = "previous";
    settings_.ConnectionStart.FTPPassword = "previous";
    writeFile("[ConnectionStart]\r\nFTPName=new\r\nFTPPassword=12G366\r\nFTPHOST=later\r\n");
    EXPECT_EQ(settings_.LoadConnectionStart(), -1);
    EXPECT_EQ(settings_.ConnectionStart.FTPName, "new");
    EXPECT_EQ(settings_.ConnectionStart.FTPPassword, "");
    EXPECT_EQ(settings_.ConnectionStart.FTPHOST, "later");
    EXPECT_EQ(effects_.startMenus.size(), 1u);
}

TEST_F(SettingsStore, ErrorsInOneGroupLeaveTheOthersLoading) {
    // STime=99999 fails [Standard] only; [PopMun] loads with status 0 and passes Monitor=1 to the
    // popup menu.
    writeFile("[Standard]\r\nSTime=99999\r\n[PopMun]\r\nMonitor=1\r\n");
    EXPECT_EQ(settings_.LoadStandard(), -1);
    EXPECT_EQ(settings_.Standard.AutoStart, 1);
    EXPECT_EQ(settings_.Standard.STime, 3) << "the bad key takes its default";
    EXPECT_EQ(settings_.Standard.StartTime, "2300") << "and the keys after it are read";
    EXPECT_EQ(settings_.LoadPopMun(), 0);
    EXPECT_TRUE(settings_.PopMun.Monitor == 1 && effects_.popupMenus.at(0).monitor);
}

TEST_F(SettingsStore, LoadWatchArmsAndStopsEachTimerBySwitch) {
    // Watch=1 arms the Connection timer, Watch2=0 stops the Clock timer and CorvastineWatch=-1
    // counts as on, arming RouterSearch.
    writeFile("[Watch]\r\nWatch=1\r\nWatch2=0\r\nCorvastineWatch=-1\r\n");
    EXPECT_EQ(settings_.LoadWatch(), 0);
    using P = std::pair<WatchTimer, bool>;
    EXPECT_EQ(effects_.timerCalls, (std::vector<P>{{WatchTimer::Connection, true},
                                                   {WatchTimer::Clock, false},
                                                   {WatchTimer::RouterSearch, true}}));
    EXPECT_EQ(effects_.timeServerFills, 1);
}

// An entry is shown only when its path names an existing file; a folder or a missing path leaves
// the slot empty, and a shown entry carries the last path component.
TEST_F(SettingsStore, FolderOrMissingFileHidesItsStartMenuEntry) {
    std::filesystem::create_directories(folder_.path() / "tools");
    writeBytes(folder_.path() / "tools" / "mailer", "x");
    const struct {
        std::string path;
        bool shown;
    } cases[] = {
        {(folder_.path() / "tools").string(), false},
        {(folder_.path() / "tools" / "gone").string(), false},
        {(folder_.path() / "tools" / "mailer").string(), true},
    };
    for (const auto &c : cases) {
        writeFile("[ConnectionStart]\r\nCStartDirData1=1\r\nStartDirData1=" + c.path + "\r\n");
        ASSERT_EQ(settings_.LoadConnectionStart(), 0);
        EXPECT_EQ(effects_.startMenus.back().programs[0].has_value(), c.shown) << c.path;
    }
    EXPECT_EQ(effects_.startMenus.back().programs[0], "mailer");
}

TEST_F(SettingsStore, RegisteredProgramDefaultIsTheFolderWithoutTrailingSeparator) {
    FakeEffects effects;
    Settings withSlash(folder_.path().string() + "/", ProgramVersion{1, 2, 0}, effects);
    ASSERT_EQ(withSlash.LoadConnectionStart(), 0);
    // A trailing separator is dropped both from the default program path (the fifth entry) and
    // from the settings file path.
    EXPECT_EQ(withSlash.ConnectionStart.StartDirData[4], folder_.path().string());
    EXPECT_EQ(withSlash.settingsPath(), file().string());
    EXPECT_EQ(settings_.settingsPath(), file().string());
}

// The first load recreates the history for 80; saving and reloading the same value does not, and
// only the change to 120 does. The geometry is still reported on all three loads.
TEST_F(SettingsStore, HistoryIsRecreatedOnlyWhenMonitorPointChanges) {
    ASSERT_EQ(settings_.LoadOther(), 0);
    EXPECT_EQ(effects_.historyRecreations, std::vector<int>{80});
    ASSERT_EQ(settings_.SaveOther(), 0);
    ASSERT_EQ(settings_.LoadOther(), 0);
    EXPECT_EQ(effects_.historyRecreations, std::vector<int>{80});
    settings_.Other.MonitorPoint = 120;
    ASSERT_EQ(settings_.SaveOther(), 0);
    ASSERT_EQ(settings_.LoadOther(), 0);
    EXPECT_EQ(effects_.historyRecreations, (std::vector<int>{80, 120}));
    EXPECT_EQ(effects_.geometries.size(), 3u) << "the geometry is copied on every load";
}

TEST_F(SettingsStore, NegativeMonitorPointKeepsTheHistory) {
    writeFile("[Other]\r\nMonitorPoint=-5\r\n");
    // A negative MonitorPoint is refused with -1 and the history is kept.
    EXPECT_EQ(settings_.LoadOther(), -1);
    EXPECT_TRUE(effects_.historyRecreations.empty());
}

TEST_F(SettingsStore, SaveKeepsTheRestOfTheFile) {
    // Comments, other sections, blanks around "=" and blank lines are kept byte for byte; only the
    // [Standard] section between them is rewritten.
    const std::string head = "; kept\r\n[Mine]\r\nx = 1\r\n\r\n[Standard]\r\nCount=4\r\n";
    const std::string tail = "\r\n[Other]\r\nLOG=1\r\n";
    writeFile(head + tail);
    settings_.LoadStandard();
    ASSERT_EQ(settings_.SaveStandard(), 0);
    std::string bytes = readBytes(file());
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST_F(SettingsStore, UnwritableFileGivesMinusOneAndKeepsTheFields) {
    // A folder in the file's place cannot be written even by root.
    std::filesystem::create_directories(file());
    settings_.Watch.Watch = 1;
    EXPECT_EQ(settings_.SaveWatch(), -1);
    EXPECT_EQ(settings_.Watch.Watch, 1);
    EXPECT_EQ(settings_.LoadWatch(), 0) << "an unreadable file reads as missing";
    EXPECT_EQ(settings_.Watch.Watch, 0);
    EXPECT_EQ(settings_.Watch.WatchTime, 600);
    ASSERT_EQ(effects_.refusals.size(), 1u) << "said once, by the save that found it";
    EXPECT_EQ(effects_.refusals[0].first, file().string());
    EXPECT_EQ(effects_.refusals[0].second, FileRefusal::NotRegularFile);
}

TEST_F(SettingsStore, TextWithoutShiftJisFormIsNotWrittenAndTheRestIs) {
    writeFile("[Standard]\r\nIP=192.168.1.1\r\n");
    settings_.LoadStandard();
    // A four-byte UTF-8 character has no form in the file's encoding: the save returns -1 and IP
    // keeps its stored value, yet AutoStart=0 (its default is 1) is written.
    settings_.Standard.IP = "\xF0\x9F\x98\x80";
    settings_.Standard.AutoStart = 0;
    EXPECT_EQ(settings_.SaveStandard(), -1);
    settings_.LoadStandard();
    EXPECT_EQ(settings_.Standard.IP, "192.168.1.1");
    EXPECT_EQ(settings_.Standard.AutoStart, 0);
}

// ClockMaxStep, a key of this version: 60 when missing, and in the file only while it is not 60,
// so that the section of a user who never changes it stays as an older version wrote it.
TEST_F(SettingsStore, ClockMaxStepIsStoredOnlyWhenNotSixty) {
    // ClockMaxStep defaults to 60 and is left out of the file at 60. At 5 it is written right
    // after CorvastineWatchTime and read back, and setting 60 again removes the line, giving the
    // earlier bytes exactly.
    ASSERT_EQ(loadAll(), 0);
    EXPECT_EQ(settings_.Watch.ClockMaxStep, 60);
    ASSERT_EQ(settings_.SaveWatch(), 0);
    EXPECT_EQ(readBytes(file()).find("ClockMaxStep"), std::string::npos);
    const std::string withoutKey = readBytes(file());

    settings_.Watch.ClockMaxStep = 5;
    ASSERT_EQ(settings_.SaveWatch(), 0);
    EXPECT_NE(readBytes(file()).find("CorvastineWatchTime=30\r\nClockMaxStep=5\r\n"),
              std::string::npos);
    settings_.Watch.ClockMaxStep = 60;
    ASSERT_EQ(settings_.LoadWatch(), 0);
    EXPECT_EQ(settings_.Watch.ClockMaxStep, 5);

    settings_.Watch.ClockMaxStep = 60;
    ASSERT_EQ(settings_.SaveWatch(), 0);
    EXPECT_EQ(readBytes(file()), withoutKey);
}

} // namespace
