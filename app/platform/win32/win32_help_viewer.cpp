/*
 * Opens the help file through the shell, returning a message for the user on failure and nullopt
 * on success.
 */
#include "win32_help_viewer.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace tarvo {

std::optional<QString> ShellHelpViewer::open(const QString &path) {
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return QStringLiteral("ヘルプファイル(") + path + QStringLiteral(")が見つかりません。");
    const QString native = QDir::toNativeSeparators(file.absoluteFilePath());
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(native.utf16()), nullptr, nullptr,
                      SW_SHOWNORMAL);
    // ShellExecuteW returns 32 or less on any failure, and each is reported alike.
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        return QStringLiteral("ヘルプを表示できません。\r\n"
                              "ヘルプを開くブラウザが見つかりません。");
    return std::nullopt;
}

} // namespace tarvo
