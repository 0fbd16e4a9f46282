/*
 * Checks typed router credentials and shows the dialog that gathers them. CheckCredentialField
 * turns one field's text into the bytes sent to the router: the password goes through
 * settings::passwordBytes and the user name through the cp932 conversion. It refuses text that has
 * no such form or is longer than the byte limit. AuthPrompt lays out the two boxes, a message line
 * and OK and cancel. okPressed checks both fields, disables OK and emits entered. The owner
 * answers through showOutcome, which re-enables OK for another try. refuse and showOutcome both
 * write the message line and select a box's text so that the next typing replaces it.
 */
#include "auth_prompt.h"

#include "cp932.h"
#include "option_widgets.h"
#include "password_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::options {

namespace {
// The limit counts converted bytes, while setMaxLength on each box counts characters. Twenty
// characters of two bytes each fit the box but make 40 bytes, which CheckCredentialField refuses.
constexpr int kCredentialBytes = 20;
// Each field name serves both as the label text and as the head of that field's messages.
const QString kUserField = QStringLiteral("ユーザー名");
const QString kPasswordField = QStringLiteral("パスワード");
} // namespace

CredentialBytes CheckCredentialField(const QString &field, const QString &text, bool password) {
    // toStdString gives UTF-8, which both converters take.
    const std::string utf8 = text.toStdString();
    // A password is sent as the bytes it stands for, as the settings file keeps it.
    const std::optional<std::string> bytes =
        password ? settings::passwordBytes(utf8) : settings::cp932::fromUtf8(utf8);
    // No value means the text has no form in the target encoding; the message names the field.
    if (!bytes)
        return {std::nullopt, field + QStringLiteral("に Shift-JIS で表せない文字があります。")};
    // For example, 21 bytes are refused with a message that carries 20 and 21.
    if (bytes->size() > kCredentialBytes)
        return {std::nullopt,
                field + QStringLiteral("は Shift-JIS で %1 バイトまでです (今は %2 バイト)。")
                            .arg(kCredentialBytes)
                            .arg(bytes->size())};
    // On success the problem text is left empty.
    return {QByteArray::fromStdString(*bytes), QString()};
}

AuthPrompt::AuthPrompt(const QString &address, QWidget *parent)
    : QDialog(parent), address_(address) {
    setObjectName(QStringLiteral("frmAuth"));
    setWindowTitle(QStringLiteral("認証：Tarvo"));
    setModal(false);
    // The prompt is non-modal and deleted when closed, so its owner must hold it through a pointer
    // that goes null on deletion.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *column = new QVBoxLayout(this);
    auto *about = makeLabel(
        this, QStringLiteral("lblAuthRouter"),
        QStringLiteral("ルーター %1 はユーザー名とパスワードを求めています。").arg(address));
    column->addWidget(about);

    auto *fields = new QGridLayout;
    fields->addWidget(
        makeLabel(this, QStringLiteral("lblAuthUser"), kUserField + QStringLiteral("：")), 0, 0);
    user_ = named(new QLineEdit(this), QStringLiteral("txtAuthUser"));
    user_->setMaxLength(kCredentialBytes);
    fields->addWidget(user_, 0, 1);
    fields->addWidget(
        makeLabel(this, QStringLiteral("lblAuthPassword"), kPasswordField + QStringLiteral("：")),
        1, 0);
    password_ = named(new QLineEdit(this), QStringLiteral("txtAuthPassword"));
    password_->setMaxLength(kCredentialBytes);
    password_->setEchoMode(QLineEdit::Password);
    // Shown as the rest of the program's password boxes show it, whatever the style's default.
    password_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    fields->addWidget(password_, 1, 1);
    column->addLayout(fields);

    message_ = makeLabel(this, QStringLiteral("lblAuthMessage"), QString());
    message_->setWordWrap(true);
    column->addWidget(message_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = makeButton(this, QStringLiteral("cmdAuthOK"), QStringLiteral("OK"));
    ok_->setDefault(true);
    auto *cancel = makeButton(this, QStringLiteral("cmdAuthCancel"), QStringLiteral("キャンセル"));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    // Tab moves from user name to password, then to OK and cancel.
    setTabOrder(user_, password_);
    setTabOrder(password_, ok_);
    setTabOrder(ok_, cancel);
    user_->setFocus();

    // Both connections use this as context, so they are dropped when the prompt is destroyed.
    connect(ok_, &QPushButton::clicked, this, [this] { okPressed(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void AuthPrompt::okPressed() {
    // While a try is pending, nothing is checked or emitted again.
    if (!ok_->isEnabled()) return;
    // The user name is checked first, so only the first failing field's message shows and the
    // focus goes to that field.
    const CredentialBytes user = CheckCredentialField(kUserField, user_->text(), false);
    if (!user.bytes) return refuse(user.problem, user_);
    const CredentialBytes password = CheckCredentialField(kPasswordField, password_->text(), true);
    if (!password.bytes) return refuse(password.problem, password_);
    // Either field alone may be empty; only both empty together are refused.
    if (user.bytes->isEmpty() && password.bytes->isEmpty())
        return refuse(kUserField + QStringLiteral("を入力してください。"), user_);
    // One try at a time: the answer comes through showOutcome or the prompt closes.
    ok_->setEnabled(false);
    message_->setText(QStringLiteral("ルーターに問い合わせています..."));
    // The converted bytes are emitted, not the typed text.
    emit entered(*user.bytes, *password.bytes);
}

void AuthPrompt::refuse(const QString &text, QLineEdit *field) {
    message_->setText(text);
    field->setFocus();
    field->selectAll();
}

void AuthPrompt::showOutcome(const QString &text) {
    message_->setText(text);
    ok_->setEnabled(true);
    // A retry starts in the password box with its old text selected.
    password_->setFocus();
    password_->selectAll();
}

} // namespace tarvo::options
