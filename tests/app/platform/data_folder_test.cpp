// Where the program keeps its files: beside itself when it can write there, in the user's
// configuration folder when it cannot. Settings saved by one run are read by the next.
#include "data_folder.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo {
namespace {

// The hooks overridden here do nothing, so Settings can load and save files without any window or
// timer behind it.
struct NoEffects : settings::SettingsEffects {
    void showStartMenu(const settings::StartMenuView &) override {}
    void fillTimeServerList() override {}
    void armWatchTimer(settings::WatchTimer) override {}
    void stopWatchTimer(settings::WatchTimer) override {}
    void showPopupMenus(const settings::PopupMenuView &) override {}
    void setMonitorGeometry(const settings::MonitorGeometry &) override {}
    void recreateTrafficHistory(int) override {}
    void settingsFileRefused(const std::string &, settings::FileRefusal) override {}
};

// Keeps the setuid, setgid and sticky bits as well as the permissions, so 01777 and 0777 differ. A
// failed stat is reported and yields 0 from the zeroed struct.
mode_t modeOf(const QString &path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// One start of the program: the folder is chosen, the settings are loaded, changed and saved.
// Returns the folder chosen and what the load found in `IP` before the change.
std::pair<QString, std::string> run(const QString &programFolder, const QProcessEnvironment &env,
                                    const std::string &newIp) {
    // Each call builds a fresh Settings on the chosen folder, so a second call can only see the
    // first one's IP through the file it saved.
    const QString data = ChooseDataFolder(programFolder, env);
    NoEffects effects;
    settings::Settings store(data.toStdString(), programFolder.toStdString(), {1, 2, 0}, effects);
    EXPECT_EQ(store.LoadStandard(), 0);
    EXPECT_EQ(store.LoadConnectionStart(), 0);
    const std::string found = store.Standard.IP;
    store.Standard.IP = newIp;
    EXPECT_EQ(store.SaveStandard(), 0);
    // Registered programs still default to the program's own folder.
    EXPECT_EQ(store.ConnectionStart.StartDirData[0], programFolder.toStdString());
    return {data, found};
}

// `env` holds only HOME, pointing into the temporary folder, so the real user's home and XDG
// variables never decide a folder.
class DataFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program = home.path() + QStringLiteral("/opt/tarvo");
        ASSERT_TRUE(QDir().mkpath(program));
        env.insert(QStringLiteral("HOME"), home.path());
    }

    // Makes the program folder unwritable for this process: a read-only mount of it in a mount
    // namespace of the test's own when root (whom modes do not stop), its mode otherwise.
    void makeProgramFolderReadOnly() {
        const QByteArray path = QFile::encodeName(program);
        // Without root, mode 0555 is enough, because modes do stop a normal user.
        if (::geteuid() != 0) {
            ASSERT_EQ(::chmod(path.constData(), 0555), 0);
            return;
        }
        // GTEST_SKIP here only marks the test skipped and leaves this helper; each caller checks
        // IsSkipped and returns.
        if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace: " << errno;
        // Making / recursively private first keeps the bind mount below from propagating out of
        // the new namespace to the host.
        ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        // Binding the folder onto itself makes it a mount point of its own. A bind ignores
        // MS_RDONLY, so read-only takes a separate remount of that bind.
        ASSERT_EQ(::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr), 0);
        ASSERT_EQ(
            ::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr),
            0)
            << errno;
        mounted = true;
    }
    void TearDown() override {
        // A lazy unmount first, then 0700 again, so QTemporaryDir can delete the folder whichever
        // way it was made read-only.
        if (mounted) ::umount2(QFile::encodeName(program).constData(), MNT_DETACH);
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
    }

    QTemporaryDir home;
    QString program;
    QProcessEnvironment env;
    bool mounted = false;
};

TEST_F(DataFolderTest, AWritableProgramFolderKeepsTheFilesBesideTheProgram) {
    // The first run finds no file, gets the default and stays beside the program; the second reads
    // back the first run's value.
    EXPECT_EQ(run(program, env, "10.0.0.7"), std::make_pair(program, std::string("0.0.0.0")));
    EXPECT_EQ(run(program, env, "10.0.0.8").second, "10.0.0.7") << "the next run reads it back";
    EXPECT_TRUE(QFile::exists(program + QStringLiteral("/InitData.ini")));
    // Staying beside the program must create no configuration folder at all.
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/.config"))) << "nothing made";
}

