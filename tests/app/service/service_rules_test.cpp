// The service's pure rules: its command line, its status line, its log records and what it does
// with the end actions.
#include "core_state.h"
#include "data_folder_lock.h"
#include "headless_ports.h"
#include "line_status.h"
#include "service_log.h"
#include "service_options.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace tarvo::service {
namespace {

// The expected outcome of one command line; configFile is compared only when no error is expected,
// so the value kept after a rejected line such as a second --config is left unchecked.
struct OptionCase {
    QStringList arguments;
    QString configFile;
    bool help;
    bool version;
    bool error;
};

// The value of --config may follow as a separate argument or after '=' and may contain spaces; a
// missing or empty value, a second --config, an unknown option and a bare argument without an
// option are all errors.
TEST(ServiceOptionsTest, CommandLines) {
    const std::vector<OptionCase> cases = {
        {{"tarvod"}, "", false, false, false},
        {{"tarvod", "--config", "/var/lib/tarvo/InitData.ini"},
         "/var/lib/tarvo/InitData.ini",
         false,
         false,
         false},
        {{"tarvod", "--config=/srv/t.ini"}, "/srv/t.ini", false, false, false},
        {{"tarvod", "--config", "my settings.ini"}, "my settings.ini", false, false, false},
        {{"tarvod", "--help"}, "", true, false, false},
        {{"tarvod", "-h"}, "", true, false, false},
        {{"tarvod", "--version"}, "", false, true, false},
        {{"tarvod", "--config"}, "", false, false, true},
        {{"tarvod", "--config="}, "", false, false, true},
        {{"tarvod", "--config", "a.ini", "--config", "b.ini"}, "a.ini", false, false, true},
        {{"tarvod", "--daemon"}, "", false, false, true},
        {{"tarvod", "InitData.ini"}, "", false, false, true},
    };
    for (const OptionCase &c : cases) {
        const ServiceOptions o = ParseServiceOptions(c.arguments);
        // Names the failing command line in the test output, since every case runs in one loop.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(o.error.isEmpty(), !c.error);
        if (!c.error) {
            EXPECT_EQ(o.configFile, c.configFile);
        }
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.version, c.version);
    }
}

// Every LineView gets the same router and global address, so the expected texts can show which of
// the two each state prints.
TEST(LineStatusTest, OneLinePerStateOfTheLine) {
    struct Case {
        LineView view;
        QString text;
    };
    // When started is false the start-up text wins, whatever the link state; with routerMissing
    // the router address is shown; connecting separates "waiting" from "connecting" on an idle
    // link; uploading adds a suffix only to the connected text.
    const auto v = [](bool started, int link, bool connecting, bool missing, bool uploading) {
        LineView view;
        view.started = started;
        view.linkState = link;
        view.connecting = connecting;
        view.routerMissing = missing;
        view.routerAddress = QStringLiteral("10.77.1.2");
        view.globalAddress = QStringLiteral("198.51.100.22");
        view.uploading = uploading;
        return view;
    };
    std::vector<Case> cases = {
        {v(false, LINK_OFF, false, false, false), "起動中: ルーターを検索しています"},
        {v(true, LINK_UNKNOWN, false, true, false),
         "ルーター 10.77.1.2 が見つかりません: 検索を続けます"},
        {v(true, LINK_IDLE, false, false, false), "待機中"},
        {v(true, LINK_IDLE, true, false, false), "接続処理中"},
        {v(true, LINK_CONNECTED, false, false, false), "接続中 198.51.100.22"},
        {v(true, LINK_CONNECTED, false, false, true), "接続中 198.51.100.22 (IP情報送信中)"},
        {v(true, LINK_BUSY, false, false, false), "回線使用中"},
        {v(true, LINK_OFF, false, false, false), "ポート停止"},
        {v(true, LINK_UNKNOWN, false, false, false), "回線状態不明"},
    };
    // authNeeded is not a parameter of v, so this case is built apart; on an unknown link it gives
    // the router address with the auth text rather than the plain "unknown" text.
    LineView locked = v(true, LINK_UNKNOWN, false, false, false);
    locked.authNeeded = true;
    cases.push_back({locked, "ルーター 10.77.1.2: 認証が必要"});
    for (const Case &c : cases)
        EXPECT_EQ(LineStatusText(c.view).toStdString(), c.text.toStdString());
}

