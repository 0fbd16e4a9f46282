/*
 * Checks IpPublisher's upload of the address page and its copy commands through fakes.
 * UploadIpPage writes the page into the services folder, starts one FTP store, sets UploadBusy,
 * starts a 60-second timer and calls the poll callback. A completed report closes the transfer.
 * Only the disconnect report clears UploadBusy, stops the timer and polls again. Each timer tick
 * runs TimerWatch4Tick, and the fourth tick closes a transfer that is still open. While an upload
 * runs, further requests are dropped.
 */
#include "ip_publisher.h"
#include "publish_fakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

// publisher is declared last because it is built from references to every member above it.
struct PublisherFixture : ::testing::Test {
    QTemporaryDir dir;
    FakeClock clock;
    FakeTransfer transfer;
    FakeTimer timer{clock};
    FakeMessages messages;
    FakeClipboard clipboard;
    FakeLan lan;
    FakeWindow window;
    ConnectionInfo info;
    settings::ConnectionStartKeys keys;
    FakeSettings coreSettings;
    FakeServices services;
    // The poll callback counts its calls and records UploadBusy as it is at each one, which shows
    // whether the flag changed before the tray was told.
    int polls = 0;
    std::vector<bool> busyAtPoll;
    IpPublisher publisher{IpPublisher::Ports{transfer, timer, messages, clipboard, lan, window,
                                             info, keys, coreSettings, services, [this] {
                                                 ++polls;
                                                 busyAtPoll.push_back(publisher.UploadBusy);
                                             }}};

    PublisherFixture() {
        services.folder = dir.path();
        // Set in the constructor body, where publisher exists, so every fake timer tick reaches
        // the watchdog.
        timer.tick = [this] { publisher.TimerWatch4Tick(); };
        info.GlobalIpText = QStringLiteral("203.0.113.7");
        keys.FTPName = "tarvo";
        keys.FTPPassword = "s3cret";
        keys.FTPHOST = "ftp.example.lab";
        keys.FTPll = "public_html";
        keys.FTPPORT = "21";
        keys.FTPFileName = "IPData.html";
        keys.FTPFontColor = "&H00FFFFFF";
        keys.FTPBackColor = "&H00000000";
    }

