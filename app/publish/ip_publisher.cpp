/*
 * Builds the IP page from the connection settings, writes it into the data folder under a checked
 * name and hands it to the FTP transfer, tracking one upload at a time through UploadBusy. The
 * transfer reports back through InetStateChanged, and only its FTP_DISCONNECTED state returns the
 * publisher to idle. A one-minute watch timer closes a transfer that is still running after four
 * ticks. The two copy entries put the global or LAN address on the clipboard.
 */
#include "ip_publisher.h"

#include "bas_main.h"
#include "cp932.h"
#include "ftp_address.h"
#include "ip_page.h"
#include "page_file_name.h"
#include "password_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarvo {

// The lambda captures this, so the transfer must not report a state change after the publisher is
// gone.
IpPublisher::IpPublisher(Ports ports) : p_(std::move(ports)) {
    p_.transfer.stateChanged = [this](int state) { InetStateChanged(state); };
}

QString IpPublisher::pagePath() const {
    // The page lives in the data folder; the same name, without the folder, is appended to the
    // remote folder for the upload.
    const QString name = PageFileName(QString::fromStdString(p_.keys.FTPFileName));
    return QDir(p_.process.dataFolder()).filePath(name);
}

namespace {
bool writePage(const QString &path, const QByteArray &bytes) {
    // Removed first, so that a link left at that name is replaced, not followed.
    if (QFile::exists(path) || QFileInfo(path).isSymLink()) QFile::remove(path);
    QFile file(path);
    // NewOnly fails if something reappeared at the name after the removal, so an existing file is
    // never opened and truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}
} // namespace

void IpPublisher::UploadIpPage(int which) {
    if (UploadBusy) return;
    const auto &k = p_.keys;
    const QString ip =
        which != 0 ? p_.lanAddress.lanAddress(p_.settings.IP()) : p_.info.GlobalIpText;
    const QString page =
        BuildIpPage(QString::fromStdString(k.FTPBackColor), QString::fromStdString(k.FTPFontColor),
                    k.FTPGotoIpPage, k.FTPAutoGoto, ip);
    const QString name = PageFileName(QString::fromStdString(k.FTPFileName));
    // This is nullopt when the page holds a character CP932 cannot encode, and the upload then
    // fails before anything is written.
    const std::optional<std::string> pageBytes = settings::cp932::fromUtf8(page.toStdString());
    // The name comes from the settings file: it names a new file in the data folder, never one
    // of the program's own.
    const QString programName = QCoreApplication::instance()
                                    ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                    : QString();
    // Every check runs before UploadBusy is set; when programName is empty, PageFileNameAllowed
    // skips the comparison with the running program.
    if (!PageFileNameAllowed(name, programName) || PagePathTaken(pagePath()) || !pageBytes ||
        !writePage(pagePath(), QByteArray::fromStdString(*pageBytes))) {
        failed();
        return;
    }
    const QString remote = RemoteFolder(QString::fromStdString(k.FTPll)) + name;

    // From here on every failure still ends in idle() through failed(), which clears the busy flag
    // and stops the watch timer.
    UploadBusy = true;
    UploadWatchCount = 0;
    p_.timerWatch4.setPeriod(kWatchPeriodMs);
    if (p_.pollStatus) p_.pollStatus();

    // A port text that does not parse gives no URL, so the request is refused.
    const std::optional<int> port = FtpPortNumber(QString::fromStdString(k.FTPPORT));
    const std::optional<std::string> url =
        port ? FtpUrl(QString::fromStdString(k.FTPHOST), *port, remote) : std::nullopt;
    // The server gets the names as the settings file holds them: CP932 bytes.
    std::optional<std::string> user = settings::cp932::fromUtf8(k.FTPName);
    std::optional<std::string> password = settings::passwordBytes(k.FTPPassword);
    if (!url || !user || !password) {
        failed();
        return;
    }
    FtpStore request;
    request.url = *url;
    request.user = std::move(*user);
    request.password = std::move(*password);
    // Any value but 0 asks for TLS: a setting that names TLS at all never sends in the clear.
    request.requireTls = k.FTPTLS != 0;
    request.localFile = QFile::encodeName(pagePath()).toStdString();
    // A start that is refused is reported at once; otherwise the outcome arrives later through
    // InetStateChanged.
    if (!p_.transfer.start(std::move(request))) failed();
}

void IpPublisher::failed() {
    p_.messages.show(kUploadFailedText, kWarningTitle, MessageIcon::Stop);
    idle();
}

void IpPublisher::idle() {
    UploadBusy = false;
    p_.timerWatch4.setPeriod(0);
    UploadWatchCount = 0;
    if (p_.pollStatus) p_.pollStatus();
}

void IpPublisher::InetStateChanged(int state) {
    switch (state) {
    // Completion and error only close the transfer; the busy state ends when the disconnection
    // that follows arrives.
    case FTP_COMPLETED:
        p_.transfer.close();
        break;
    case FTP_ERROR:
        p_.messages.show(kUploadFailedText, kWarningTitle, MessageIcon::Stop);
        p_.transfer.close();
        break;
    case FTP_DISCONNECTED:
        idle();
        break;
    default:
        break;
    }
}

void IpPublisher::TimerWatch4Tick() {
    // With a 60000 ms period the first three ticks only count, so the fourth tick, about four
    // minutes after the start, acts.
    if (UploadWatchCount < 3) {
        ++UploadWatchCount;
        return;
    }
    // If the close fails twice, the count stays at 3 and the timer keeps running, so every later
    // tick tries again.
    if (UploadBusy && !p_.transfer.close()) {
        // Once more now; should that fail too, the next tick tries again.
        p_.transfer.close();
        return;
    }
    p_.timerWatch4.setPeriod(0);
    UploadWatchCount = 0;
}

void IpPublisher::CopyGlobalIp() {
    // Takes the caption as the global address; an empty caption gets a note box and leaves the
    // clipboard untouched.
    const QString ip = p_.window.caption();
    if (ip.isEmpty()) {
        p_.messages.show(kNoIpText, kNoteTitle, MessageIcon::None);
        return;
    }
    p_.clipboard.clear();
    p_.clipboard.setText(ip);
}

void IpPublisher::CopyLocalIp() {
    const QString ip = p_.lanAddress.lanAddress(p_.settings.IP());
    if (ip.isEmpty()) {
        p_.messages.show(kNoIpText, kNoteTitle, MessageIcon::None);
        return;
    }
    p_.clipboard.clear();
    p_.clipboard.setText(ip);
}

void IpPublisher::CancelTransfer() {
    if (UploadBusy) p_.transfer.close();
}

} // namespace tarvo
