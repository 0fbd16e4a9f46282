#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvo::options {

// The bytes a router takes for one credentials field, or why it cannot take the text: at most
// 20 bytes of Shift-JIS. `field` names the field in the message.
struct CredentialBytes {
    std::optional<QByteArray> bytes;
    QString problem;
};
CredentialBytes CheckCredentialField(const QString &field, const QString &text, bool password);

// Asks for the user name and password of a router that wants them. It only checks what was
// typed; the options dialog tries the credentials and tells the prompt how that went.
class AuthPrompt : public QDialog {
    Q_OBJECT
  public:
    AuthPrompt(const QString &address, QWidget *parent);

    QString address() const { return address_; }
    // The router's answer was not an acceptance: said in the prompt, which stays for another try.
    void showOutcome(const QString &text);

  signals:
    // Both fields passed their checks; the prompt waits for showOutcome or to be closed.
    void entered(const QByteArray &user, const QByteArray &password);

  private:
    void okPressed();
    void refuse(const QString &text, QLineEdit *field);

    QString address_;
    QLineEdit *user_ = nullptr;
    QLineEdit *password_ = nullptr;
    QLabel *message_ = nullptr;
    QPushButton *ok_ = nullptr;
};

} // namespace tarvo::options
