#include "data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo {

namespace {

// mkdir -p with mode 0700 for every folder it makes: the files inside hold the FTP password.
bool makePrivatePath(const QString &path) {
    if (QFileInfo(path).isDir()) return true;
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makePrivatePath(parent)) return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) {
        ::chmod(QFile::encodeName(path).constData(), 0700); // whatever the umask took away
        return true;
    }
    return errno == EEXIST && QFileInfo(path).isDir();
}

std::string nativePath(const QString &path) {
    return QFile::encodeName(path).toStdString();
}

std::string parentOf(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

bool othersCanWrite(const struct stat &st) {
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Every folder above `path` (already resolved), up to the user's home folder or the root, must
// be the user's or root's and writable by nobody else, or whoever can write it could swap the
// folder below for one of their own. A sticky folder such as /tmp is the exception: nobody else
// can rename or remove the entry of the user's or root's that it holds.
bool foldersAboveAreSafe(const std::string &path, const std::string &home, uid_t user) {
    std::string child = path;
    while (child != "/" && child != home) {
        const std::string parent = parentOf(child);
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        if (st.st_uid != user && st.st_uid != 0) return false;
        if (othersCanWrite(st) && (st.st_mode & S_ISVTX) == 0) return false;
        child = parent;
    }
    return true;
}

std::string resolved(const std::string &path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// A data file already in the folder (or the file a link there names) must be the user's own
// and writable by nobody else; a missing one is fine, as the folder itself is safe.
bool dataFileIsSafe(const std::string &folder, const char *name, const std::string &home,
                    uid_t user) {
    const std::string path = folder + '/' + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISLNK(st.st_mode)) {
        const std::string target = resolved(path);
        if (target.empty() || ::stat(target.c_str(), &st) != 0) return false;
        struct stat folderOfTarget {};
        const std::string parent = parentOf(target);
        if (::stat(parent.c_str(), &folderOfTarget) != 0 ||
            (folderOfTarget.st_uid != user && folderOfTarget.st_uid != 0) ||
            othersCanWrite(folderOfTarget) || !foldersAboveAreSafe(parent, home, user))
            return false;
    }
    return S_ISREG(st.st_mode) && st.st_uid == user && !othersCanWrite(st);
}

// Whether files in `folder` can be trusted to be the user's own, as OpenSSH judges the files
// in ~/.ssh: the folder is owned by `owner` (the user, or also root when only reading) and
// writable by nobody else, the folders above it are safe, and the data files in it are the
// user's.
bool folderIsTrusted(const QString &folder, const QProcessEnvironment &env, bool rootWillDo) {
    const uid_t user = ::geteuid();
    const std::string path = resolved(nativePath(folder));
    if (path.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != user && !(rootWillDo && st.st_uid == 0)) return false;
    if (othersCanWrite(st)) return false;
    const QString home = env.value(QStringLiteral("HOME"));
    const std::string homePath = QDir::isAbsolutePath(home) ? resolved(nativePath(home)) : "";
    if (!foldersAboveAreSafe(path, homePath, user)) return false;
    for (const char *name : {"InitData.ini", "Tarvo.log"})
        if (!dataFileIsSafe(path, name, homePath, user)) return false;
    return true;
}

} // namespace

bool IsPrivateProgramFolder(const QString &folder, const QProcessEnvironment &env) {
    return folderIsTrusted(folder, env, false);
}

bool IsWritableFolder(const QString &folder) {
    return !folder.isEmpty() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString UserConfigFolder(const QProcessEnvironment &env) {
    QString base = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (!QDir::isAbsolutePath(base)) {
        const QString home = env.value(QStringLiteral("HOME"));
        if (!QDir::isAbsolutePath(home)) return {};
        base = home + QStringLiteral("/.config");
    }
    return QDir::cleanPath(base + QStringLiteral("/Tarvo"));
}

QString ChooseDataFolder(const QString &programFolder, const QProcessEnvironment &env) {
    const bool installed =
        QFileInfo::exists(programFolder + QLatin1Char('/') + QLatin1String(kInstalledMarker));
    if (!installed && IsWritableFolder(programFolder) && IsPrivateProgramFolder(programFolder, env))
        return programFolder;
    const QString config = UserConfigFolder(env);
    if (!config.isEmpty() && makePrivatePath(config)) return config;
    // Without a folder of the user's, the program folder is all there is when nobody else can
    // have put files there (an installed copy under root's folders): reads still work, and saves
    // fail as they would have. Otherwise nothing is read at all.
    if (folderIsTrusted(programFolder, env, true)) return programFolder;
    return QString::fromLatin1(kNoDataFolder);
}

} // namespace tarvo
