/*
 * Drives the main window's スタート submenu through a real settings store. A test writes InitData.ini
 * in Shift-JIS with CR LF line ends, a Load call reads one section, the store's effects rebuild
 * the menu, and ConnectProgramMenu hands each triggered entry to RegisteredPrograms. The launcher
 * and timer behind the programs only record what they are asked, so a test reads back the started
 * paths with their options, the pids asked to close and the timer periods. The last test puts a
 * folder where the settings file should be and checks the single refusal message.
 */
#include "cp932.h"
#include "frm_main.h"
#include "menu_settings_effects.h"
#include "program_menu.h"
#include "program_settings_view.h"
#include "registered_programs.h"
#include "settings.h"
#include "settings_refusal_text.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo {
namespace {

// Hands out pids from 501 upward in launch order, counting every launch in the fixture, and
// reports every path as a plain file.
class RecordingLauncher : public ProgramLauncher {
  public:
    std::int32_t launch(const QString &path, const QString &options) override {
        launched << path + QStringLiteral("|") + options;
        return 500 + static_cast<std::int32_t>(launched.size());
    }
    bool isPlainFile(const QString &) const override { return true; }
    void askToClose(const std::vector<std::int32_t> &pids) override { closed.push_back(pids); }
    QStringList launched;
    std::vector<std::vector<std::int32_t>> closed;
};

// Records each period it is given and never fires.
class RecordingTimer : public LaunchTimer {
  public:
    void setPeriod(int periodMs) override { periods.push_back(periodMs); }
    std::vector<int> periods;
};

// The window, the settings store it takes its menus from, and the programs behind the menu.
struct MenuFixture {
    QTemporaryDir folder;
    FrmMain window;
    MenuSettingsEffects effects{window};
    settings::Settings store{folder.path().toStdString(), settings::ProgramVersion{1, 2, 0},
                             effects};
    ProgramSettingsView programSettings{store};
    RecordingLauncher launcher;
    RecordingTimer timer;
    // The programs read their slots from the store through programSettings, so every Load of the
    // store changes what the menu entries start.
    RegisteredPrograms programs{RegisteredPrograms::Ports{launcher, timer, programSettings}};

    MenuFixture() { ConnectProgramMenu(window, programs); }