    QByteArray pageFile(const char *name = "IPData.html") const {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        // A missing file reads as "(missing)", so comparisons fail with a readable value.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    bool failureShown() const { return messages.contains(kUploadFailedText); }
};

// %1 is replaced with the expected address in each test.
const QByteArray kPlainPage =
    "<!doctype html public \"-//w3c//dtd html 4.01 transitional//en\">\r\n"
    "<html lang=\"ja\">\r\n<head>\r\n<title>ip</title>\r\n</head>\r\n"
    "<body bgcolor=\"#000000\"text=\"#FFFFFF\">\r\n"
    "%1<br>\r\n</body>\r\n</html>\r\n";

TEST_F(PublisherFixture, UploadWritesThePageAndStartsTheStore) {
    publisher.UploadIpPage(0);
    EXPECT_EQ(pageFile(), QByteArray(kPlainPage).replace("%1", "203.0.113.7"));
    ASSERT_EQ(transfer.started.size(), 1u);
    const FtpStore &r = transfer.started[0];
    EXPECT_EQ(r.url, "ftp://ftp.example.lab:21/public_html/IPData.html");
    EXPECT_EQ(r.user, "tarvo");
    EXPECT_EQ(r.password, "s3cret");
    // The password travels only in its own field and never inside the URL.
    EXPECT_EQ(r.url.find("s3cret"), std::string::npos);
    EXPECT_FALSE(r.requireTls);
    EXPECT_EQ(r.localFile, dir.filePath(QStringLiteral("IPData.html")).toStdString());
    EXPECT_TRUE(publisher.UploadBusy);
    EXPECT_EQ(timer.period, 60000);
    EXPECT_EQ(busyAtPoll, std::vector<bool>{true}); // the tray shows the upload at once
    EXPECT_TRUE(messages.shown.empty());

    // Completion only closes the transfer; the upload counts as busy until the disconnect that
    // follows.
    transfer.report(FTP_COMPLETED);
    EXPECT_EQ(transfer.closes, 1);
    EXPECT_TRUE(publisher.UploadBusy);
    transfer.report(FTP_DISCONNECTED);
    EXPECT_FALSE(publisher.UploadBusy);
    EXPECT_EQ(timer.period, 0);
    EXPECT_EQ(busyAtPoll, (std::vector<bool>{true, false}));
    EXPECT_TRUE(messages.shown.empty());
}

// Argument 1 publishes the LAN address: lan is asked for the address matching coreSettings.ip, and
// the fake answers 192.168.0.10. The local file keeps its Unicode name, while the user and URL
// carry CP932 bytes.
TEST_F(PublisherFixture, LocalAddressPageWithTlsAndShiftJisNames) {
    keys.FTPTLS = 1;
    keys.FTPFileName = "アイピー.html";
    keys.FTPName = "ユーザ";
    coreSettings.ip = QStringLiteral("192.168.0.1");
    publisher.UploadIpPage(1);
    EXPECT_EQ(lan.askedFor, QStringLiteral("192.168.0.1"));
    QFile f(dir.filePath(QStringLiteral("アイピー.html")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(kPlainPage).replace("%1", "192.168.0.10"));
    ASSERT_EQ(transfer.started.size(), 1u);
    EXPECT_TRUE(transfer.started[0].requireTls);
    // ユーザ in CP932: 83 86 81 5B 83 55.
    EXPECT_EQ(transfer.started[0].user, "\x83\x86\x81\x5B\x83\x55");
    EXPECT_EQ(transfer.started[0].url,
              "ftp://ftp.example.lab:21/public_html/%83A%83C%83s%81%5B.html");
}

// A loaded password carries bytes that are not Shift-JIS as U+F700 + byte; the server gets the
// stored bytes: 8A BF (漢), 80, and ED 40, the second code of 纊 that converts back as FA 5C.
TEST_F(PublisherFixture, PasswordReachesTheServerAsItsStoredBytes) {
    keys.FTPPassword = "漢\xEF\x9E\x80\xEF\x9F\xAD@";
    publisher.UploadIpPage(0);
    ASSERT_EQ(transfer.started.size(), 1u);
    EXPECT_EQ(transfer.started[0].password, "\x8A\xBF\x80\xED\x40");
}

// A symbolic link at the page's name is replaced by a plain file rather than written through, so
// its target keeps its content. An unusable colour still yields the error page, and that page is
// uploaded.
TEST_F(PublisherFixture, ExistingPageIsReplacedAndALinkIsNotFollowed) {
    const QString elsewhere = dir.filePath(QStringLiteral("victim"));
    QFile victim(elsewhere);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep");
    victim.close();
    ASSERT_TRUE(QFile::link(elsewhere, dir.filePath(QStringLiteral("IPData.html"))));
    keys.FTPFontColor = "not a colour";
    publisher.UploadIpPage(0);
    EXPECT_EQ(pageFile(), QByteArray("EDIT ERROR!!!"));
    EXPECT_FALSE(QFileInfo(dir.filePath(QStringLiteral("IPData.html"))).isSymLink());
    EXPECT_EQ(pageFile("victim"), QByteArray("keep"));
    EXPECT_EQ(transfer.started.size(), 1u); // the error page is sent all the same
}

// While the first upload is busy, both later calls write nothing and start nothing, so the file
// keeps the old address. After the disconnect, the next call picks up the new address.
TEST_F(PublisherFixture, SecondRequestWhileOneRunsIsDropped) {
    publisher.UploadIpPage(0);
    info.GlobalIpText = QStringLiteral("198.51.100.1");
    publisher.UploadIpPage(0);
    publisher.UploadIpPage(1);
    EXPECT_EQ(transfer.started.size(), 1u);
    EXPECT_EQ(pageFile(), QByteArray(kPlainPage).replace("%1", "203.0.113.7"));
    transfer.report(FTP_COMPLETED);
    transfer.report(FTP_DISCONNECTED);
    publisher.UploadIpPage(0);
    EXPECT_EQ(transfer.started.size(), 2u);
    EXPECT_EQ(pageFile(), QByteArray(kPlainPage).replace("%1", "198.51.100.1"));
}

TEST_F(PublisherFixture, ServerErrorShowsTheBoxThenCloses) {
    publisher.UploadIpPage(0);
    // The error shows one stop box and closes the transfer, but UploadBusy stays set until the
    // disconnect.
    transfer.report(FTP_ERROR);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kUploadFailedText);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("警告：Tarvo"));
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Stop);
    EXPECT_EQ(transfer.closes, 1);
    EXPECT_TRUE(publisher.UploadBusy);
    transfer.report(FTP_DISCONNECTED);
    EXPECT_FALSE(publisher.UploadBusy);
    EXPECT_EQ(timer.period, 0);
}

