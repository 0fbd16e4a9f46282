// The router list on the first page, the address of the chosen router and its dial entries.
#include "auth_prompt.h"
#include "connection_texts.h"
#include "cp932.h"
#include "frm_option.h"
#include "outside_text.h"
#include "password_text.h"
#include "router_unlock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace tarvo::options {

namespace {
const QString kNoRouter = QStringLiteral("0.0.0.0");

// Widths in twips, at 15 twips to a pixel.
constexpr int kColumnTwips[] = {500, 1000, 1500, 1500, 1000};

// A padlock, drawn here so that it looks the same on every desktop and icon theme.
QIcon LockPicture() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(4, 1.5, 8, 10), 0, 180 * 16);
    painter.drawLine(QPointF(4, 6.5), QPointF(4, 8));
    painter.drawLine(QPointF(12, 6.5), QPointF(12, 8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 150, 30));
    painter.drawRoundedRect(QRectF(2, 7.5, 12, 8), 1.5, 1.5);
    painter.setBrush(QColor(60, 40, 0));
    painter.drawEllipse(QRectF(7, 10, 2, 2));
    painter.drawRect(QRectF(7.5, 11, 1, 3));
    painter.end();
    return QIcon(pixmap);
}

int rowOf(const QTableWidget &grid, const QString &ip) {
    for (int r = 0; r < grid.rowCount(); ++r)
        if (const QTableWidgetItem *item = grid.item(r, 2); item && item->text() == ip) return r;
    return -1;
}
} // namespace

void FrmOption::FillRouterGrid() {
    grid_->clear();
    grid_->setColumnCount(5);
    grid_->setRowCount(0);
    grid_->setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("NickName"),
                                      QStringLiteral("IpAddress"), QStringLiteral("SubNetMask"),
                                      QStringLiteral("Version")});
    for (int c = 0; c < 5; ++c)
        grid_->setColumnWidth(c, kColumnTwips[c] / 15);

    const int count = std::min(p_.core.RouterCount, kRouterTableSize);
    for (int k = 0; k < count; ++k) {
        if (p_.core.RouterTable[static_cast<std::size_t>(k)].address == 0) break;
        grid_->insertRow(k);
        fillRouterRow(k);
    }

    const bool found = grid_->rowCount() > 0;
    if (found) grid_->setCurrentCell(0, 1);
    grid_->setEnabled(found);
    updateAuthButton();
    for (const char *name : {"lblTIP", "lblTMask", "lblPort", "cmdPort", "fraISP", "fraGateway"})
        control(QString::fromLatin1(name))->setEnabled(found);
    for (int n = 0; n < 4; ++n) {
        control(Indexed("lblIP", n))->setEnabled(found);
        control(Indexed("lblMask", n))->setEnabled(found);
    }
}

void FrmOption::fillRouterRow(int k) {
    const RouterRecord &r = p_.core.RouterTable[static_cast<std::size_t>(k)];
    // A locked router tells its name only to whom it takes the credentials from; the name cell
    // says why it is empty. Items are plain text, whatever the router calls itself.
    const bool locked = IsLocked(r);
    const QString cells[] = {
        QString::number(k + 1),
        locked ? kAuthNeeded : RouterText(r.name, static_cast<int>(sizeof r.name)),
        FormatIp(r.address), FormatIp(r.subnet_mask), VersionText(r.model_code)};
    for (int c = 0; c < 5; ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        if (c == 1 && locked) {
            item->setIcon(LockPicture());
            item->setToolTip(QStringLiteral("このルーターはユーザー名とパスワードを求めています"));
        }
        grid_->setItem(k, c, item);
    }
}

AuthPrompt *FrmOption::authPrompt() const {
    return authPrompt_.data();
}

void FrmOption::updateAuthButton() {
    const int row = grid_->currentRow();
    const bool locked = row >= 0 && row < kRouterTableSize && row < grid_->rowCount() &&
                        IsLocked(p_.core.RouterTable[static_cast<std::size_t>(row)]);
    control(QStringLiteral("cmdAuth"))->setEnabled(locked);
}

void FrmOption::openAuthPrompt() {
    const QString ip = QString::fromStdString(p_.store.Standard.IP);
    if (authPrompt_) {
        if (authPrompt_->address() == ip) {
            authPrompt_->raise();
            authPrompt_->activateWindow();
            return;
        }
        authPrompt_->close();
    }
    authPrompt_ = new AuthPrompt(ip, this);
    connect(authPrompt_, &AuthPrompt::entered, this,
            [this, ip](const QByteArray &user, const QByteArray &password) {
                tryCredentials(ip, user, password);
            });
    authPrompt_->open();
}