    // Creates an empty file in the folder and returns its full path; a failed open is reported,
    // but the path is still returned.
    QString file(const QString &name) {
        QFile f(folder.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }
    // InitData.ini as Windows writes it: Shift-JIS, CR LF.
    void writeSettings(const QString &text) {
        QString crlf = text;
        crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        const auto bytes = settings::cp932::fromUtf8(crlf.toStdString());
        ASSERT_TRUE(bytes.has_value());
        QFile ini(folder.filePath(QStringLiteral("InitData.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(bytes->data(), static_cast<qint64>(bytes->size()));
    }
    QAction *action(const char *name) const {
        return window.findChild<QAction *>(QString::fromLatin1(name));
    }
    // The visible entries of the "スタート" submenu, by caption, "-" for a separator.
    QStringList shownEntries() const {
        QStringList out;
        // Hidden actions are skipped, so the list holds what the user sees, not everything the
        // menu holds.
        for (const QAction *a : window.findChild<QMenu *>(QStringLiteral("munStart"))->actions())
            if (a->isVisible()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
};

TEST(ProgramMenuTest, EntriesShowTheRegisteredFilesByNameAndStartTheirSlot) {
    MenuFixture f;
    const QString editor = f.file(QStringLiteral("editor"));
    const QString notListed = f.file(QStringLiteral("not-listed"));
    const QString mail = f.file(QStringLiteral("メール 送信"));
    QDir(f.folder.path()).mkdir(QStringLiteral("folder"));
    // Slot 2 is turned off, slot 3 names a folder and slot 5 a file that was never created. The
    // menu below shows only slots 1 and 4, each by its file name without the folder.
    f.writeSettings(QStringLiteral("[ConnectionStart]\n"
                                   "Start=1\nEnd=1\nGoStart=1\nGoEnd=1\n"
                                   "CStartDirData1=1\nStartDirData1=%1\nStartOptData1=-n 'a b'\n"
                                   "CStartDirData2=0\nStartDirData2=%2\n"
                                   "CStartDirData3=1\nStartDirData3=%3\n"
                                   "CStartDirData4=1\nStartDirData4=%4\n"
                                   "CStartDirData5=1\nStartDirData5=%5\n")
                        .arg(editor, notListed, f.folder.filePath(QStringLiteral("folder")), mail,
                             f.folder.filePath(QStringLiteral("gone"))));
    ASSERT_EQ(f.store.LoadConnectionStart(), 0);

    EXPECT_EQ(
        f.shownEntries(),
        (QStringList{QStringLiteral("-"), QStringLiteral("editor"), QStringLiteral("メール 送信"),
                     QStringLiteral("-"), QStringLiteral("連動起動"), QStringLiteral("連動終了")}));
    for (const char *name : {"munProgram1", "munProgram4", "munGoStart", "munGoEnd"})
        EXPECT_TRUE(f.action(name)->isEnabled()) << name;

    // Triggered as 4 and then 1, so mail gets pid 501 and editor 502; an empty option still leaves
    // the | separator in the record.
    f.action("munProgram4")->trigger();
    f.action("munProgram1")->trigger();
    EXPECT_EQ(f.launcher.launched,
              (QStringList{mail + QStringLiteral("|"), editor + QStringLiteral("|-n 'a b'")}));
    // Here 連動起動 only sets the launch timer to 1000 ms, and since the recording timer never fires,
    // nothing more is launched.
    f.action("munGoStart")->trigger();
    EXPECT_EQ(f.timer.periods, std::vector<int>{1000});
    // 連動終了 asks to close both started programs in one call, the last one started first: 502, then
    // 501.
    f.action("munGoEnd")->trigger();
    EXPECT_EQ(f.launcher.closed, (std::vector<std::vector<std::int32_t>>{{502, 501}}));
}

// Each case gets a fresh fixture with slot 1 naming an existing file, followed by its own keys.
// Start=0 leaves only the leading separator, End=0 drops 連動終了, both Go keys at 0 drop both Go
// entries and their separator, and StartMunDisp=1 lists slot 1 even though CStartDirData1=0.
TEST(ProgramMenuTest, TheSettingsHideWhatTheyTurnOff) {
    const struct Case {
        const char *what;
        const char *keys;
        QStringList shown;
    } cases[] = {
        {"launching off hides every entry",
         "CStartDirData1=1\nStart=0\nEnd=1\nGoStart=1\nGoEnd=1\n",
         {QStringLiteral("-")}},
        {"連動終了 needs End",
         "CStartDirData1=1\nStart=1\nEnd=0\nGoStart=1\nGoEnd=1\n",
         {QStringLiteral("-"), QStringLiteral("editor"), QStringLiteral("-"),
          QStringLiteral("連動起動")}},
        {"neither Go key",
         "CStartDirData1=1\nStart=1\nEnd=1\nGoStart=0\nGoEnd=0\n",
         {QStringLiteral("-"), QStringLiteral("editor")}},
        {"the full list shows a slot that is off",
         "CStartDirData1=0\nStart=1\nStartMunDisp=1\n",
         {QStringLiteral("-"), QStringLiteral("editor")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MenuFixture f;
        const QString editor = f.file(QStringLiteral("editor"));
        f.writeSettings(QStringLiteral("[ConnectionStart]\nStartDirData1=%1\n").arg(editor) +
                        QString::fromLatin1(c.keys));
        ASSERT_EQ(f.store.LoadConnectionStart(), 0);
        EXPECT_EQ(f.shownEntries(), c.shown);
    }
}

TEST(ProgramMenuTest, PopMunStartShowsOrHidesTheWholeSubmenu) {
    // Only Start=1 shows the submenu entry and its separator; 0 and 2 both hide them.
    for (int start : {1, 0, 2}) {
        SCOPED_TRACE(start);
        MenuFixture f;
        f.writeSettings(QStringLiteral("[PopMun]\nStart=%1\n").arg(start));
        ASSERT_EQ(f.store.LoadPopMun(), 0);
        EXPECT_EQ(f.action("munStartEntry")->isVisible(), start == 1);
        EXPECT_EQ(f.action("munSep1")->isVisible(), start == 1);
    }
}

// A settings path that is no settings file (here a folder) is reported through the program's
// effects once, by a message that names the file and says the defaults are used.
TEST(SettingsRefusal, TheProgramHearsOnceAndTheMessageNamesTheFile) {
    MenuFixture f;
    const QString path = f.folder.filePath(QStringLiteral("InitData.ini"));
    // The settings path is made a folder, so every Load or Save meets something that is not a
    // regular file.
    ASSERT_TRUE(QDir().mkpath(path));
    std::vector<QString> told;
    f.effects.fileRefused = [&](const std::string &p, settings::FileRefusal why) {
        told.push_back(SettingsRefusalText(p, why));
    };
    // The loads fall back to defaults and return 0 and the save returns -1, yet over all three
    // calls the effect is told only once.
    EXPECT_EQ(f.store.LoadStandard(), 0);
    EXPECT_EQ(f.store.LoadPopMun(), 0);
    EXPECT_EQ(f.store.SaveOther(), -1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].contains(path)) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("通常のファイルではありません")));
    EXPECT_TRUE(told[0].contains(QStringLiteral("既定の設定で動作します")));
    // The text for a file that is too large names the 1 MiB limit.
    EXPECT_TRUE(SettingsRefusalText("/x/InitData.ini", settings::FileRefusal::TooLarge)
                    .contains(QStringLiteral("1MiBを超えています")));
    EXPECT_TRUE(QFileInfo(path).isDir()) << "left as it was";
}

} // namespace
} // namespace tarvo