// Each row breaks one setting, or makes the transfer refuse to start. Every such case must show
// the failure box, leave nothing busy or counted, stop the timer, end with a poll that sees no
// upload, and leave the settings unchanged.
TEST_F(PublisherFixture, BadSettingsFailAtOnceAndStayUntouched) {
    const struct {
        const char *host;
        const char *port;
        const char *fileName;
        bool refused;
    } cases[] = {
        {"ftp.example.lab", "ftp", "IPData.html", false},
        {"ftp.example.lab", "0", "IPData.html", false},
        {"ftp.example.lab", "70000", "IPData.html", false},
        {"", "21", "IPData.html", false},
        {"a@b", "21", "IPData.html", false},
        {"ftp.example.lab", "21", "../escape.html", false},
        {"ftp.example.lab", "21", "IPData.html", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.port + " " + c.fileName);
        messages.shown.clear();
        busyAtPoll.clear();
        keys.FTPHOST = c.host;
        keys.FTPPORT = c.port;
        keys.FTPFileName = c.fileName;
        // The refusing row is last, so the flag left set does not affect the other rows.
        transfer.refuse = c.refused;
        const settings::ConnectionStartKeys before = keys;
        publisher.UploadIpPage(0);
        EXPECT_TRUE(failureShown());
        EXPECT_FALSE(publisher.UploadBusy);
        EXPECT_EQ(publisher.UploadWatchCount, 0);
        EXPECT_EQ(timer.period, 0);
        ASSERT_FALSE(busyAtPoll.empty());
        EXPECT_FALSE(busyAtPoll.back());
        EXPECT_EQ(keys.FTPHOST, before.FTPHOST);
        EXPECT_EQ(keys.FTPPORT, before.FTPPORT);
        EXPECT_EQ(keys.FTPPassword, before.FTPPassword);
    }
    EXPECT_TRUE(transfer.started.empty());
    // The file name that climbs out of the folder wrote nothing there.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("../escape.html"))));
}

