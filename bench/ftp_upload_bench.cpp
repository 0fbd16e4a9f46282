// The IP page upload's figures against the lab's FTP server (tools/lab/ftp-setup.sh), printed and
// never judged:
//   - from the upload request (what the connect sequence makes once the line is up) to the page
//     stored on the server, goal <= 300 ms;
//   - the longest stall of the user-interface thread while an upload runs, goal <= 20 ms.
//
//   bench/tarvo/ftp_bench.sh [BUILD_DIR]
#include "curl_ftp_transfer.h"
#include "ip_publisher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace tarvo {
namespace {

// Gives the variable's value decoded from the local 8-bit encoding; an unset variable gives an
// empty string, so a missing credential or host reaches the publisher as empty text rather than
// stopping the bench.
QString env(const char *name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

struct NoTimer : QueryTimer {
    void setPeriod(int) override {}
};
// Counts every message the publisher shows, waiting or not; run treats any shown message as a
// failed round.
struct NoBoxes : MessageBoxPort {
    int shown = 0;
    void show(const QString &, const QString &, MessageIcon) override { ++shown; }
    void showAndWait(const QString &, const QString &, MessageIcon) override { ++shown; }
};
struct NoClipboard : ClipboardPort {
    void clear() override {}
    void setText(const QString &) override {}
};
struct NoLan : LanAddressPort {
    QString lanAddress(const QString &) const override { return QStringLiteral("10.77.0.2"); }
};
struct NoWindow : MainWindowPort {
    QRect geometryPixels() const override { return {}; }
    void setWindowPos(bool, const QRect &) override {}
    void setCaption(const QString &) override {}
    QString caption() const override { return {}; }
    void setEnabled(Command, bool) override {}
    void setStatusText(const QString &) override {}
    void setCountText(const QString &) override {}
    void setIpText(const QString &) override {}
    WindowState windowState() const override { return WindowState::Normal; }
    void setWindowState(WindowState) override {}
    void setVisible(bool) override {}
    void showForm() override {}
    bool isActiveForm() const override { return true; }
    void popupTrayMenu() override {}
    void setIconTimer(int) override {}
    void unload() override {}
};
// Fixed answers for every setting the publisher may read, so no settings file is involved.
struct NoSettings : CoreSettings {
    void loadAll() override {}
    QString IP() const override { return QStringLiteral("10.77.1.2"); }
    QString Port() const override { return QStringLiteral("0"); }
    QString Count() const override { return QStringLiteral("1"); }
    int STime() const override { return 3; }
    int UseNumber() const override { return 0; }
    int LOG() const override { return 0; }
    int Start() const override { return 1; }
    int TerehoStart() const override { return 0; }
    int FTP() const override { return 1; }
    int TerehoStartFTP() const override { return 0; }
    int StandardEnd() const override { return 0; }
    int Hyouzi() const override { return 0; }
    int TopDisp1() const override { return 0; }
    int AutoStart() const override { return 0; }
    QString StartTime() const override { return {}; }
    QString EndTime() const override { return {}; }
    int SEnd() const override { return 0; }
    int EndType(int) const override { return 0; }
    int Watch() const override { return 0; }
    int TerehoSts() const override { return 0; }
    int WatchTime() const override { return 0; }
    int WatchAutoStart() const override { return 0; }
    int Watch2() const override { return 0; }
    int TerehoSts2() const override { return 0; }
    int WatchTime2() const override { return 0; }
    int NTPIndex() const override { return 0; }
    int CorvastineWatchTime() const override { return 0; }
    int WatchTime3() const override { return 0; }
    int Zisa() const override { return 0; }
    int ClockMaxStep() const override { return 60; }
};
// Both folders are the one run sets to its temporary directory, so anything the publisher writes
// locally is removed with that directory when run returns.
struct Folder : ProcessPort {
    QString folder;
    QString programFolder() const override { return folder; }
    QString dataFolder() const override { return folder; }
    QString localHostName() const override { return {}; }
    void enableShutdownPrivilege() override {}
    void stopMainTimer() override {}
    bool takeScheduledEnd() override { return false; }
    void terminateNow() override {}
    void quit() override {}
};

// Takes the values by copy so sorting leaves the caller's order alone, and picks index floor(p ×
// (n − 1)) with no interpolation: with 20 rounds, p = 0.9 gives index 17 (0.9 × 19 = 17.1), p =
// 0.5 gives index 9 and p = 1.0 gives the largest value.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// One series of uploads, plain FTP on port 21 or FTPS on port 2121; returns 1 at the first round
// that fails and 0 when every round stored the page.
int run(int rounds, bool tls) {
    QTemporaryDir dir;
    CurlFtpTransfer transfer;
    NoTimer timer;
    NoBoxes boxes;
    NoClipboard clipboard;
    NoLan lan;
    NoWindow window;
    ConnectionInfo info;
    settings::ConnectionStartKeys keys;
    NoSettings coreSettings;
    Folder services;
    services.folder = dir.path();
    keys.FTPName = env("QS_LAB_FTP_USER").toStdString();
    keys.FTPPassword = env("QS_LAB_FTP_PASSWORD").toStdString();
    keys.FTPHOST = env("QS_LAB_FTP_HOST").toStdString();
    keys.FTPll = "public_html";
    keys.FTPPORT = tls ? "2121" : "21";
    keys.FTPTLS = tls ? 1 : 0;
    keys.FTPFileName = "bench.html";
    keys.FTPFontColor = "&H00FFFFFF";
    keys.FTPBackColor = "&H00000000";
    // Every port is a local declared before the publisher, so each outlives it: locals are
    // destroyed in reverse order.
    IpPublisher publisher{IpPublisher::Ports{
        transfer, timer, boxes, clipboard, lan, window, info, keys, coreSettings, services, {}}};
    QElapsedTimer clock;
    qint64 completedAt = -1;
    // Time spent in the publisher's own code on this thread: the request and the state events.
    qint64 ownWork = 0, longestOwn = 0;
    // Copies whatever handler the transfer holds once the publisher exists and calls it from
    // inside the wrapper, so the publisher still sees every state while each of its calls is
    // timed.
    const auto inner = transfer.stateChanged;
    transfer.stateChanged = [&](int s) {
        // Taken before the publisher's handler runs, so the figure ends when the transfer reports
        // completion; because the clock restarts each round, it is measured from that round's
        // request.
        if (s == FTP_COMPLETED) completedAt = clock.nsecsElapsed();
        const qint64 t0 = clock.nsecsElapsed();
        inner(s);
        // ownWork holds only the latest call, while longestOwn is never reset and keeps the
        // maximum over all rounds of this series.
        ownWork = clock.nsecsElapsed() - t0;
        longestOwn = std::max(longestOwn, ownWork);
    };
    // A 1 ms timer on the user-interface thread: the longest gap between its ticks is the longest
    // time the thread was not free.
    qint64 lastTick = 0, longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // The first tick of a round measures from the clock's start, since lastTick is reset to 0
        // at that moment.
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    // The page's path on the server's own disk; each round checks it exists, so the server's
    // folder must be readable from this machine.
    const QString storedPath =
        QDir(env("QS_LAB_FTP_ROOT")).filePath(QStringLiteral("public_html/bench.html"));

    // The same measure with nothing running: what the machine's scheduling alone gives.
    std::vector<double> idleStalls;
    // Each idle round spends 100 ms in the event loop with only the ticker running.
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        lastTick = 0;
        longestGap = 0;
        ticker.start(1);
        // Waits at most 5 ms for an event, so the loop wakes often enough to see the 100 ms pass.
        while (clock.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        ticker.stop();
        idleStalls.push_back(static_cast<double>(longestGap) / 1e6);
    }

    std::vector<double> toStored, stalls;
    for (int i = 0; i < rounds; ++i) {
        // Deleting the page first means its presence after the round proves this round stored it.
        QFile::remove(storedPath);
        info.GlobalIpText = QStringLiteral("198.51.100.%1").arg(i % 250);
        completedAt = -1;
        clock.start();
        lastTick = 0;
        longestGap = 0;
        ticker.start(1);
        const qint64 requestStart = clock.nsecsElapsed();
        publisher.UploadIpPage(0);
        // The request call itself also counts as the publisher's own work.
        longestOwn = std::max(longestOwn, clock.nsecsElapsed() - requestStart);
        // Stops when the publisher is no longer busy or after 10 s; a round that times out has no
        // completion time and fails below.
        while (publisher.UploadBusy && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        ticker.stop();
        // A round fails on any of three signs: no completion event, any message shown (the count
        // is never reset), or no page on the server.
        if (completedAt < 0 || boxes.shown > 0 || !QFile::exists(storedPath)) {
            std::fprintf(stderr, "ftp_upload_bench: round %d did not store the page\n", i);
            return 1;
        }
        toStored.push_back(static_cast<double>(completedAt) / 1e6);
        stalls.push_back(static_cast<double>(longestGap) / 1e6);
    }
    std::printf("%s upload, request to page stored (server's 226): median %.1f ms, 90%% %.1f ms, "
                "max %.1f ms (goal <= 300 ms)\n",
                tls ? "FTPS" : "FTP", percentile(toStored, 0.5), percentile(toStored, 0.9),
                percentile(toStored, 1.0));
    std::printf("%s upload, longest UI-thread stall: median %.1f ms, max %.1f ms (goal <= 20 ms; "
                "includes the 1 ms tick)\n",
                tls ? "FTPS" : "FTP", percentile(stalls, 0.5), percentile(stalls, 1.0));
    std::printf("%s upload, longest piece of the upload's own work on that thread: %.2f ms\n",
                tls ? "FTPS" : "FTP", static_cast<double>(longestOwn) / 1e6);
    std::printf("%s upload, the same over 100 ms with nothing running: median %.1f ms, max %.1f "
                "ms\n",
                tls ? "FTPS" : "FTP", percentile(idleStalls, 0.5), percentile(idleStalls, 1.0));
    return 0;
}

} // namespace
} // namespace tarvo

// Prints figures for the plain and the secure series and exits non-zero if either failed.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The round count comes from the first argument, at least 1 (text that is not a number gives
    // 0, hence 1); 20 otherwise.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    if (qEnvironmentVariableIsEmpty("QS_LAB_FTP_ROOT")) {
        std::fprintf(stderr, "ftp_upload_bench: runs in the lab (bench/tarvo/ftp_bench.sh)\n");
        // 77 is the exit code test harnesses such as Automake's and Meson's read as a skipped
        // test.
        return 77;
    }
    // The bitwise | evaluates both calls, so both series always run, unlike ||; the result is 1 if
    // either failed.
    return tarvo::run(rounds, false) | tarvo::run(rounds, true);
}
