// Whether the texts of a page can go into the settings file at all. The file is Shift-JIS; a
// text with a character it has no form for (a path with "ü", a pasted "é") would not be stored,
// and the dialog would go on showing what the program does not have.
#include "cp932.h"
#include "frm_option.h"
#include "password_text.h"

#include <QComboBox>
#include <QLineEdit>

namespace tarvo::options {

namespace {
struct StoredText {
    QString control;
    QString caption; // how the message names the field
    bool password = false;
};

std::vector<StoredText> storedTexts(int page) {
    std::vector<StoredText> texts;
    if (page == 0) {
        texts = {{QStringLiteral("txtCount"), QStringLiteral("接続回数")},
                 {QStringLiteral("txtStartTime"), QStringLiteral("接続時刻")},
                 {QStringLiteral("txtEndTime"), QStringLiteral("切断時刻")},
                 {QStringLiteral("cmdPort"), QStringLiteral("PORT")}};
    } else if (page == 1) {
        for (int i = 0; i < 5; ++i) {
            texts.push_back(
                {Indexed("txtStartData", i), QStringLiteral("連動起動のファイル%1").arg(i + 1)});
            texts.push_back(
                {Indexed("txtOptionData", i), QStringLiteral("連動起動のオプション%1").arg(i + 1)});
        }
        texts.push_back({QStringLiteral("txtFTPHOST"), QStringLiteral("ホスト")});
        texts.push_back({QStringLiteral("txtFTPPORT"), QStringLiteral("ポート")});
        texts.push_back({QStringLiteral("txtFTPName"), QStringLiteral("名前")});
        texts.push_back({QStringLiteral("txtFTPPassword"), QStringLiteral("パスワード"), true});
        texts.push_back({QStringLiteral("txtFTPll"), QStringLiteral("格納場所")});
        texts.push_back({QStringLiteral("txtFTPFileName"), QStringLiteral("ファイル名")});
    } else if (page == 5) {
        texts = {{QStringLiteral("txtDNSHOST"), QStringLiteral("ホスト名")},
                 {QStringLiteral("txtDNSServer"), QStringLiteral("サーバー")},
                 {QStringLiteral("txtDNSZone"), QStringLiteral("ゾーン")},
                 {QStringLiteral("txtDNSKeyName"), QStringLiteral("キー名")},
                 {QStringLiteral("txtDNSKeySecret"), QStringLiteral("シークレット"), true},
                 {QStringLiteral("txtDNSUser"), QStringLiteral("ユーザー名")},
                 {QStringLiteral("txtDNSPassword"), QStringLiteral("パスワード"), true}};
    }
    return texts;
}

QString textOf(const QWidget *w) {
    if (const auto *edit = qobject_cast<const QLineEdit *>(w)) return edit->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(w)) return combo->currentText();
    return {};
}
} // namespace

bool FrmOption::refuseUnstorableText(int page) {
    for (const StoredText &t : storedTexts(page)) {
        QWidget *w = control(t.control);
        const std::string utf8 = textOf(w).toStdString();
        const bool storable = t.password ? settings::passwordBytes(utf8).has_value()
                                         : settings::cp932::fromUtf8(utf8).has_value();
        if (storable) continue;
        p_.host.showWarning(QStringLiteral("「%1」に設定ファイル（Shift-JIS）に保存できない文字が"
                                           "あります。\r\nその文字を除いてください。"
                                           "このページは保存していません。")
                                .arg(t.caption),
                            QStringLiteral("警告：Tarvo"));
        // Where the user has to change something.
        w->setFocus(Qt::OtherFocusReason);
        if (auto *edit = qobject_cast<QLineEdit *>(w)) edit->selectAll();
        return true;
    }
    return false;
}

} // namespace tarvo::options
