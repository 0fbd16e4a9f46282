// The data folder's claim on Windows. The lock is a byte-range lock, which Windows enforces: the
// locked byte lies far past the holder's text, so that the one that comes second can still read
// who is there. Windows frees the lock when the holding process ends, a crash included.
#include "data_folder_lock.h"

#include <QDir>

#include <windows.h>

namespace tarvo {

namespace {
constexpr DWORD kLockedByte = 0x40000000;

QString systemReason(DWORD error) {
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString reason = n > 0 && text
                         ? QString::fromWCharArray(text, static_cast<qsizetype>(n)).trimmed()
                         : QStringLiteral("error %1").arg(error);
    if (text) LocalFree(text);
    return reason;
}

// What the holder wrote, at most one short line; the file is ours but may be anybody's junk.
QString readHolder(HANDLE file) {
    char buffer[128] = {};
    OVERLAPPED at{};
    DWORD n = 0;
    if (!ReadFile(file, buffer, sizeof buffer - 1, &n, &at) || n == 0) return {};
    QString text = QString::fromUtf8(buffer, static_cast<qsizetype>(n)).trimmed();
    text = text.section(QLatin1Char('\n'), 0, 0);
    for (QChar &c : text)
        if (!c.isPrint()) c = QLatin1Char('?');
    return text;
}
} // namespace

DataFolderLock::DataFolderLock(const QString &folder, const QString &owner) : folder_(folder) {
    const QString path =
        QDir::toNativeSeparators(folder + QLatin1Char('/') + QLatin1String(kDataFolderLockName));
    // Shared for reading and writing, since the lock is the byte, not the file. A reparse point
    // at that name is opened itself, never followed. No truncation: the holder's words must
    // survive the open of the one that comes second.
    const HANDLE file =
        CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failure_ = systemReason(GetLastError());
        return;
    }
    OVERLAPPED at{};
    at.Offset = kLockedByte;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        heldByOther_ = error == ERROR_LOCK_VIOLATION;
        failure_ = heldByOther_ ? readHolder(file) : systemReason(error);
        if (heldByOther_ && failure_.isEmpty()) failure_ = QStringLiteral("another program");
        CloseHandle(file);
        return;
    }
    const QByteArray holder =
        QStringLiteral("%1 (pid %2)\n").arg(owner).arg(GetCurrentProcessId()).toUtf8();
    LARGE_INTEGER start{};
    DWORD written = 0;
    if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && SetEndOfFile(file))
        WriteFile(file, holder.constData(), static_cast<DWORD>(holder.size()), &written, nullptr);
    fd_ = reinterpret_cast<std::intptr_t>(file);
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) CloseHandle(reinterpret_cast<HANDLE>(fd_));
}

} // namespace tarvo