// The page goes into the folder of the settings file and the log, and of a portable copy's
// program and libraries: none of them may be replaced by it, however the name is spelt.
TEST_F(PublisherFixture, ThePageNeverReplacesTheProgramsOwnFiles) {
    const struct {
        const char *name;
        bool refused;
    } cases[] = {
        {"InitData.ini", true},
        {"initdata.INI", true},
        {"InitData.ini.", true}, // Windows drops trailing dots and blanks
        {"InitData.ini  ", true},
        {"ＩｎｉｔＤａｔａ．ｉｎｉ", true}, // full-width letters fold to the same name
        {".InitData.ini.x7Qa2B", true},     // the settings file's temporary twin
        {"Tarvo.log", true},
        {"TARVO.LOCK", true}, // the claim on the folder
        {"TARVO", true},
        {"Tarvo.exe", true},
        {"libQuaystone.so", true},
        {"libQuaystone.so.1", true},
        {"LIBWINMSG.SO.1.2.0", true},
        {"Quaystone.dll", true},
        {"libQt6Core.so.6", true}, // a library of any name
        {"installed-copy.txt", true},
        {"help", true},
        {"sub\\IPData.html", true},  // a folder on Windows
        {"C:IPData.html", true},     // a drive, or a file stream of another file
        {"IP\r\nDELE x.html", true}, // would reach the server's command line
        {"IPData.html", false},
        {"InitData.ini.html", false},
        {"Tarvo.log.html", false},
        {"tarvo-ip.html", false},
        {"my.so.html", false},
        {".htaccess", false},
    };
    // Content planted in each own file, to prove a refused name left it untouched.
    const QByteArray keep = "[Standard]\r\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        transfer.started.clear();
        // Each own file is there with its own content, as in a portable folder.
        QFile own(dir.filePath(QString::fromUtf8(c.name)));
        // Names with a line feed are not created, and creation may fail for others. The content
        // check below therefore runs only when a file exists, while the box and the missing
        // transfer are checked for every row.
        if (c.refused && !QString::fromUtf8(c.name).contains(QLatin1Char('\n')) &&
            own.open(QIODevice::WriteOnly)) {
            own.write(keep);
            own.close();
        }
        keys.FTPFileName = c.name;
        publisher.UploadIpPage(0);
        EXPECT_EQ(failureShown(), c.refused);
        EXPECT_EQ(transfer.started.size(), c.refused ? 0u : 1u);
        EXPECT_EQ(publisher.UploadBusy, !c.refused);
        if (c.refused && own.exists()) {
            ASSERT_TRUE(own.open(QIODevice::ReadOnly));
            EXPECT_EQ(own.readAll(), keep);
            own.close();
        }
        // Accepted rows finish their upload, or the next row would be dropped as a second request
        // while busy.
        if (!c.refused) {
            transfer.report(FTP_COMPLETED);
            transfer.report(FTP_DISCONNECTED);
        }
    }
}