// Root can write the folder the package manager installed the program into; the install's mark
// keeps the files out of it all the same.
TEST_F(DataFolderTest, AnInstalledCopyUsesTheConfigFolderEvenWhereItCouldWrite) {
    // An empty marker file is enough; IsWritableFolder is checked true next, so the marker alone
    // sends the files to the configuration folder.
    QFile marker(program + QStringLiteral("/installed-copy.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ASSERT_TRUE(IsWritableFolder(program));
    const QString config = home.path() + QStringLiteral("/.config/Tarvo");
    EXPECT_EQ(run(program, env, "10.0.0.7"), std::make_pair(config, std::string("0.0.0.0")));
    EXPECT_EQ(run(program, env, "10.0.0.8").second, "10.0.0.7");
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/InitData.ini")));
}

TEST_F(DataFolderTest, AReadOnlyProgramFolderUsesThePrivateConfigFolder) {
    makeProgramFolderReadOnly();
    if (IsSkipped()) return;
    ASSERT_FALSE(IsWritableFolder(program));
    const QString config = home.path() + QStringLiteral("/.config/Tarvo");

    EXPECT_EQ(run(program, env, "10.0.0.7"), std::make_pair(config, std::string("0.0.0.0")));
    // Both the configuration folder and the .config above it are created 0700.
    EXPECT_EQ(modeOf(config), 0700u);
    EXPECT_EQ(modeOf(home.path() + QStringLiteral("/.config")), 0700u);
    EXPECT_EQ(run(program, env, "10.0.0.8").second, "10.0.0.7") << "the next run reads it back";
    EXPECT_TRUE(QFile::exists(config + QStringLiteral("/InitData.ini")));
    EXPECT_TRUE(QDir(program).isEmpty()) << "nothing written beside the program";

    // $XDG_CONFIG_HOME, when set, is the configuration folder.
    QProcessEnvironment xdg = env;
    // XDG_CONFIG_HOME replaces $HOME/.config, and Tarvo is still appended to it.
    xdg.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/xdg"));
    EXPECT_EQ(ChooseDataFolder(program, xdg), home.path() + QStringLiteral("/xdg/Tarvo"));
}

// The configuration folder is held to the program folder's rule. A folder of the user's own is
// tightened at start, not at the next save; one of another user (root started with that user's
// HOME) or one others could swap is not used at all, and the reason is given.
TEST_F(DataFolderTest, TheConfigFolderIsTightenedOrRefusedAtStart) {
    makeProgramFolderReadOnly();
    if (IsSkipped()) return;
    // 65534 serves only as a uid other than the test's own, for chown, which needs root.
    constexpr uid_t kOther = 65534;
    const QByteArray planted = "[Standard]\r\nIP=6.6.6.6\r\n";
    const auto makeFile = [](const QString &path, const QByteArray &bytes, mode_t mode) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_EQ(::fchmod(file.handle(), mode), 0);
    };
    const auto chownAll = [](const QString &path) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOther, kOther), 0);
    };
    // `used` tells whether the configuration folder must be chosen, and `ipRead` is what the load
    // must find: the planted value when it was used, the default otherwise.
    const struct {
        const char *name;
        bool needsRoot;
        const char *home;      // relative to the test's folder
        const char *xdgConfig; // relative too; none: $HOME/.config
        std::function<void(const QString &home, const QString &config)> arrange;
        bool used;
        const char *ipRead;
    } cases[] = {
        {"the user's own folder 0770 with a settings file 0644 and a log 0640", false, "me",
         nullptr,
         [&](const QString &, const QString &config) {
             ASSERT_TRUE(QDir().mkpath(config));
             ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 0770), 0);
             makeFile(config + "/InitData.ini", planted, 0644);
             makeFile(config + "/Tarvo.log", "x", 0640);
         },
         true, "6.6.6.6"},
        {"another user's home with a settings file 0666", true, "alice", nullptr,
         [&](const QString &home, const QString &config) {
             ASSERT_TRUE(QDir().mkpath(config));
             makeFile(config + "/InitData.ini", planted, 0666);
             for (const QString &p : {home, home + "/.config", config, config + "/InitData.ini"})
                 chownAll(p);
         },
         false, "0.0.0.0"},
        {"another user's home without the folder yet", true, "bob", nullptr,
         [&](const QString &home, const QString &) {
             ASSERT_TRUE(QDir().mkpath(home + "/.config"));
             chownAll(home);
             chownAll(home + "/.config");
         },
         false, "0.0.0.0"},
        {"an XDG folder its group can write", false, "me", "me/xdg",
         [&](const QString &home, const QString &config) {
             ASSERT_TRUE(QDir().mkpath(config));
             makeFile(config + "/InitData.ini", planted, 0600);
             ASSERT_EQ(::chmod(QFile::encodeName(home + "/xdg").constData(), 0775), 0);
         },
         false, "0.0.0.0"},
    };
    // Root-only cases are skipped when not root; each case gets a fresh home at 0755 and an
    // environment holding only that HOME, plus XDG_CONFIG_HOME where the case names one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue;
        const QString userHome = home.path() + '/' + c.home;
        ASSERT_TRUE(QDir(userHome).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(userHome));
        ::chmod(QFile::encodeName(userHome).constData(), 0755);
        QProcessEnvironment userEnv;
        userEnv.insert(QStringLiteral("HOME"), userHome);
        QString config = userHome + QStringLiteral("/.config/Tarvo");
        if (c.xdgConfig != nullptr) {
            userEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + '/' + c.xdgConfig);
            config = home.path() + '/' + c.xdgConfig + QStringLiteral("/Tarvo");
        }
        c.arrange(userHome, config);
        // Existence and mode are taken before the choice, so a refused folder can be shown to be
        // neither made nor changed.
        const bool existed = QFileInfo::exists(config);
        const mode_t before = existed ? modeOf(config) : 0;

        QString refusal;
        const QString chosen = ChooseDataFolder(program, userEnv, &refusal);
        NoEffects effects;
        settings::Settings store(chosen.toStdString(), program.toStdString(), {1, 2, 0}, effects);
        // The load runs on whatever folder was chosen; a refused configuration folder leaves the
        // default IP, not the planted one.
        store.LoadStandard();
        EXPECT_EQ(store.Standard.IP, c.ipRead);
        if (c.used) {
            EXPECT_EQ(chosen, config);
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            // The used folder is tightened from 0770 to 0700, and its files from 0644 and 0640 to
            // 0600, before any save.
            EXPECT_EQ(modeOf(config), 0700u);
            EXPECT_EQ(modeOf(config + "/InitData.ini"), 0600u);
            EXPECT_EQ(modeOf(config + "/Tarvo.log"), 0600u);
            continue;
        }
        // The refusal must name the refused path, and a folder that existed keeps its mode and its
        // planted bytes.
        EXPECT_NE(chosen, config);
        EXPECT_TRUE(refusal.contains(config)) << refusal.toStdString();
        EXPECT_EQ(QFileInfo::exists(config), existed) << "nothing made";
        if (existed) {
            EXPECT_EQ(modeOf(config), before) << "nothing changed";
            QFile file(config + "/InitData.ini");
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), planted);
        }
    }
}