void FrmOption::tryCredentials(const QString &address, const QByteArray &user,
                               const QByteArray &password) {
    QPointer<FrmOption> self(this);
    const bool sent = p_.host.tryCredentials(
        address, user, password, [self, address, user, password](std::int32_t result) {
            if (!self) return; // closed while the router was asked
            self->credentialsAnswered(address, user, password, result);
        });
    if (!sent) credentialsAnswered(address, user, password, KZV_E_UNSUPPORTED);
}

void FrmOption::credentialsAnswered(const QString &address, const QByteArray &user,
                                    const QByteArray &password, std::int32_t result) {
    if (result == KZV_OK) {
        // Kept only once the router took them, and only for that router.
        p_.store.Auth.Router = address.toStdString();
        p_.store.Auth.User = settings::cp932::toUtf8(user.toStdString());
        p_.store.Auth.Password = settings::passwordText(password.toStdString());
        p_.store.SaveAuth();
        if (const int row = rowOf(*grid_, address); row >= 0) fillRouterRow(row);
        updateAuthButton();
        if (QString::fromStdString(p_.store.Standard.IP) == address) RefreshDialEntries();
        if (authPrompt_ && authPrompt_->address() == address) authPrompt_->accept();
        return;
    }
    QString text;
    switch (result) {
    case KZV_E_REFUSED:
        text = kCredentialsRefused;
        break;
    case KZV_E_NO_ANSWER:
        text = QStringLiteral("ルーターが応答しませんでした。");
        break;
    default:
        text = QStringLiteral("認証できませんでした (%1)。").arg(result);
        break;
    }
    // Stored credentials tried on the choice: the user is asked for others.
    if (!authPrompt_ || authPrompt_->address() != address) openAuthPrompt();
    if (authPrompt_) authPrompt_->showOutcome(text);
}

void FrmOption::SplitAddressToLabels(const QString &ip, const QString &mask) {
    const auto ipParts = SplitAddress(ip);
    const auto maskParts = SplitAddress(mask);
    for (int n = 0; n < 4; ++n) {
        control<QLabel>(Indexed("lblIP", n))->setText(ipParts[static_cast<std::size_t>(n)]);
        control<QLabel>(Indexed("lblMask", n))->setText(maskParts[static_cast<std::size_t>(n)]);
    }
}

void FrmOption::JoinLabelsToAddress() {
    std::array<QString, 4> ip;
    std::array<QString, 4> mask;
    for (int n = 0; n < 4; ++n) {
        ip[static_cast<std::size_t>(n)] = control<QLabel>(Indexed("lblIP", n))->text();
        mask[static_cast<std::size_t>(n)] = control<QLabel>(Indexed("lblMask", n))->text();
    }
    p_.store.Standard.IP = JoinAddress(ip).toStdString();
    p_.store.Standard.Mask = JoinAddress(mask).toStdString();
}

int FrmOption::portNumber() const {
    return LeadingNumber(control<QComboBox>(QStringLiteral("cmdPort"))->currentText());
}

namespace {
// The selected router's position, when it is in the discovery list at all: the dial entries
// shown must be that router's, never another one's.
std::optional<int> locate(const CoreState &core, const QString &ip) {
    if (ip == kNoRouter) return std::nullopt;
    const int at = FindRouter(core.RouterTable.data(), kRouterTableSize, ip);
    if (FormatIp(core.RouterTable[static_cast<std::size_t>(at)].address) != ip) return std::nullopt;
    return at;
}
} // namespace

void FrmOption::readCondition(int at, int port,
                              std::function<void(FrmOption &, const ConditionExRecord &)> apply) {
    const RouterRecord router = p_.core.RouterTable[static_cast<std::size_t>(at)];
    QPointer<FrmOption> self(this);
    const auto done = [self, apply](const ConditionExRecord &ex) {
        if (!self) return; // closed while the router was asked
        self->p_.condition = ex;
        apply(*self, ex);
    };
    // The router's answer may take seconds: the program reads it on its line, and the dialog
    // takes it when it comes.
    p_.host.readCondition(router, port, p_.condition, done);
}

