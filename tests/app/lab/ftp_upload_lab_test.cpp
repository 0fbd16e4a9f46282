// The IP page upload against the lab's FTP server (tools/lab/ftp-setup.sh): plain FTP, FTPS with
// a trusted and an untrusted certificate, a wrong password, a missing folder, a silent server.
#include "core_fakes.h"
#include "curl_ftp_transfer.h"
#include "ip_publisher.h"
#include "route_lan_address.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::testing {
namespace {

QString env(const char *name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

class IdleTimer : public QueryTimer {
  public:
    int period = 0;
    void setPeriod(int ms) override { period = ms; }
};

class NoClipboard : public ClipboardPort {
  public:
    void clear() override {}
    void setText(const QString &) override {}
};

class PcAddress : public LanAddressPort {
  public:
    QString lanAddress(const QString &) const override { return env("QS_LAB_PC_ADDRESS"); }
};

struct LabUpload : ::testing::Test {
    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsEmpty("QS_LAB_FTP_ROOT"))
            GTEST_SKIP() << "runs in the lab only (tools/lab/ftp-setup.sh)";
    }

    explicit LabUpload(std::chrono::seconds timeout = std::chrono::seconds(2)) : transfer(timeout) {
        services.folder = dir.path();
        info.GlobalIpText = QStringLiteral("198.51.100.22");
        keys.FTPName = env("QS_LAB_FTP_USER").toStdString();
        keys.FTPPassword = env("QS_LAB_FTP_PASSWORD").toStdString();
        keys.FTPHOST = env("QS_LAB_FTP_HOST").toStdString();
        keys.FTPll = "public_html";
        keys.FTPPORT = "21";
        keys.FTPFileName = "IPData.html";
        keys.FTPFontColor = "&H00FFFFFF";
        keys.FTPBackColor = "&H00000000";
        const auto inner = transfer.stateChanged;
        transfer.stateChanged = [this, inner](int s) {
            states.push_back(s);
            inner(s);
        };
    }

