#include "page_file_name.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace tarvo {

QString NormalisedFileName(const QString &name) {
    QString n = name.normalized(QString::NormalizationForm_KC).toCaseFolded();
    while (!n.isEmpty() && (n.endsWith(QLatin1Char('.')) || n.endsWith(QLatin1Char(' '))))
        n.chop(1);
    return n;
}

namespace {
bool plainName(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (QChar c : name) {
        // '/' and '\\' name folders, ':' a drive or a Windows file stream; control characters
        // would reach the FTP server's command line.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

// `n` is `stem` itself or `stem` followed by a version (libQuaystone.so.1, libwinmsg.so.1.2.0).
bool isOrVersionOf(const QString &n, const QString &stem) {
    return n == stem || n.startsWith(stem + QLatin1Char('.'));
}
} // namespace

bool PageFileNameAllowed(const QString &name, const QString &programFileName) {
    if (!plainName(name)) return false;
    const QString n = NormalisedFileName(name);
    if (n.isEmpty()) return false;
    static const QStringList own = {
        QStringLiteral("initdata.ini"),
        QStringLiteral("tarvo.log"),
        // Replacing it would free the folder for a second program while the first still runs.
        QStringLiteral("tarvo.lock"),
        QStringLiteral("tarvo"),
        QStringLiteral("tarvo.exe"),
        QStringLiteral("tarvo.hlp"),
        QStringLiteral("help"),
        QStringLiteral("installed-copy.txt"),
        QStringLiteral("quaystone.dll"),
        QStringLiteral("winmsg.dll"),
    };
    if (own.contains(n)) return false;
    if (!programFileName.isEmpty() && n == NormalisedFileName(programFileName)) return false;
    if (isOrVersionOf(n, QStringLiteral("libquaystone.so")) ||
        isOrVersionOf(n, QStringLiteral("libwinmsg.so")))
        return false;
    // The settings file's temporary twin while it is being saved.
    if (n.startsWith(QStringLiteral(".initdata.ini."))) return false;
    // Libraries and programs of any name: the like of the program's own.
    static const QRegularExpression binary(QStringLiteral("\\.(so(\\.[0-9]+)*|dll|exe)$"));
    if (binary.match(n).hasMatch()) return false;
    return true;
}

bool PagePathTaken(const QString &path) {
    const QFileInfo info(path);
    // A link is removed and replaced, never followed.
    if (info.isSymLink() || !info.exists()) return false;
    if (!info.isFile()) return true;
    return (info.permissions() &
            (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther)) != 0;
}

} // namespace tarvo
