#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace tarvo {

// The file an install puts into the program's folder.
inline constexpr char kInstalledMarker[] = "installed-copy.txt";

// Where the program keeps the files it writes (InitData.ini, Tarvo.log, the IP page). A copy
// that runs from a folder its user can write, and that nobody else can put files into
// (IsPrivateProgramFolder), keeps them beside itself, as a portable program does. An installed copy
// cannot write its folder, so they go to "Tarvo" in the user's configuration folder
// ($XDG_CONFIG_HOME, by default ~/.config), made with mode 0700 when missing. The install marks the
// program's folder (kInstalledMarker), so that root, who can write it, does not fill a folder the
// package manager owns either. Decided once, at start-up: the answer does not change while the
// program runs.
// The configuration folder is held to the program folder's rule: one that belongs to another
// user (root started with another user's HOME), or that others could swap or write into, is never
// used, as if there were none, and `refusal` receives a sentence saying why. The folder chosen,
// when the user's, is tightened to 0700 and its settings and log to 0600.
QString ChooseDataFolder(const QString &programFolder,
                         const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                         QString *refusal = nullptr);

// The settings and log files in `folder`, where they are this user's regular files, to 0600: for a
// settings file named on the command line, whose folder is not the program's to change.
void TightenDataFiles(const QString &folder);

// Whether a private folder may be made at `path` (or, when it exists, used): the folder it is or
// would be made in is the user's or root's and neither it nor a folder above can be written by
// anyone else (a sticky one excepted), as the data folder's rule asks.
bool IsSafePlaceForPrivateFolder(const QString &path, const QProcessEnvironment &env);

// Whether `folder` is the user's own and nobody else can have put or changed files in it, as
// OpenSSH judges ~/.ssh: the folder is owned by this user and writable by neither group nor
// others; every folder above it, up to $HOME or the root, is this user's or root's and writable
// by nobody else (a sticky one such as /tmp excepted); InitData.ini and Tarvo.log, where present,
// are this user's regular files, writable by nobody else, also when reached through a link.
bool IsPrivateProgramFolder(const QString &folder, const QProcessEnvironment &env);

// What ChooseDataFolder answers when no folder can be trusted: a path that never exists, so that
// nothing is read and every save fails.
inline constexpr char kNoDataFolder[] = "/nonexistent/Tarvo";

// The user's configuration folder for the program, without making it; empty when neither
// $XDG_CONFIG_HOME nor $HOME is an absolute path.
QString UserConfigFolder(const QProcessEnvironment &env);

// Whether this user can create and replace files in `folder` (a read-only mount counts as not).
bool IsWritableFolder(const QString &folder);

} // namespace tarvo
