/*
 * Judges whether a program file may be run. The file must resolve to a regular file owned by root
 * or the effective user and writable by neither group nor others. No folder above it, nor above
 * any link on the way to it, may let another user swap it. Returns an empty string when all holds,
 * and otherwise a reason in Japanese naming the path.
 */
#include "program_file_trust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo {

namespace {

bool ownerIsTrusted(const struct stat &st) {
    return st.st_uid == 0 || st.st_uid == ::geteuid();
}

bool othersCanWrite(const struct stat &st) {
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::string parentOf(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The first folder above `path` that others could use to swap it; empty when there is none.
std::string unsafeFolderAbove(std::string path) {
    // Stops once "/" is reached; "/" itself is checked as the parent of a top-level entry, so
    // "/a/b" checks "/a" and then "/".
    while (path.size() > 1) {
        path = parentOf(path);
        struct stat st {};
        // A writable folder is accepted only when sticky, as /tmp is.
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !ownerIsTrusted(st) ||
            (othersCanWrite(st) && (st.st_mode & S_ISVTX) == 0))
            return path;
    }
    return {};
}

QString unsafeFolder(const QString &path, const std::string &folder) {
    return QStringLiteral("%1 のあるフォルダ %2 をほかのユーザーが書き換えられます")
        .arg(path, QFile::decodeName(folder.c_str()));
}

} // namespace

QString UntrustedProgramReason(const QString &path) {
    // A relative path is made absolute and cleaned first, so the link walk below starts from the
    // path as named.
    const std::string given =
        QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toStdString();
    char buffer[PATH_MAX];
    if (::realpath(given.c_str(), buffer) == nullptr)
        return QStringLiteral("%1 が見つかりません").arg(path);
    const std::string real(buffer);
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("%1 は通常のファイルではありません").arg(path);
    if (!ownerIsTrusted(st))
        return QStringLiteral(
                   "%1 の持ち主 (uid %2) は root でもこのサービスのユーザーでもありません")
            .arg(path)
            .arg(static_cast<qulonglong>(st.st_uid));
    if (othersCanWrite(st))
        return QStringLiteral("%1 はグループかほかのユーザーが書き換えられます (mode %2)")
            .arg(path)
            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    // Every path on the way, link by link, and the file itself: a link in a folder others can
    // write could be turned to another program.
    std::string hop = given;
    // The bound of 40 ends a link loop; the walk also ends when readlink fails, that is, when hop
    // is no longer a link.
    for (int hops = 0; hops < 40; ++hops) {
        const std::string folder = unsafeFolderAbove(hop);
        if (!folder.empty()) return unsafeFolder(path, folder);
        char target[PATH_MAX];
        // readlink does not add a terminator, hence the byte kept free for one.
        const ssize_t n = ::readlink(hop.c_str(), target, sizeof target - 1);
        if (n < 0) break;
        target[n] = '\0';
        const QString next = QFile::decodeName(target);
        // A relative target is taken from the link's own folder: "/usr/bin/tool" pointing to
        // "../lib/tool" becomes "/usr/lib/tool".
        hop = QFile::encodeName(
                  QDir::cleanPath(QDir::isAbsolutePath(next)
                                      ? next
                                      : QFile::decodeName(parentOf(hop).c_str()) + '/' + next))
                  .toStdString();
    }
    // The resolved file is checked too, as links inside the folders were resolved by realpath and
    // not walked above.
    const std::string folder = unsafeFolderAbove(real);
    if (!folder.empty()) return unsafeFolder(path, folder);
    return {};
}

} // namespace tarvo
