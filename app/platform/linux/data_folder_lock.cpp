#include "data_folder_lock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarvo {

namespace {
// What the holder wrote, at most one short line; the file is ours but may be anybody's junk.
QString readHolder(int fd) {
    char buffer[128] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return {};
    QString text = QString::fromUtf8(buffer, static_cast<qsizetype>(n)).trimmed();
    text = text.section(QLatin1Char('\n'), 0, 0);
    for (QChar &c : text)
        if (!c.isPrint()) c = QLatin1Char('?');
    return text;
}
} // namespace

DataFolderLock::DataFolderLock(const QString &folder, const QString &owner) : folder_(folder) {
    const QByteArray path =
        QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kDataFolderLockName));
    // No O_TRUNC: the holder's words must survive the open of the one that comes second.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        failure_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        heldByOther_ = error == EWOULDBLOCK;
        failure_ = heldByOther_ ? readHolder(fd) : QString::fromLocal8Bit(std::strerror(error));
        if (heldByOther_ && failure_.isEmpty()) failure_ = QStringLiteral("another program");
        ::close(fd);
        return;
    }
    const QByteArray holder = QStringLiteral("%1 (pid %2)\n").arg(owner).arg(::getpid()).toUtf8();
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written =
            ::pwrite(fd, holder.constData(), static_cast<size_t>(holder.size()), 0);
    }
    fd_ = fd;
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(static_cast<int>(fd_));
}

} // namespace tarvo
