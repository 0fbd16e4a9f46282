/*
 * Builds the options dialog and runs its apply and close paths. The constructor lays out six tab
 * pages, the help check box and the OK, SET and CANCEL buttons. It then wires the control
 * behaviour and key filters and fills the router grid and time-server list once. ShowOptions loads
 * every page from the store before showing the dialog. ApplyOptionsPage stores only the visible
 * page after its checks, then saves that section and reads it back. Closing through the close box
 * or through done goes to runClosingActions, which acts only the first time.
 */
#include "frm_option.h"

#include "auth_prompt.h"
#include "option_widgets.h"
#include "time_servers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::options {

namespace {
// The client area is 9015 x 6300 twips, at 15 twips to a pixel.
constexpr int kClientWidth = 9015 / 15;
// 9015 / 15 gives 601 pixels wide, and 6300 / 15 gives 420 high.
constexpr int kClientHeight = 6300 / 15;
} // namespace

// For example, Indexed("optEndType", 2) gives "optEndType(2)", the name findChild looks for.
QString Indexed(const char *name, int i) {
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(name)).arg(i);
}

FrmOption::FrmOption(Ports ports, QWidget *parent) : QDialog(parent), p_(ports) {
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("OPTION"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kClientWidth, kClientHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    tabs_ = named(new QTabWidget(this), QStringLiteral("SSTab"));
    // Tab positions 0 to 5 in this order are the page numbers that ApplyOptionsPage switches on
    // and that the fraTab(n) frames are indexed by.
    tabs_->addTab(buildStandardPage(), QStringLiteral("基本設定"));
    tabs_->addTab(buildConnectionStartPage(), QStringLiteral("連動設定"));
    tabs_->addTab(buildWatchPage(), QStringLiteral("監視設定"));
    tabs_->addTab(buildPopMunPage(), QStringLiteral("ポップアップ"));
    tabs_->addTab(buildOtherPage(), QStringLiteral("その他"));
    tabs_->addTab(buildDnsPage(), QStringLiteral("DNS"));
    column->addWidget(tabs_, 1);

    auto *bottom = new QHBoxLayout;
    auto *help =
        makeCheck(this, QStringLiteral("chkPopHelp"), QStringLiteral("ポップアップヘルプを使用"));
    bottom->addWidget(help);
    bottom->addStretch(1);
    auto *ok = makeButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"));
    auto *set = makeButton(this, QStringLiteral("cmdSet"), QStringLiteral("SET"));
    auto *cancel = makeButton(this, QStringLiteral("cmdCancel"), QStringLiteral("CANCEL"));
    for (QPushButton *b : {ok, set, cancel}) {
        b->setFixedWidth(80);
        bottom->addWidget(b);
    }
    column->addLayout(bottom);
    setTabOrder(tabs_, help);
    setTabOrder(help, ok);
    setTabOrder(ok, set);
    setTabOrder(set, cancel);

    connect(ok, &QPushButton::clicked, this, [this] {
        // A page refused for missing FTP entries still closes; only text that cannot be stored
        // keeps the dialog open.
        if (ApplyOptionsPage() != PageApplied::TextNotStorable) close();
    });
    // SET stores the page and leaves the dialog open.
    connect(set, &QPushButton::clicked, this, [this] { ApplyOptionsPage(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Takes back a router chosen in the list, which went into the store at once.
        p_.store.LoadStandard();
        close();
    });
    // Both calls look controls up by name, so they must follow the page builders.
    connectBehaviour();
    installFilters();

    // Made once per opening, before any value is set.
    FillRouterGrid();
    p_.host.lookUpSelectedRouter();
    // The time-server list is filled here, before loadWatch compares the stored index with the
    // list's count.
    auto *combo = control<QComboBox>(QStringLiteral("ComboIP"));
    for (std::string_view name : kTimeServers)
        combo->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

void FrmOption::ShowOptions() {
    // Each load sets its page's values and then runs that page's enabling rules.
    loadStandard();
    loadConnectionStart();
    loadWatch();
    loadPopMun();
    loadOther();
    loadDns();
    // The icon is taken from the host on every showing.
    setWindowIcon(p_.host.mainWindowIcon());
    show();
    raise();
    activateWindow();
}

FrmOption::PageApplied FrmOption::ApplyOptionsPage() {
    const int page = tabs_->currentIndex();
    // A value of -1 from CheckFtpEntries means an FTP entry is missing; the warning is shown and
    // nothing is stored.
    if (page == 1 && CheckFtpEntries() == -1) {
        p_.host.showWarning(QStringLiteral("FTP設定項目に未入力があります。"),
                            QStringLiteral("警告：Tarvo"));
        return PageApplied::FtpEntriesMissing;
    }
    // The encoding checks run before anything is stored, so a refused page leaves the store as it
    // was.
    if (refuseUnstorableText(page)) return PageApplied::TextNotStorable;
    if (page == 5 && refuseDnsEntries()) return PageApplied::TextNotStorable;
    switch (page) {
    case 0:
        JoinLabelsToAddress();
        storeStandard();
        // Saving and then loading the section back makes the values as read the ones the program
        // uses.
        p_.store.SaveStandard();
        p_.store.LoadStandard();
        break;
    case 1:
        storeConnectionStart();
        p_.store.SaveConnectionStart();
        p_.store.LoadConnectionStart();
        break;
    case 2:
        storeWatch();
        p_.store.SaveWatch();
        p_.store.LoadWatch();
        break;
    case 3:
        storePopMun();
        p_.store.SavePopMun();
        p_.store.LoadPopMun();
        break;
    case 4:
        storeOther();
        p_.store.SaveOther();
        p_.store.LoadOther();
        break;
    case 5:
        storeDns();
        p_.store.SaveDns();
        p_.store.LoadDns();
        p_.host.dnsSettingsStored();
        break;
    // Any other index stores nothing but still reports Stored.
    default:
        break;
    }
    return PageApplied::Stored;
}

FrmOption::~FrmOption() {
    // The picker's callback captures this dialog, so the picker goes before the dialog does.
    closePicker();
}

void FrmOption::runClosingActions() {
    // The picker is closed on every call, before the closed_ check.
    closePicker();
    // closeEvent and done both lead here; the steps below run only the first time.
    if (closed_) return;
    closed_ = true;
    // What the dialog opened goes first.
    if (authPrompt_) authPrompt_->close();
    FillRouterGrid();
    p_.host.dialogClosed();
}

void FrmOption::closeEvent(QCloseEvent *event) {
    // Closing is never refused.
    runClosingActions();
    // With WA_DeleteOnClose set, the accepted close also deletes the dialog.
    event->accept();
}

void FrmOption::done(int result) {
    runClosingActions();
    QDialog::done(result);
}

} // namespace tarvo::options