// An empty DNS outcome leaves the line text alone; otherwise the outcome is joined after it with "
// / ".
TEST(LineStatusTest, TheLastDnsOutcomeFollowsTheLine) {
    EXPECT_EQ(ServiceStatusText(QStringLiteral("待機中"), QString()).toStdString(), "待機中");
    EXPECT_EQ(ServiceStatusText(QStringLiteral("接続中 198.51.100.22"),
                                QStringLiteral("DNS更新を停止: サーバーがキーを拒否しました"))
                  .toStdString(),
              "接続中 198.51.100.22 / DNS更新を停止: サーバーがキーを拒否しました");
}

// The titles 警告：Tarvo and 注意 map to Warning and a plain title such as 接続情報 maps to Notice.
TEST(ServiceLogTest, BoxesBecomeOneLineWithThePriorityOfTheirTitle) {
    EXPECT_EQ(BoxPriority(QStringLiteral("警告：Tarvo")), Priority::Warning);
    EXPECT_EQ(BoxPriority(QStringLiteral("注意")), Priority::Warning);
    EXPECT_EQ(BoxPriority(QStringLiteral("接続情報")), Priority::Notice);

    // A CRLF pair becomes a single space, not two.
    EXPECT_EQ(OneLine(QStringLiteral("接続完了\r\nISP\r\nISDN回線\r\n192.0.2.11")),
              QStringLiteral("接続完了 ISP ISDN回線 192.0.2.11"));
    // Outside text cannot start a record of its own or move the terminal's cursor.
    EXPECT_EQ(OneLine(QStringLiteral("a\nb\rc\x1b[2Jd\te")), QStringLiteral("a b c?[2Jd?e"));
    // The record is the syslog level in angle brackets (Error 3, Warning 4, Notice 5), the
    // one-line text and one newline; even empty text still gives a full record.
    EXPECT_EQ(PrefixedRecord(Priority::Warning, QStringLiteral("x\r\ny")), QByteArray("<4>x y\n"));
    EXPECT_EQ(PrefixedRecord(Priority::Notice, QStringLiteral("切断しました。")),
              QByteArray("<5>") + QStringLiteral("切断しました。").toUtf8() + "\n");
    EXPECT_EQ(PrefixedRecord(Priority::Error, QString()), QByteArray("<3>\n"));
}

// Keeps each written line with its priority, in order, so tests can count lines and check their
// levels.
class RecordingLog : public LogSink {
  public:
    std::vector<std::pair<Priority, QString>> lines;
    void write(Priority priority, const QString &text) override {
        lines.emplace_back(priority, text);
    }
};

class RecordingEnd : public SessionEndPort {
  public:
    std::vector<EndRequest> requests;
    void request(EndRequest what) override { requests.push_back(what); }
};

// Shutdown is sent to the system as PowerOff; both log-off kinds send nothing; every request
// writes exactly one Notice line containing the action's word.
TEST(ServiceSessionEndTest, PowerOffAndRebootGoToTheSystemALogOffIsLogged) {
    struct Case {
        EndRequest asked;
        std::vector<EndRequest> sent;
        QString logged;
    };
    const std::vector<Case> cases = {
        {EndRequest::PowerOff, {EndRequest::PowerOff}, "POWEROFF"},
        {EndRequest::Shutdown, {EndRequest::PowerOff}, "POWEROFF"},
        {EndRequest::Reboot, {EndRequest::Reboot}, "REBOOT"},
        {EndRequest::LogOff, {}, "LOGOFF"},
        {EndRequest::ForceLogOff, {}, "LOGOFF"},
    };
    for (const Case &c : cases) {
        // The sinks are created fresh for each case, so line and request counts do not carry over
        // from earlier cases.
        RecordingLog log;
        RecordingEnd system;
        ServiceSessionEnd end(system, log);
        end.request(c.asked);
        EXPECT_EQ(system.requests, c.sent);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].first, Priority::Notice);
        EXPECT_TRUE(log.lines[0].second.contains(c.logged)) << log.lines[0].second.toStdString();
    }
}

