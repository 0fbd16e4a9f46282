// Page 5: publishing the global address by DNS. The method chooses which fields apply; the
// テスト button stores the page and publishes now, and the outcome comes back later.
#include "connection_texts.h"
#include "frm_option.h"
#include "option_widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvo::options {

namespace {
// These are the combo positions of the method list and also the value loadDns reads from and
// storeDns writes to Dns.DNS. The order of addItems in buildDnsPage must match them.
constexpr int kOff = 0;
constexpr int kRfc2136 = 1;
constexpr int kDyndns2 = 2;

// The TSIG algorithms offered; hmac-md5 only shows when the settings name it.
const char *const kAlgorithms[] = {"hmac-sha256", "hmac-sha1", "hmac-sha224", "hmac-sha384",
                                   "hmac-sha512"};
// Not in the list above; loadDns appends it only when the stored algorithm is this name.
const char kMd5[] = "hmac-md5";

QGridLayout *pageGrid(QWidget *frame) {
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    return grid;
}

// Puts a label in column 0 and the field in column 1 of the given row.
void row(QGridLayout *g, int at, QWidget *parent, const char *label, const QString &caption,
         QWidget *field) {
    g->addWidget(makeLabel(parent, QString::fromLatin1(label), caption), at, 0);
    g->addWidget(field, at, 1);
}

// Method 2 (dyndns2) takes a whole update URL in the server box, and every other method takes a
// server. buildDnsPage uses the RFC 2136 caption at first, and ruleDns sets the caption again for
// each method chosen.
QString serverCaption(int method) {
    return method == kDyndns2 ? QStringLiteral("更新URL：") : QStringLiteral("サーバー：");
}
} // namespace

