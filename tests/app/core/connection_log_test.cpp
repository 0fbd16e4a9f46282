/*
 * Checks the connection log: one CP932, CRLF-ended line per event, tagged [接続], [切断] or [障害], in
 * the form date/host/address and appended to Tarvo.log. LoggingServices forwards the core's
 * writeLog to a real ConnectionLog, so driving the core through connect, drop and hang-up writes
 * the real file. The file lands in the data folder, or in the program's folder when that is empty,
 * and is left with mode 0600. A folder it cannot write, a planted link, a FIFO or a full disk
 * loses the entry but never stops the sequence.
 */
#include "connection_log.h"
#include "core_fakes.h"
#include "cp932.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo::testing {
namespace {

// The log behind the core's sequences, in a folder of its own.
class LoggingServices : public FakeServices {
  public:
    // While this is null, only the fake's record of the kind is kept.
    ConnectionLog *log = nullptr;
    QString data; // empty: the program's folder
    QString dataFolder() const override { return data.isEmpty() ? folder : data; }
    void writeLog(LogKind kind) override {
        FakeServices::writeLog(kind);
        if (log) log->WriteLog(kind);
    }
};

// Converts the expected UTF-8 text to CP932 bytes so that it compares byte for byte with the file.
QByteArray sjis(const char *utf8) {
    return QByteArray::fromStdString(*settings::cp932::fromUtf8(utf8));
}

// A missing or unreadable file yields "<missing>", which matches no expected content.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Kinds 0, 1 and 7 select the three tags. Fields are zero-padded, and an empty address still
// leaves the trailing slash.
TEST(LogLineTest, IsCodePage932WithCrLfAndTheTagOfItsKind) {
    const QDateTime at(QDate(2004, 1, 2), QTime(23, 0, 5));
    EXPECT_EQ(LogLine(0, at, QStringLiteral("PC01"), QStringLiteral("203.0.113.5")),
              sjis("[接続]2004/01/02 23:00:05/PC01/203.0.113.5\r\n"));
    EXPECT_EQ(LogLine(1, QDateTime(QDate(2004, 12, 31), QTime(7, 5, 9)), QStringLiteral("pc"), {}),
              sjis("[切断]2004/12/31 07:05:09/pc/\r\n"));
    EXPECT_EQ(LogLine(7, at, QStringLiteral("ホスト"), QStringLiteral("0.0.0.0")),
              sjis("[障害]2004/01/02 23:00:05/ホスト/0.0.0.0\r\n"));
    // A name the code page cannot hold is written as Windows would, not dropped.
    EXPECT_EQ(LogLine(0, at, QStringLiteral("pc-\u00e9\U0001F600"), QStringLiteral("1.2.3.4")),
              sjis("[接続]2004/01/02 23:00:05/pc-?"
                   "?/1.2.3.4\r\n"));
}

class ConnectionLogTest : public ::testing::Test {
  protected:
    // wall.start is backdated by the fake clock's current reading so that the wall clock reads
    // 2004-01-02 23:00:00 UTC now. That reading is the time seen in the later entries.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        services.folder = dir.path();
        services.log = &log;
        f.settings.log = 1;
        core.StartUp();
        settle();
        ASSERT_TRUE(core.startedUp());
        wall.start = QDateTime(QDate(2004, 1, 2), QTime(23, 0, 0), Qt::UTC).addMSecs(-f.clock.now);
    }
    QString path() const { return dir.path() + QStringLiteral("/Tarvo.log"); }

    QTemporaryDir dir;
    CoreFixture f;
    LoggingServices services;
    FakeWallClock wall{f.clock};
    BasMain core{CorePorts{f.library, f.window, f.cancelWindow, f.messages, f.clock, f.events,
                           f.tray, f.windowMessages, f.help, f.settings, services, services,
                           services, f.worker}};
    void settle() { Settle(f.events, core); }
    // Declared after core because it binds core.state. Members are built in declaration order, so
    // core already exists when this is built.
    ConnectionLog log{core.state, wall, services};
};

TEST_F(ConnectionLogTest, TheFirstEntryCreatesTheFileWithExactlyThatLine) {
    ASSERT_FALSE(QFile::exists(path()));
    core.state.Info.GlobalIpText = QStringLiteral("203.0.113.5");
    wall.set(QDateTime(QDate(2004, 1, 2), QTime(23, 0, 5), Qt::UTC));
    log.WriteLog(0);
    EXPECT_EQ(readAll(path()), sjis("[接続]2004/01/02 23:00:05/PC01/203.0.113.5\r\n"));
}

