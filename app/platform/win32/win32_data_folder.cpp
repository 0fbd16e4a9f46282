// The data folder on Windows: the program's own folder, as a copied program folder expects.
// Only a folder the user cannot write (one under "Program Files" without administrator rights)
// sends the files to "Tarvo" in the user's application data folder, so that settings are never
// lost to a folder that refuses them.
#include "data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <windows.h>

namespace tarvo {

bool IsWritableFolder(const QString &folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    // Access rights on Windows are in the folder's ACL, which the file attributes do not show:
    // only making a file there tells.
    const QString probe = QDir(folder).filePath(QStringLiteral(".tarvo-") +
                                                QUuid::createUuid().toString(QUuid::WithoutBraces));
    const HANDLE file = CreateFileW(
        reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(probe).utf16()), GENERIC_WRITE, 0,
        nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

QString UserConfigFolder(const QProcessEnvironment &env) {
    const QString base = QDir::fromNativeSeparators(env.value(QStringLiteral("APPDATA")));
    if (!QDir::isAbsolutePath(base)) return {};
    return QDir::cleanPath(base + QStringLiteral("/Tarvo"));
}

QString ChooseDataFolder(const QString &programFolder, const QProcessEnvironment &env,
                         QString * /*refusal: the folder's ACL decides on Windows*/) {
    const bool installed =
        QFileInfo::exists(programFolder + QLatin1Char('/') + QLatin1String(kInstalledMarker));
    if (!installed && IsWritableFolder(programFolder)) return programFolder;
    const QString config = UserConfigFolder(env);
    if (config.isEmpty() || !QDir().mkpath(config)) return programFolder;
    return config;
}

} // namespace tarvo