void FrmOption::RefreshDialEntries() {
    const QString ip = QString::fromStdString(p_.store.Standard.IP);
    const int port = portNumber();
    if (const auto at = locate(p_.core, ip)) {
        readCondition(*at, port, [](FrmOption &dialog, const ConditionExRecord &ex) {
            dialog.showDialEntries(ex);
        });
    } else {
        for (int n = 0; n < 3; ++n) {
            auto *o = control<QRadioButton>(Indexed("optDialList", n));
            o->setText(ChangedEntryCaption(port, n));
            o->setEnabled(false);
        }
    }
}

void FrmOption::showDialEntries(const ConditionExRecord &ex) {
    for (int n = 0; n < 3; ++n) {
        auto *o = control<QRadioButton>(Indexed("optDialList", n));
        o->setText(
            MenuText(RouterText(ex.site_names[n], static_cast<int>(sizeof ex.site_names[n]))));
        o->setEnabled(ex.site_registered[n] != 0);
    }
    const int s = ex.selected_site;
    findChild<QButtonGroup *>(QStringLiteral("grpDialList"))
        ->button(s <= 2 ? s : 0)
        ->setChecked(true);
}

void FrmOption::openingDialRefresh() {
    const QString ip = QString::fromStdString(p_.store.Standard.IP);
    const int port = LeadingNumber(QString::fromStdString(p_.store.Standard.Port));
    auto *ras = control<QCheckBox>(QStringLiteral("chkRAS"));
    if (const auto at = locate(p_.core, ip)) {
        readCondition(*at, port, [](FrmOption &dialog, const ConditionExRecord &ex) {
            dialog.showOpeningEntries(ex);
        });
        return;
    }
    for (int n = 0; n < 4; ++n) {
        auto *o = control<QRadioButton>(Indexed("optDialList", n));
        o->setText(OpeningEntryCaption(port, n));
        o->setEnabled(false);
    }
    if (ip != kNoRouter) {
        // The configured router was not found by the last search: nothing is known of its
        // entries, so RAS stays as loaded, out of reach, and a SET of this page keeps it.
        ras->setEnabled(false);
        return;
    }
    ras->setChecked(false);
    ras->setEnabled(false);
}

void FrmOption::showOpeningEntries(const ConditionExRecord &ex) {
    auto *ras = control<QCheckBox>(QStringLiteral("chkRAS"));
    for (int n = 0; n < 4; ++n) {
        auto *o = control<QRadioButton>(Indexed("optDialList", n));
        o->setText(
            MenuText(RouterText(ex.site_names[n], static_cast<int>(sizeof ex.site_names[n]))));
        o->setEnabled(ex.site_registered[n] != 0);
    }
    if (ex.site_registered[3] != 0) {
        ras->setEnabled(true);
    } else {
        ras->setChecked(false);
        ras->setEnabled(false);
    }
    // When the answer came after the opening, the entries shown follow the RAS box as it is now.
    if (opened_) ApplyRasMode();
}

bool FrmOption::chooseRow(int row) {
    const QTableWidgetItem *ip = grid_->item(row, 2);
    const QTableWidgetItem *mask = grid_->item(row, 3);
    if (ip == nullptr || mask == nullptr) return false;
    // The choice goes into the store at once; CANCEL takes it back by reading the file.
    p_.store.Standard.IP = ip->text().toStdString();
    p_.store.Standard.Mask = mask->text().toStdString();
    RefreshDialEntries();
    SplitAddressToLabels(ip->text(), mask->text());
    return true;
}

void FrmOption::gridClicked(int row) {
    if (!chooseRow(row)) return;
    if (row >= kRouterTableSize || !IsLocked(p_.core.RouterTable[static_cast<std::size_t>(row)]))
        return;
    // A locked router chosen: its stored credentials are tried, or the user is asked for them.
    const QString ip = QString::fromStdString(p_.store.Standard.IP);
    const settings::AuthKeys &stored = p_.store.Auth;
    if (QString::fromStdString(stored.Router) == ip &&
        !(stored.User.empty() && stored.Password.empty())) {
        const auto user = settings::cp932::fromUtf8(stored.User);
        const auto password = settings::passwordBytes(stored.Password);
        if (user && password) {
            tryCredentials(ip, QByteArray::fromStdString(*user),
                           QByteArray::fromStdString(*password));
            return;
        }
    }
    openAuthPrompt();
}

void FrmOption::portChosen() {
    JoinLabelsToAddress();
    auto *port = control<QComboBox>(QStringLiteral("cmdPort"));
    if (port->currentText().isEmpty()) port->setEditText(QStringLiteral("0"));
    RefreshDialEntries();
}

} // namespace tarvo::options