QWidget *FrmOption::buildDnsPage() {
    auto *page = named(new QWidget, Indexed("fraTab", 5));
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(4);

    auto *fraDns = makeFrame(page, QStringLiteral("fraDNS"), QStringLiteral("DNS更新"));
    auto *g = pageGrid(fraDns);
    // The items are added in the order kOff, kRfc2136, kDyndns2, so currentIndex is the method
    // number.
    auto *method = named(new QComboBox(fraDns), QStringLiteral("cboDNS"));
    method->addItems({QStringLiteral("使用しない"), QStringLiteral("RFC 2136 (TSIG署名)"),
                      QStringLiteral("dyndns2 (HTTPS)")});
    auto *methodRow = new QHBoxLayout;
    methodRow->addWidget(method);
    // Empty until markUnavailableDnsMethods writes the reasons why methods cannot be chosen, one
    // per line, in red.
    auto *note = makeLabel(fraDns, QStringLiteral("lblDNSNote"), QString());
    note->setStyleSheet(QStringLiteral("color: #c00000"));
    note->setWordWrap(true);
    methodRow->addWidget(note, 1);
    g->addWidget(makeLabel(fraDns, QStringLiteral("lblDNS"), QStringLiteral("方式：")), 0, 0);
    g->addLayout(methodRow, 0, 1);
    row(g, 1, fraDns, "lblDNSHOST", QStringLiteral("ホスト名："),
        makeEdit(fraDns, QStringLiteral("txtDNSHOST"), QString(), kWholeText));
    row(g, 2, fraDns, "lblDNSServer", serverCaption(kRfc2136),
        makeEdit(fraDns, QStringLiteral("txtDNSServer"), QString(), kWholeText));
    row(g, 3, fraDns, "lblDNSZone", QStringLiteral("ゾーン："),
        makeEdit(fraDns, QStringLiteral("txtDNSZone"), QString(), kWholeText));
    g->setColumnStretch(1, 1);
    outer->addWidget(fraDns);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(6);
    auto *fraKey = makeFrame(page, QStringLiteral("fraDNSKey"), QStringLiteral("RFC 2136 (TSIG)"));
    g = pageGrid(fraKey);
    row(g, 0, fraKey, "lblDNSKeyName", QStringLiteral("キー名："),
        makeEdit(fraKey, QStringLiteral("txtDNSKeyName"), QString(), kWholeText));
    // hmac-sha256 comes first, so it is what loadDns falls back to (index 0) for an algorithm name
    // not in the list.
    auto *algorithm = named(new QComboBox(fraKey), QStringLiteral("cboDNSKeyAlgorithm"));
    for (const char *a : kAlgorithms)
        algorithm->addItem(QString::fromLatin1(a));
    row(g, 1, fraKey, "lblDNSKeyAlgorithm", QStringLiteral("アルゴリズム："), algorithm);
    auto *secret = makeEdit(fraKey, QStringLiteral("txtDNSKeySecret"), QString(), kWholeText);
    secret->setEchoMode(QLineEdit::Password);
    row(g, 2, fraKey, "lblDNSKeySecret", QStringLiteral("シークレット："), secret);
    g->addWidget(makeLabel(fraKey, QStringLiteral("lblDNSTTL"), QStringLiteral("TTL：")), 3, 0);
    // Accepts 1 to 86400 seconds and starts at 60. storeDns clamps to the same range again,
    // because the text box can still hold other text.
    auto *ttl = makeNumber(fraKey, QStringLiteral("txtDNSTTL"), QStringLiteral("UpDownDNSTTL"),
                           QStringLiteral("60"), 5, 1, 86400, 52);
    // Inserts the seconds unit at position 2 of the number widget's own horizontal layout.
    static_cast<QHBoxLayout *>(ttl->layout())
        ->insertWidget(2, makeLabel(ttl, QStringLiteral("lblDNSTTLUnit"), QStringLiteral("秒")));
    g->addWidget(ttl, 3, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(4, 1);
    columns->addWidget(fraKey, 1);

    auto *fraAccount =
        makeFrame(page, QStringLiteral("fraDNSAccount"), QStringLiteral("dyndns2 アカウント"));
    g = pageGrid(fraAccount);
    row(g, 0, fraAccount, "lblDNSUser", QStringLiteral("ユーザー名："),
        makeEdit(fraAccount, QStringLiteral("txtDNSUser"), QString(), kWholeText));
    auto *password = makeEdit(fraAccount, QStringLiteral("txtDNSPassword"), QString(), kWholeText);
    password->setEchoMode(QLineEdit::Password);
    row(g, 1, fraAccount, "lblDNSPassword", QStringLiteral("パスワード："), password);
    g->setColumnStretch(1, 1);
    g->setRowStretch(2, 1);
    columns->addWidget(fraAccount, 1);
    outer->addLayout(columns, 1);

    auto *test = new QHBoxLayout;
    auto *testButton = makeButton(page, QStringLiteral("cmdDNSTest"), QStringLiteral("テスト"));
    test->addWidget(testButton);
    // Shows 更新しています… while testDns runs and then the line passed to showDnsOutcome.
    auto *outcome = makeEdit(page, QStringLiteral("txtDNSTest"), QString(), kWholeText);
    outcome->setReadOnly(true);
    test->addWidget(outcome, 1);
    outer->addLayout(test);

    // Only a change of index emits this signal. That is why loadDns also calls ruleDns directly
    // after setting the index.
    connect(method, &QComboBox::currentIndexChanged, this, [this] { ruleDns(); });
    connect(testButton, &QPushButton::clicked, this, [this] { testDns(); });
    return page;
}

// Asks the host about the two methods that can be unavailable. Each item with a reason is disabled
// in the combo's model so it cannot be picked, and the reasons are joined with newlines into the
// note. For example, if only dyndns2 gives a reason, item 2 is greyed out and the note shows that
// single line.
void FrmOption::markUnavailableDnsMethods() {
    auto *method = control<QComboBox>(QStringLiteral("cboDNS"));
    auto *model = qobject_cast<QStandardItemModel *>(method->model());
    QStringList why;
    for (int m : {kRfc2136, kDyndns2}) {
        const std::optional<QString> reason = p_.host.dnsMethodUnavailable(m);
        if (QStandardItem *item = model->item(m)) item->setEnabled(!reason);
        if (reason) why << *reason;
    }
    control<QLabel>(QStringLiteral("lblDNSNote"))->setText(why.join(QLatin1Char('\n')));
}

// Method 0 disables every field and the test button. Method 1 enables host, server, zone, the key
// frame and the test button. Method 2 enables host, server, the account frame and the test button,
// but not the zone. The server caption and its placeholder follow the method.
void FrmOption::ruleDns() {
    const int method = control<QComboBox>(QStringLiteral("cboDNS"))->currentIndex();
    const bool on = method == kRfc2136 || method == kDyndns2;
    const bool rfc2136 = method == kRfc2136;
    enable({QStringLiteral("lblDNSHOST"), QStringLiteral("txtDNSHOST"),
            QStringLiteral("lblDNSServer"), QStringLiteral("txtDNSServer"),
            QStringLiteral("cmdDNSTest")},
           on);
    enable(
        {QStringLiteral("lblDNSZone"), QStringLiteral("txtDNSZone"), QStringLiteral("fraDNSKey")},
        rfc2136);
    enable({QStringLiteral("fraDNSAccount")}, method == kDyndns2);
    control<QLabel>(QStringLiteral("lblDNSServer"))->setText(serverCaption(method));
    auto *server = control<QLineEdit>(QStringLiteral("txtDNSServer"));
    server->setPlaceholderText(method == kDyndns2 ? QStringLiteral("https://…/nic/update")
                                                  : QStringLiteral("ns.example.jp:53"));
}

// Fields are filled first, then the unavailable methods are marked, then ruleDns runs last. This
// way the enabled fields match the loaded method even when setCurrentIndex emitted nothing.
void FrmOption::loadDns() {
    const auto &s = p_.store.Dns;
    const auto setText = [this](const char *name, const std::string &value) {
        control<QLineEdit>(QString::fromLatin1(name))->setText(QString::fromStdString(value));
    };
    auto *method = control<QComboBox>(QStringLiteral("cboDNS"));
    // A number outside the list shows as off; storing the page then turns it off.
    method->setCurrentIndex(s.DNS >= kOff && s.DNS <= kDyndns2 ? s.DNS : kOff);
    setText("txtDNSHOST", s.DNSHost);
    setText("txtDNSServer", s.DNSServer);
    setText("txtDNSZone", s.DNSZone);
    setText("txtDNSKeyName", s.DNSKeyName);
    setText("txtDNSKeySecret", s.DNSKeySecret);
    setText("txtDNSUser", s.DNSUser);
    setText("txtDNSPassword", s.DNSPassword);
    control<QLineEdit>(QStringLiteral("txtDNSTTL"))->setText(QString::number(s.DNSTTL));
    auto *algorithm = control<QComboBox>(QStringLiteral("cboDNSKeyAlgorithm"));
    // Compared in lower case. A stored HMAC-MD5 becomes hmac-md5, is appended as a sixth item and
    // is selected. A stored name not in the list selects index 0, so the next storeDns writes
    // hmac-sha256.
    const QString named = QString::fromStdString(s.DNSKeyAlgorithm).toLower();
    if (named == QLatin1String(kMd5) && algorithm->findText(named) < 0) algorithm->addItem(named);
    const int at = algorithm->findText(named);
    algorithm->setCurrentIndex(at >= 0 ? at : 0);
    markUnavailableDnsMethods();
    ruleDns();
}

// Most text fields are trimmed, but user name and password are stored exactly as typed, spaces
// included. The method is stored as the combo index.
void FrmOption::storeDns() {
    auto &s = p_.store.Dns;
    const auto str = [this](const char *name) {
        return control<QLineEdit>(QString::fromLatin1(name))->text().trimmed().toStdString();
    };
    s.DNS = static_cast<std::int16_t>(control<QComboBox>(QStringLiteral("cboDNS"))->currentIndex());
    s.DNSHost = str("txtDNSHOST");
    s.DNSServer = str("txtDNSServer");
    s.DNSZone = str("txtDNSZone");
    s.DNSKeyName = str("txtDNSKeyName");
    s.DNSKeyAlgorithm =
        control<QComboBox>(QStringLiteral("cboDNSKeyAlgorithm"))->currentText().toStdString();
    s.DNSKeySecret = str("txtDNSKeySecret");
    s.DNSUser = control<QLineEdit>(QStringLiteral("txtDNSUser"))->text().toStdString();
    s.DNSPassword = control<QLineEdit>(QStringLiteral("txtDNSPassword"))->text().toStdString();
    // Takes the leading number of the text and clamps it: 0 gives 1, 100000 gives 86400, 300 stays
    // 300.
    const long long ttl = LeadingNumber(control<QLineEdit>(QStringLiteral("txtDNSTTL"))->text());
    s.DNSTTL = static_cast<std::int32_t>(std::clamp<long long>(ttl, 1, 86400));
}

bool FrmOption::refuseDnsEntries() {
    const int method = control<QComboBox>(QStringLiteral("cboDNS"))->currentIndex();
    if (method != kDyndns2) return false;
    auto *server = control<QLineEdit>(QStringLiteral("txtDNSServer"));
    const QString url = server->text().trimmed();
    // The account's password goes with the request: never in clear text.
    if (url.isEmpty() || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return false;
    p_.host.showWarning(QStringLiteral("「更新URL」は https:// で始まるURLにしてください。\r\n"
                                       "http:// ではパスワードが暗号化されずに送られます。"
                                       "このページは保存していません。"),
                        QStringLiteral("警告：Tarvo"));
    server->setFocus(Qt::OtherFocusReason);
    server->selectAll();
    return true;
}

// Selects page 5 before ApplyOptionsPage runs. Only when that reports the page stored does it show
// the busy text and ask the host to publish. The result arrives later through showDnsOutcome.
void FrmOption::testDns() {
    tabs_->setCurrentIndex(5);
    if (ApplyOptionsPage() != PageApplied::Stored) return;
    control<QLineEdit>(QStringLiteral("txtDNSTest"))->setText(QStringLiteral("更新しています…"));
    p_.host.startDnsTest();
}

// Replaces the busy text. OptionDialogOpener forwards the outcome here only while a dialog exists.
void FrmOption::showDnsOutcome(const QString &line) {
    control<QLineEdit>(QStringLiteral("txtDNSTest"))->setText(line);
}

} // namespace tarvo::options
