/*
 * Builds the message shown when the settings file is refused, naming the file and the reason. Any
 * FileRefusal other than TooLarge gets the not-a-regular-file reason.
 */
#include "settings_refusal_text.h"

#include <QFile>

namespace tarvo {

QString SettingsRefusalText(const std::string &path, settings::FileRefusal why) {
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    const QString reason = why == settings::FileRefusal::TooLarge
                               ? QStringLiteral("大きすぎます（1MiBを超えています）")
                               : QStringLiteral("通常のファイルではありません");
    return QStringLiteral("設定ファイル「%1」は%2。\r\n"
                          "このファイルは読み込みも保存もせず、既定の設定で動作します。")
        .arg(name, reason);
}

} // namespace tarvo