// A non-empty data folder takes the log, and the program's folder gets none.
TEST_F(ConnectionLogTest, AnInstalledCopyLogsIntoItsDataFolder) {
    QTemporaryDir data;
    services.data = data.path();
    log.WriteLog(1);
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(readAll(data.path() + QStringLiteral("/Tarvo.log")).startsWith(sjis("[切断]")));
}

// The second connection's address replaces the first, so the hang-up logs .7. Splitting on '\n'
// leaves '\r' on each line and an empty piece after the last one.
TEST_F(ConnectionLogTest, TwoConnectsAndADisconnectGiveThreeLinesAndTheLastAddress) {
    f.library.ex.global_address = 0xCB007105; // 203.0.113.5
    f.library.dialMs = 2000;
    core.CommandConnect(true, false);
    settle();
    settle();
    f.library.line = LINE_IDLE; // dropped by the other end
    core.RequestPoll();
    settle();
    f.library.ex.global_address = 0xCB007107;
    core.CommandConnect(true, false);
    settle();
    settle();
    core.CommandDisconnect();
    settle();
    settle();
    ASSERT_EQ(services.logs.size(), 3u);

    const QList<QByteArray> lines = readAll(path()).split('\n');
    ASSERT_EQ(lines.size(), 4); // three lines and what follows the last line end
    EXPECT_TRUE(lines[3].isEmpty());
    const char *tags[] = {"[接続]", "[接続]", "[切断]"};
    const char *addresses[] = {"203.0.113.5", "203.0.113.7", "203.0.113.7"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(lines[i].startsWith(sjis(tags[i])));
        EXPECT_TRUE(lines[i].endsWith(QByteArray("/PC01/") + addresses[i] + '\r'));
    }
}

// Nothing is inserted before the entry, even when the old content lacks a line end.
TEST_F(ConnectionLogTest, AnEntryGoesAtTheEndAfterTheLastByteOfWhatIsThere) {
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old line without end");
    }
    log.WriteLog(1);
    EXPECT_EQ(readAll(path()),
              QByteArray("old line without end") + sjis("[切断]2004/01/02 23:00:00/PC01/\r\n"));
}

// Root can write into read-only folders, so it gets a folder named Tarvo.log instead. Either way
// the connection comes up, writeLog is still called once, and the hang-up still clears the line.
TEST_F(ConnectionLogTest, AnUnwritableLogLosesTheEntryAndTheSequenceGoesOn) {
    if (::geteuid() == 0) {
        // Root writes into read-only folders; a log that is a folder cannot be opened by anyone.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Tarvo.log")));
    } else {
        ASSERT_TRUE(
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    core.CommandConnect(true, false);
    settle();
    settle();
    EXPECT_TRUE(core.state.LineUpFlag);
    EXPECT_EQ(services.logs.size(), 1u);
    core.CommandDisconnect();
    settle();
    settle();
    EXPECT_EQ(f.library.clearCalls, 1);
    // Write access is restored so that the temporary folder can be removed.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(QFileInfo(path()).isFile());
}

// Includes the setuid, setgid and sticky bits, so a stray bit also fails the comparison.
mode_t modeOf(const QString &path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

// A new file is created 0600, and an existing 0644 file is tightened back to 0600 on the next
// write, keeping both lines.
TEST_F(ConnectionLogTest, TheLogIsItsOwnersAloneNewOrOld) {
    log.WriteLog(0);
    EXPECT_EQ(modeOf(path()), 0600u);
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    log.WriteLog(1);
    EXPECT_EQ(modeOf(path()), 0600u) << "a log of an older version is tightened";
    EXPECT_EQ(readAll(path()).count('\n'), 2);
}

// In a folder others can write, Tarvo.log may be their link into a file of the user's: it is not
// followed. Nor does a FIFO in its place stall the program.
TEST_F(ConnectionLogTest, ALinkOrAFifoPlantedInAFolderOthersCanWriteIsLeftAlone) {
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.path() + QStringLiteral("/victim");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own");
    }
    // A sticky, world-writable folder, as with /tmp.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    ASSERT_TRUE(QFile::link(victim, path()));
    log.WriteLog(0);
    EXPECT_EQ(readAll(victim), QByteArray("the user's own"));

    ASSERT_TRUE(QFile::remove(path()));
    // The FIFO is left in place rather than replaced by a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0666), 0);
    log.WriteLog(0); // returns at once: nobody reads the FIFO
    EXPECT_FALSE(QFileInfo(path()).isFile());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
}

// Writes through /dev/full fail for lack of space. WriteLog returns anyway and leaves the link in
// place. The test is skipped where /dev/full does not exist.
TEST_F(ConnectionLogTest, AFullDiskLeavesNoHalfLine) {
    if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), path()));
    log.WriteLog(0); // must return, not throw or stop
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
}

} // namespace
} // namespace tarvo::testing