// tarvod's settings named by its unit: the files are closed at start, the folder is systemd's.
TEST_F(DataFolderTest, ASettingsFileNamedOnTheCommandLineIsClosedButNotItsFolder) {
    const QString folder = home.path() + QStringLiteral("/state");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    for (const char *name : {"InitData.ini", "Tarvo.log", "IPData.html"}) {
        QFile file(folder + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(::fchmod(file.handle(), 0644), 0);
    }
    // Only the settings and the log become 0600; IPData.html keeps 0644, and the folder itself
    // keeps 0755.
    TightenDataFiles(folder);
    EXPECT_EQ(modeOf(folder + QStringLiteral("/InitData.ini")), 0600u);
    EXPECT_EQ(modeOf(folder + QStringLiteral("/Tarvo.log")), 0600u);
    EXPECT_EQ(modeOf(folder + QStringLiteral("/IPData.html")), 0644u) << "published anyway";
    EXPECT_EQ(modeOf(folder), 0755u);
}

// A folder someone else could have put InitData.ini into is never read from: its registered
// programs would run as this user and its FTP host would collect the password.
TEST_F(DataFolderTest, AProgramFolderOthersCouldWriteIsNeitherReadNorWritten) {
    // Each case spoils a private program folder one way, then expects the run to move to the
    // configuration folder without reading or changing the planted file.
    constexpr uid_t kOther = 65534;
    const QByteArray folder = QFile::encodeName(program);
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
    const struct {
        const char *name;
        bool needsRoot;
        std::function<void()> arrange;
    } cases[] = {
        {"owned by another user", true,
         [&] { ASSERT_EQ(::chown(folder.constData(), kOther, kOther), 0); }},
        {"writable by its group", false, [&] { ASSERT_EQ(::chmod(folder.constData(), 0775), 0); }},
        {"writable by all, sticky", false,
         [&] { ASSERT_EQ(::chmod(folder.constData(), 01777), 0); }},
        {"a folder above writable by its group", false,
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(home.path() + "/opt").constData(), 0775), 0); }},
        {"the settings a link to another user's file", true,
         [&] {
             // The settings file is moved out, given to the other uid, and put back as a symlink
             // to it.
             ASSERT_TRUE(QDir().mkpath(elsewhere));
             ASSERT_TRUE(QFile::rename(program + "/InitData.ini", elsewhere + "/InitData.ini"));
             ASSERT_EQ(::chown(QFile::encodeName(elsewhere + "/InitData.ini").constData(), kOther,
                               kOther),
                       0);
             ASSERT_TRUE(QFile::link(elsewhere + "/InitData.ini", program + "/InitData.ini"));
         }},
        {"the settings another user's file", true,
         [&] {
             ASSERT_EQ(
                 ::chown(QFile::encodeName(program + "/InitData.ini").constData(), kOther, kOther),
                 0);
         }},
        {"the log writable by others", false,
         [&] {
             QFile log(program + QStringLiteral("/Tarvo.log"));
             ASSERT_TRUE(log.open(QIODevice::WriteOnly));
             ASSERT_EQ(::fchmod(log.handle(), 0666), 0);
         }},
    };
    // Every case must fall back here, reading the default and saving 0600.
    const QString config = home.path() + QStringLiteral("/.config/Tarvo");
    const QByteArray planted = "[Standard]\r\nIP=6.6.6.6\r\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue;
        // A fresh program folder with someone's settings in it, and no configuration yet.
        ASSERT_TRUE(QDir(home.path() + QStringLiteral("/opt")).removeRecursively());
        ASSERT_TRUE(QDir(home.path() + QStringLiteral("/.config")).removeRecursively());
        ASSERT_TRUE(QDir(elsewhere).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(program));
        ::chmod(QFile::encodeName(home.path() + "/opt").constData(), 0755);
        ::chmod(folder.constData(), 0755);
        {
            QFile file(program + QStringLiteral("/InitData.ini"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(planted);
            ::fchmod(file.handle(), 0600);
        }
        // The folder must pass before the case changes it, or a later refusal would prove nothing.
        ASSERT_TRUE(IsPrivateProgramFolder(program, env)) << "only the case makes it unsafe";
        c.arrange();
        EXPECT_FALSE(IsPrivateProgramFolder(program, env));
        EXPECT_EQ(run(program, env, "10.0.0.7"), std::make_pair(config, std::string("0.0.0.0")));
        EXPECT_EQ(modeOf(config + QStringLiteral("/InitData.ini")), 0600u);
        // canonicalFilePath follows a link, so the planted bytes are checked where they really
        // lie.
        QFile original(QFileInfo(program + QStringLiteral("/InitData.ini")).canonicalFilePath());
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(original.readAll(), planted) << "left as it was";
    }
}