// Whatever name it bears, a program, a library or a folder already at the page's place stays.
TEST_F(PublisherFixture, ThePageNeverReplacesAProgramOrAFolder) {
    QFile program(dir.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    // The literal is split because "\x7fELF" would read 'E' and 'F' as more hex digits. This gives
    // the ELF header bytes, and the owner execute bit is added.
    program.write("\x7f"
                  "ELF");
    program.close();
    ASSERT_TRUE(program.setPermissions(program.permissions() | QFile::ExeOwner));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.html")));
    for (const char *name : {"page.html", "folder.html"}) {
        SCOPED_TRACE(name);
        messages.shown.clear();
        keys.FTPFileName = name;
        publisher.UploadIpPage(0);
        EXPECT_TRUE(failureShown());
        EXPECT_TRUE(transfer.started.empty());
    }
    EXPECT_EQ(pageFile("page.html"), QByteArray("\x7f"
                                                "ELF"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder.html"))).isDir());
}

// 2 and -1 require TLS just as 1 does; each round is finished so the next one is not dropped.
TEST_F(PublisherFixture, AnyNonzeroTlsSettingRequiresTls) {
    for (const std::int16_t tls : {0, 1, 2, -1}) {
        SCOPED_TRACE(tls);
        transfer.started.clear();
        keys.FTPTLS = tls;
        publisher.UploadIpPage(0);
        ASSERT_EQ(transfer.started.size(), 1u);
        EXPECT_EQ(transfer.started[0].requireTls, tls != 0);
        transfer.report(FTP_COMPLETED);
        transfer.report(FTP_DISCONNECTED);
    }
}

// The folder reaches the transfer as written; the transfer keeps its dot segments (the lab test
// sees them arrive at the server).
TEST_F(PublisherFixture, DotSegmentsOfTheFolderAreKept) {
    keys.FTPll = "../up";
    publisher.UploadIpPage(0);
    ASSERT_EQ(transfer.started.size(), 1u);
    EXPECT_EQ(transfer.started[0].url, "ftp://ftp.example.lab:21/../up/IPData.html");
}

TEST_F(PublisherFixture, WatchdogClosesInTheFourthMinute) {
    publisher.UploadIpPage(0);
    // The timer period is 60000 ms: three ticks only count, and one millisecond short of the
    // fourth still closes nothing.
    timer.advance(3 * 60000);
    EXPECT_EQ(publisher.UploadWatchCount, 3);
    EXPECT_EQ(transfer.closes, 0);
    timer.advance(60000 - 1);
    EXPECT_EQ(transfer.closes, 0);
    // The fourth tick closes the transfer, stops the timer and resets the count.
    timer.advance(1);
    EXPECT_EQ(transfer.closes, 1);
    EXPECT_EQ(timer.period, 0);
    EXPECT_EQ(publisher.UploadWatchCount, 0);
    EXPECT_TRUE(publisher.UploadBusy); // until the connection has ended
    transfer.report(FTP_DISCONNECTED);
    EXPECT_FALSE(publisher.UploadBusy);
}

TEST_F(PublisherFixture, WatchdogRetriesAFailedClose) {
    publisher.UploadIpPage(0);
    transfer.failingCloses = 3;
    // With three failing closes, the totals run 2, 4 and 5 over three ticks, and the timer stops
    // only after the last.
    timer.advance(4 * 60000);
    EXPECT_EQ(transfer.closes, 2); // issued once more at once
    EXPECT_EQ(timer.period, 60000);
    timer.advance(60000);
    EXPECT_EQ(transfer.closes, 4); // the next tick tries again, and gets through
    EXPECT_EQ(timer.period, 60000);
    timer.advance(60000);
    EXPECT_EQ(transfer.closes, 5);
    EXPECT_EQ(timer.period, 0);
}

TEST_F(PublisherFixture, WatchdogAfterTheEndOnlyStops) {
    publisher.UploadIpPage(0);
    timer.advance(2 * 60000);
    transfer.report(FTP_COMPLETED);
    transfer.report(FTP_DISCONNECTED);
    EXPECT_EQ(timer.period, 0);
    EXPECT_EQ(publisher.UploadWatchCount, 0);
    publisher.UploadIpPage(0);
    // The second upload counts from zero, so three minutes do not reach its close; the single
    // close is the first upload's completion.
    timer.advance(3 * 60000);
    EXPECT_EQ(transfer.closes, 1); // the first upload's completion only
}

TEST_F(PublisherFixture, CopyGlobalIp) {
    // The global address comes from the window caption, not info.GlobalIpText. With an empty
    // caption, the clipboard keeps the fake's earlier text and a notice is shown.
    publisher.CopyGlobalIp();
    EXPECT_EQ(clipboard.text, QStringLiteral("before"));
    EXPECT_EQ(clipboard.clears, 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("取得IPが見つかりません"));
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("注意"));

    window.captionText = QStringLiteral("203.0.113.7");
    publisher.CopyGlobalIp();
    EXPECT_EQ(clipboard.text, QStringLiteral("203.0.113.7"));
    // A found address clears the clipboard once and then sets it.
    EXPECT_EQ(clipboard.clears, 1);
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(PublisherFixture, CopyLocalIp) {
    coreSettings.ip = QStringLiteral("10.77.1.2");
    // The LAN address is looked up for coreSettings.ip. Once lan has no answer, the clipboard
    // keeps its last text and the same notice appears.
    publisher.CopyLocalIp();
    EXPECT_EQ(lan.askedFor, QStringLiteral("10.77.1.2"));
    EXPECT_EQ(clipboard.text, QStringLiteral("192.168.0.10"));
    lan.address.clear();
    publisher.CopyLocalIp();
    EXPECT_EQ(clipboard.text, QStringLiteral("192.168.0.10"));
    EXPECT_TRUE(messages.contains(QStringLiteral("取得IPが見つかりません")));
}

} // namespace
} // namespace tarvo::testing