// Both show and showAndWait write their line before returning; the priority comes from the title,
// and a Stop icon does not raise it above Warning.
TEST(LoggedMessagesTest, EveryBoxIsOneLineAndNoneWaits) {
    RecordingLog log;
    LoggedMessages boxes(log);
    boxes.show(QStringLiteral("接続できませんでした。"), QStringLiteral("接続情報"),
               MessageIcon::None);
    boxes.showAndWait(QStringLiteral("必要なＤＬＬ(libQuaystone.so)ファイルが見つかりません。"),
                      QStringLiteral("警告：Tarvo"), MessageIcon::Stop);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].first, Priority::Notice);
    EXPECT_EQ(log.lines[0].second, QStringLiteral("接続できませんでした。"));
    EXPECT_EQ(log.lines[1].first, Priority::Warning);
}

TEST(DataFolderLockTest, TheSecondClaimOfAFolderFailsAndNamesTheFirst) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The first lock is on the heap so that reset() can release it partway through the test.
    auto first = std::make_unique<DataFolderLock>(folder.path(), QStringLiteral("Tarvo"));
    ASSERT_TRUE(first->held());
    // flock belongs to the open file, so a second claim in the same process meets the first
    // just as another process would.
    DataFolderLock second(folder.path(), QStringLiteral("tarvod"));
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.heldByOther());
    // The refusal names the first holder by the name it claimed with and by this process's pid,
    // together with the folder's path.
    EXPECT_TRUE(second.refusalText().startsWith(
        QStringLiteral("Tarvo (pid %1) がデータフォルダ %2 を使用中です")
            .arg(::getpid())
            .arg(folder.path())))
        << second.refusalText().toStdString();

    // Another folder is free, and the folder is free again once the first lets go.
    QTemporaryDir other;
    // This temporary is destroyed at the end of the statement, so its claim on the other folder
    // does not outlast the check.
    EXPECT_TRUE(DataFolderLock(other.path(), QStringLiteral("tarvod")).held());
    first.reset();
    DataFolderLock third(folder.path(), QStringLiteral("tarvod"));
    EXPECT_TRUE(third.held());
    // The lock file now holds the third claimer's name and pid, so each new holder rewrites the
    // text that an earlier one left.
    QFile file(folder.filePath(QString::fromLatin1(kDataFolderLockName)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QStringLiteral("tarvod (pid %1)\n").arg(::getpid()).toUtf8());
}

// A folder where the lock file cannot be created gives a failure text without counting as a held
// folder, so it is reported as an error and not as contention.
TEST(DataFolderLockTest, AFolderThatCannotHoldTheFileIsNotAnotherProgramsFolder) {
    DataFolderLock lock(QStringLiteral("/nonexistent/tarvo"), QStringLiteral("tarvod"));
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(lock.heldByOther());
    EXPECT_FALSE(lock.failure().isEmpty());
}

TEST(DataFolderLockTest, AHoldersTextIsShownAsOnePrintableLine) {
    QTemporaryDir folder;
    const QByteArray path =
        QFile::encodeName(folder.filePath(QString::fromLatin1(kDataFolderLockName)));
    // Whoever holds the folder wrote this, not one of ours.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // sizeof junk - 1 leaves out the terminating NUL.
    const char junk[] = "evil\x1b[2J name\nsecond line\n";
    ASSERT_EQ(::write(fd, junk, sizeof junk - 1), static_cast<ssize_t>(sizeof junk - 1));
    // The exclusive flock on this descriptor is what makes the lock's own claim find the folder
    // taken.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    DataFolderLock second(folder.path(), QStringLiteral("tarvod"));
    EXPECT_TRUE(second.heldByOther());
    // Only the text before the first newline is kept, and the escape byte becomes '?'.
    EXPECT_EQ(second.failure(), QStringLiteral("evil?[2J name"));
    ::close(fd);
}

} // namespace
} // namespace tarvo::service