// Above a folder of the user's, a sticky folder (as /tmp is) cannot have the folder swapped.
TEST_F(DataFolderTest, AStickyFolderAboveDoesNotMakeTheProgramFolderUnsafe) {
    // The 01777 folder above lets others create entries but not rename or remove the user's own
    // folder.
    ASSERT_EQ(::chmod(QFile::encodeName(home.path() + "/opt").constData(), 01777), 0);
    EXPECT_TRUE(IsPrivateProgramFolder(program, env));
    EXPECT_EQ(ChooseDataFolder(program, env), program);
}

TEST_F(DataFolderTest, WithoutAHomeTheProgramFolderIsAllThereIs) {
    makeProgramFolderReadOnly();
    if (IsSkipped()) return;
    // With no HOME there is nowhere else to go, so even a read-only program folder is returned.
    EXPECT_EQ(ChooseDataFolder(program, QProcessEnvironment()), program);
}

TEST_F(DataFolderTest, WithoutAHomeAFolderOthersCanWriteIsNotEvenRead) {
    // A 0777 folder with no HOME to fall back on yields kNoDataFolder instead of any folder.
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0777), 0);
    EXPECT_EQ(ChooseDataFolder(program, QProcessEnvironment()), QString::fromLatin1(kNoDataFolder));
}

} // namespace
} // namespace tarvo
