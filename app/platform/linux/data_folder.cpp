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

std::string homeOf(const QProcessEnvironment &env) {
    const QString home = env.value(QStringLiteral("HOME"));
    return QDir::isAbsolutePath(home) ? resolved(nativePath(home)) : "";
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
    const std::string homePath = homeOf(env);
    if (!foldersAboveAreSafe(path, homePath, user)) return false;
    for (const char *name : {"InitData.ini", "Tarvo.log"})
        if (!dataFileIsSafe(path, name, homePath, user)) return false;
    return true;
}

// The folder nearest to `path` that exists: `path` itself, or the one a missing folder would be
// made in.
std::string nearestExisting(std::string path) {
    struct stat st {};
    while (path != "/" && ::stat(path.c_str(), &st) != 0)
        path = parentOf(path);
    return path;
}

// Whether the folder `path` may be made or used: the folder it lies in (or, where that is missing
// too, would be made in) is the user's or root's, and nobody else can write it (a sticky one
// excepted) nor a folder above it. Checked before anything is made, so that nothing lands in
// another user's folder; `path` itself is checked by the caller, after tightening it.
bool safeToMake(const std::string &path, const std::string &home, uid_t user) {
    const std::string base = resolved(nearestExisting(parentOf(path)));
    struct stat st {};
    if (base.empty() || ::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != user && st.st_uid != 0) return false;
    if (othersCanWrite(st) && (st.st_mode & S_ISVTX) == 0) return false;
    return foldersAboveAreSafe(base, home, user);
}

// The user's own folder to 0700 and its data files to 0600, at start rather than at the next save:
// a settings file another program left readable would keep the FTP password open until then.
// Links and what is not the user's stay as they are (the trust check refuses them).
void tightenFiles(const std::string &folder, uid_t user) {
    struct stat st {};
    for (const char *name : {"InitData.ini", "Tarvo.log"}) {
        const std::string file = folder + '/' + name;
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == user &&
            (st.st_mode & 077) != 0)
            ::chmod(file.c_str(), st.st_mode & 0700);
    }
}

void tighten(const std::string &folder, uid_t user) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user) return;
    if ((st.st_mode & 07777) != 0700) ::chmod(folder.c_str(), 0700);
    tightenFiles(folder, user);
}

// The configuration folder, made when missing and tightened when the user's; empty, with the
// reason in `why`, when it is not to be trusted: nothing in it is then read or written.
QString trustedConfigFolder(const QString &config, const QProcessEnvironment &env, QString &why) {
    const uid_t user = ::geteuid();
    const std::string home = homeOf(env);
    const std::string path = nativePath(config);
    const QString refused = QStringLiteral("データフォルダ %1 は使いません: %2 設定は読み込まず、"
                                           "保存もしません。");
    if (!safeToMake(path, home, user)) {
        why =
            refused.arg(config, QStringLiteral("このフォルダかその上のフォルダを、ほかのユーザーが"
                                               "持っているか書き換えられます。"));
        return {};
    }
    if (!makePrivatePath(config)) return {};
    struct stat st {};
    const std::string real = resolved(path);
    if (real.empty() || ::stat(real.c_str(), &st) != 0) return {};
    if (st.st_uid != user) {
        why = refused.arg(config, QStringLiteral("ほかのユーザー (uid %1) のフォルダです。")
                                      .arg(static_cast<qulonglong>(st.st_uid)));
        return {};
    }
    tighten(real, user);
    if (!folderIsTrusted(config, env, false)) {
        why =
            refused.arg(config, QStringLiteral("中の設定ファイルかログが、ほかのユーザーのものか、"
                                               "ほかのユーザーが書き換えられます。"));
        return {};
    }
    return config;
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

void TightenDataFiles(const QString &folder) {
    const std::string path = resolved(nativePath(folder));
    if (!path.empty()) tightenFiles(path, ::geteuid());
}

bool IsSafePlaceForPrivateFolder(const QString &path, const QProcessEnvironment &env) {
    return safeToMake(nativePath(path), homeOf(env), ::geteuid());
}

QString ChooseDataFolder(const QString &programFolder, const QProcessEnvironment &env,
                         QString *refusal) {
    const bool installed =
        QFileInfo::exists(programFolder + QLatin1Char('/') + QLatin1String(kInstalledMarker));
    if (!installed && IsWritableFolder(programFolder) &&
        IsPrivateProgramFolder(programFolder, env)) {
        tighten(resolved(nativePath(programFolder)), ::geteuid());
        return programFolder;
    }
    const QString config = UserConfigFolder(env);
    QString why;
    if (!config.isEmpty()) {
        const QString trusted = trustedConfigFolder(config, env, why);
        if (!trusted.isEmpty()) return trusted;
        if (refusal != nullptr) *refusal = why;
    }
    // Without a folder of the user's, the program folder is all there is when nobody else can
    // have put files there (an installed copy under root's folders): reads still work, and saves
    // fail as they would have. Otherwise nothing is read at all.
    if (folderIsTrusted(programFolder, env, true)) return programFolder;
    return QString::fromLatin1(kNoDataFolder);
}

} // namespace tarvo