    // Runs the event loop until the upload has ended, at most `limitMs`; the time it took.
    qint64 runUpload(int which = 0, int limitMs = 15000) {
        QElapsedTimer t;
        t.start();
        publisher.UploadIpPage(which);
        waitIdle(t, limitMs);
        return t.elapsed();
    }
    void waitIdle(const QElapsedTimer &t, int limitMs) {
        while (publisher.UploadBusy && t.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    QByteArray stored(const QString &relative) const {
        QFile f(QDir(env("QS_LAB_FTP_ROOT")).filePath(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(not stored)");
    }
    QByteArray local() const {
        QFile f(publisher.pagePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no page)");
    }
    int failureBoxes() const {
        int n = 0;
        for (const auto &m : messages.shown)
            n += m.text == kUploadFailedText;
        return n;
    }

    QTemporaryDir dir;
    CurlFtpTransfer transfer;
    IdleTimer timer;
    FakeMessages messages;
    NoClipboard clipboard;
    PcAddress lan;
    FakeWindow window;
    ConnectionInfo info;
    settings::ConnectionStartKeys keys;
    FakeSettings coreSettings;
    FakeServices services;
    std::vector<int> states;
    IpPublisher publisher{IpPublisher::Ports{
        transfer, timer, messages, clipboard, lan, window, info, keys, coreSettings, services, {}}};
};

const QByteArray kPage = "<!doctype html public \"-//w3c//dtd html 4.01 transitional//en\">\r\n"
                         "<html lang=\"ja\">\r\n<head>\r\n<title>ip</title>\r\n</head>\r\n"
                         "<body bgcolor=\"#000000\"text=\"#FFFFFF\">\r\n"
                         "198.51.100.22<br>\r\n</body>\r\n</html>\r\n";

TEST_F(LabUpload, StoresThePageByteForByte) {
    const qint64 ms = runUpload();
    EXPECT_EQ(states, (std::vector<int>{FTP_COMPLETED, FTP_DISCONNECTED}));
    EXPECT_EQ(stored(QStringLiteral("public_html/IPData.html")), kPage);
    EXPECT_EQ(local(), kPage);
    EXPECT_EQ(failureBoxes(), 0);
    EXPECT_FALSE(publisher.UploadBusy);
    EXPECT_EQ(timer.period, 0);
    std::printf("plain FTP upload: %lld ms\n", static_cast<long long>(ms));

    // The server's root, the folder given from the root, and a Shift-JIS file name.
    states.clear();
    keys.FTPll = "";
    keys.FTPFileName = "表示.html";
    runUpload();
    EXPECT_EQ(states, (std::vector<int>{FTP_COMPLETED, FTP_DISCONNECTED}));
    // The lab's server reads names as CP932, so only the right bytes give this name.
    EXPECT_EQ(stored(QStringLiteral("表示.html")), kPage);
    states.clear();
    keys.FTPll = "/public_html/";
    keys.FTPFileName = "abs.html";
    runUpload();
    EXPECT_EQ(stored(QStringLiteral("public_html/abs.html")), kPage);
}

TEST_F(LabUpload, WrongPasswordShowsTheBoxAndEnds) {
    keys.FTPPassword = "wrong";
    runUpload();
    EXPECT_EQ(states, (std::vector<int>{FTP_ERROR, FTP_DISCONNECTED}));
    EXPECT_EQ(failureBoxes(), 1);
    EXPECT_FALSE(publisher.UploadBusy);
    EXPECT_EQ(keys.FTPPassword, "wrong"); // the settings stay as they were
    for (const auto &m : messages.shown)
        EXPECT_FALSE(m.text.contains(QStringLiteral("wrong")));
}

TEST_F(LabUpload, MissingFolderIsAnErrorAndIsNotCreated) {
    keys.FTPll = "nosuch/deeper";
    runUpload();
    EXPECT_EQ(states, (std::vector<int>{FTP_ERROR, FTP_DISCONNECTED}));
    EXPECT_EQ(failureBoxes(), 1);
    EXPECT_FALSE(QDir(env("QS_LAB_FTP_ROOT")).exists(QStringLiteral("nosuch")));
}

TEST_F(LabUpload, UnknownHostIsAnError) {
    keys.FTPHOST = "nowhere.tarvo.lab";
    runUpload();
    EXPECT_EQ(states, (std::vector<int>{FTP_ERROR, FTP_DISCONNECTED}));
    EXPECT_EQ(failureBoxes(), 1);
}

TEST_F(LabUpload, SecondRequestWhileOneRunsIsDroppedAndTheNextWorks) {
    keys.FTPFileName = "twice.html";
    QElapsedTimer t;
    t.start();
    publisher.UploadIpPage(0);
    info.GlobalIpText = QStringLiteral("203.0.113.9");
    publisher.UploadIpPage(0);
    waitIdle(t, 15000);
    EXPECT_EQ(states, (std::vector<int>{FTP_COMPLETED, FTP_DISCONNECTED}));
    EXPECT_EQ(stored(QStringLiteral("public_html/twice.html")), kPage);

    states.clear();
    runUpload(1); // the LAN address this time
    EXPECT_EQ(states, (std::vector<int>{FTP_COMPLETED, FTP_DISCONNECTED}));
    EXPECT_EQ(stored(QStringLiteral("public_html/twice.html")),
              QByteArray(kPage).replace("198.51.100.22", env("QS_LAB_PC_ADDRESS").toLatin1()));
}

// The folder reaches the server as written: its ".." is the server's to follow, not the client's
// to remove. "nosuch/.." shows it: the server cannot enter a folder that is not there.
TEST_F(LabUpload, DotSegmentsOfTheFolderReachTheServer) {
    const QDir root(env("QS_LAB_FTP_ROOT"));
    ASSERT_TRUE(root.exists(QStringLiteral("up")) || root.mkdir(QStringLiteral("up")));
    const struct {
        const char *folder;
        std::vector<std::string> cwds; // as the server received them
        const char *storedAt;          // nullptr: refused
    } cases[] = {
        {"../up", {"CWD ..", "CWD up"}, "up/dots.html"},
        {"nosuch/../public_html", {"CWD nosuch"}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        states.clear();
        messages.shown.clear();
        QFile::remove(root.filePath(QStringLiteral("up/dots.html")));
        QFile::remove(root.filePath(QStringLiteral("public_html/dots.html")));
        QFile log(env("QS_LAB_FTP_COMMANDS"));
        const qint64 seen = log.exists() ? log.size() : 0;
        keys.FTPll = c.folder;
        keys.FTPFileName = "dots.html";
        runUpload();
        std::vector<std::string> cwds;
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        log.seek(seen);
        for (const QByteArray &line : log.readAll().split('\n'))
            if (line.startsWith("CWD")) cwds.push_back(line.toStdString());
        log.close();
        EXPECT_EQ(cwds, c.cwds);
        if (c.storedAt) {
            EXPECT_EQ(states, (std::vector<int>{FTP_COMPLETED, FTP_DISCONNECTED}));
            EXPECT_EQ(stored(QString::fromLatin1(c.storedAt)), kPage);
        } else {
            EXPECT_EQ(states, (std::vector<int>{FTP_ERROR, FTP_DISCONNECTED}));
            EXPECT_EQ(failureBoxes(), 1);
            EXPECT_EQ(stored(QStringLiteral("public_html/dots.html")), QByteArray("(not stored)"));
        }
    }
}

TEST_F(LabUpload, TlsWithTheLabsCertificateStores) {
    keys.FTPTLS = 1;
    keys.FTPPORT = "2121";
    keys.FTPFileName = "tls.html";
    const qint64 ms = runUpload();
    EXPECT_EQ(states, (std::vector<int>{FTP_COMPLETED, FTP_DISCONNECTED}));
    EXPECT_EQ(stored(QStringLiteral("public_html/tls.html")), kPage);
    std::printf("FTPS upload: %lld ms\n", static_cast<long long>(ms));
}

TEST_F(LabUpload, TlsRefusesWhatItCannotTrust) {
    const struct {
        const char *port;
        const char *why;
    } cases[] = {
        {"2122", "a certificate of no known CA"},
        {"21", "a server without TLS"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        states.clear();
        messages.shown.clear();
        keys.FTPTLS = 1;
        keys.FTPPORT = c.port;
        keys.FTPFileName = std::string("refused") + c.port + ".html";
        runUpload();
        EXPECT_EQ(states, (std::vector<int>{FTP_ERROR, FTP_DISCONNECTED}));
        EXPECT_EQ(failureBoxes(), 1);
        EXPECT_EQ(stored(QString::fromStdString("public_html/" + keys.FTPFileName)),
                  QByteArray("(not stored)"));
    }
}

TEST_F(LabUpload, SilentServerEndsByTheRequestTimeOut) {
    keys.FTPPORT = "2123";
    const qint64 ms = runUpload(0, 20000);
    EXPECT_EQ(states, (std::vector<int>{FTP_ERROR, FTP_DISCONNECTED}));
    EXPECT_EQ(failureBoxes(), 1);
    // The time-out is 2 s here; curl checks it about once a second.
    EXPECT_GE(ms, 1900);
    EXPECT_LT(ms, 6000);
}

struct LabUploadPatient : LabUpload {
    LabUploadPatient() : LabUpload(std::chrono::seconds(60)) {}
};

TEST_F(LabUploadPatient, CloseAbortsARunningStoreAtOnce) {
    keys.FTPPORT = "2123";
    QElapsedTimer t;
    t.start();
    publisher.UploadIpPage(0);
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(publisher.UploadBusy);
    EXPECT_TRUE(transfer.close());
    const qint64 closedAt = t.elapsed();
    waitIdle(t, 10000);
    EXPECT_EQ(states, std::vector<int>{FTP_DISCONNECTED});
    EXPECT_FALSE(publisher.UploadBusy);
    EXPECT_LT(t.elapsed() - closedAt, 500);
    EXPECT_EQ(failureBoxes(), 0);
}

// The server on port 2124 takes the page and never answers QUIT, as one behind a line that has
// just dropped would. The store is reported as soon as the server has taken it; the goodbye the
// publisher's CLOSE says then is cut short, so the upload ends within a second after all.
TEST_F(LabUploadPatient, AServerThatNeverAnswersQuitHoldsNothingUp) {
    keys.FTPPORT = "2124";
    keys.FTPFileName = "quiet.html";
    std::optional<qint64> completedAt;
    const auto inner = transfer.stateChanged;
    QElapsedTimer t;
    transfer.stateChanged = [&](int s) {
        if (s == FTP_COMPLETED) completedAt = t.elapsed();
        inner(s);
    };
    t.start();
    publisher.UploadIpPage(0);
    waitIdle(t, 20000);
    EXPECT_EQ(states, (std::vector<int>{FTP_COMPLETED, FTP_DISCONNECTED}));
    EXPECT_EQ(stored(QStringLiteral("public_html/quiet.html")), kPage);
    EXPECT_FALSE(publisher.UploadBusy);
    EXPECT_EQ(failureBoxes(), 0);
    ASSERT_TRUE(completedAt.has_value());
    EXPECT_LT(t.elapsed() - *completedAt, 1000) << "the goodbye is bounded";
}

// The server on port 2125 has the file in place and keeps its 226 back for 40 s. Whoever ends
// the upload meanwhile (CLOSE, the watchdog, the program's end) ends it within a second.
struct HeldReply : LabUploadPatient {
    HeldReply() {
        keys.FTPPORT = "2125";
        keys.FTPFileName = "held.html";
    }
    // Starts the upload and waits until the server has the file and holds its answer.
    bool uploadUntilHeld(QElapsedTimer &t) {
        QFile::remove(
            QDir(env("QS_LAB_FTP_ROOT")).filePath(QStringLiteral("public_html/held.html")));
        t.start();
        publisher.UploadIpPage(0);
        while (stored(QStringLiteral("public_html/held.html")) != kPage && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // A little longer, so that the client is surely inside its wait for the 226.
        const qint64 storedAt = t.elapsed();
        while (t.elapsed() < storedAt + 1500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return stored(QStringLiteral("public_html/held.html")) == kPage && publisher.UploadBusy &&
               states.empty();
    }
};

TEST_F(HeldReply, CloseAndTheWatchdogEndItWithinASecond) {
    enum class By { Close, Watchdog };
    for (By by : {By::Close, By::Watchdog}) {
        SCOPED_TRACE(by == By::Close ? "CLOSE" : "watchdog");
        states.clear();
        QElapsedTimer t;
        ASSERT_TRUE(uploadUntilHeld(t));
        QElapsedTimer ending;
        ending.start();
        if (by == By::Close) {
            EXPECT_TRUE(transfer.close());
        } else {
            // The fourth minute's tick; the first three only count.
            for (int minute = 0; minute < 4; ++minute)
                publisher.TimerWatch4Tick();
        }
        waitIdle(ending, 10000);
        EXPECT_LT(ending.elapsed(), 1000);
        EXPECT_EQ(states, std::vector<int>{FTP_DISCONNECTED});
        EXPECT_FALSE(publisher.UploadBusy);
        EXPECT_EQ(failureBoxes(), 0);
    }
}

// The program's end: the publisher abandons the upload and the transfer goes with the program.
TEST(HeldReplyAtExit, TheTransferGoesWithinASecond) {
    if (qEnvironmentVariableIsEmpty("QS_LAB_FTP_ROOT")) GTEST_SKIP() << "runs in the lab only";
    struct Fixture : HeldReply {
        void TestBody() override {}
    };
    auto f = std::make_unique<Fixture>();
    QElapsedTimer t;
    ASSERT_TRUE(f->uploadUntilHeld(t));
    QElapsedTimer ending;
    ending.start();
    f->publisher.CancelTransfer();
    f.reset();
    EXPECT_LT(ending.elapsed(), 1000);
}

// The lab's PC has one address besides loopback, on the link to the routers.
TEST(LabLanAddress, IsTheAddressTowardsTheRouter) {
    if (qEnvironmentVariableIsEmpty("QS_LAB_PC_ADDRESS")) GTEST_SKIP() << "runs in the lab only";
    const QString pc = env("QS_LAB_PC_ADDRESS");
    RouteLanAddress lan;
    EXPECT_EQ(lan.lanAddress(QStringLiteral("10.77.1.2")), pc);
    EXPECT_EQ(lan.lanAddress(QStringLiteral("0.0.0.0")), pc); // no router: the first one
    EXPECT_EQ(lan.lanAddress(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
}

// With the route to the router gone (a router in a subnet the PC cannot reach), the PC still has
// its address: the first one that is not loopback, as when no router is chosen. Nothing is sent.
TEST(LabLanAddress, WithoutARouteToTheRouterIsTheFirstAddress) {
    if (qEnvironmentVariableIsEmpty("QS_LAB_PC_ADDRESS")) GTEST_SKIP() << "runs in the lab only";
    ASSERT_EQ(std::system("ip route del default dev pc0"), 0);
    const QString address = RouteLanAddress().lanAddress(QStringLiteral("192.0.2.1"));
    EXPECT_EQ(std::system("ip route add default dev pc0"), 0);
    EXPECT_EQ(address, env("QS_LAB_PC_ADDRESS"));
}

} // namespace
} // namespace tarvo::testing
