/*
 * Builds the About window and keeps its information text current. The constructor lays out the
 * icon, title, version, a fixed-pitch description box and the disclaimer, then asks the
 * environment for the text at once. Each answer fills the icon and the description, and the first
 * answer emits built. When aboutWatch is 1, a one-minute timer asks AboutRefreshCounter on each
 * tick whether to refresh or stop. Closing stops the timer and emits unloaded. The window is not
 * deleted on close, so the same object survives it.
 */
#include "frm_about.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace tarvo {

namespace {
// The box shows designText until real text replaces it. With wrapping off, long lines scroll
// sideways instead of breaking the aligned columns.
QPlainTextEdit *readOnlyText(QWidget *parent, const char *name, const QString &designText) {
    auto *t = new QPlainTextEdit(designText, parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setReadOnly(true); // typed keys are discarded
    t->setLineWrapMode(QPlainTextEdit::NoWrap);
    return t;
}

// Each \r\n pair becomes a single \n before the text goes into an edit box.
QString displayText(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Tall enough for `lines` lines of its own font, so that nothing needs scrolling. Lines that
// mix Latin and Japanese glyphs come out a little taller than the font's own spacing.
void fitLines(QPlainTextEdit *t, int lines) {
    // The document margin and the frame each lie on both sides, hence the doubling.
    const int margins = 2 * static_cast<int>(t->document()->documentMargin()) + 2 * t->frameWidth();
    // Example: margin 4 and frame 1 give margins 10; a 15-pixel line spacing gives 15*108/100+1 =
    // 17, so 21 lines need 17*21+10+4 = 371 pixels.
    const int perLine = QFontMetrics(t->font()).lineSpacing() * 108 / 100 + 1;
    t->setMinimumHeight(perLine * lines + margins + 4);
}
} // namespace

FrmAbout::FrmAbout(AboutEnvironment &environment, const QString &title, const QString &versionText,
                   QWidget *parent)
    : QWidget(parent, Qt::Window), env_(environment) {
    setObjectName(QStringLiteral("frmAbout"));
    // Closing only hides the window; the object stays alive with its timer stopped.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(title + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));

    picIcon_ = new QLabel(this);
    picIcon_->setObjectName(QStringLiteral("picIcon"));
    picIcon_->setFixedSize(32, 32);
    auto *lblTitle = new QLabel(title, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    // The title is 1.3 times the default size, e.g. 9 pt becomes 11.7 pt.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    lblTitle->setFont(big);
    auto *lblVersion = new QLabel(versionText, this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    // Plain text, so title and version strings are never read as rich text.
    for (QLabel *l : {lblTitle, lblVersion})
        l->setTextFormat(Qt::PlainText);

    txtDescription_ = readOnlyText(this, "txtDescription", QStringLiteral("仕様説明"));
    // The labels line up in columns: half-width kana one column, the rest two.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The first family is preferred; the system fixed font serves when it is absent.
    mono.setFamilies({QStringLiteral("Noto Sans Mono CJK JP"), mono.family()});
    mono.setPointSize(9);
    txtDescription_->setFont(mono);
    txtDescription_->setMinimumWidth(520);
    fitLines(txtDescription_, 21);
    auto *txtDisclaimer = readOnlyText(this, "txtDisclaimer", QStringLiteral("警告"));
    QFont text = txtDisclaimer->font();
    text.setFamilies({QStringLiteral("Noto Sans CJK JP"), text.family()});
    text.setPointSize(9);
    txtDisclaimer->setFont(text);
    txtDisclaimer->setPlainText(displayText(kDisclaimer));
    fitLines(txtDisclaimer, 3);
    // Maximum equals minimum, so the disclaimer stays three lines high while the description takes
    // any extra height through its stretch factor.
    txtDisclaimer->setMaximumHeight(txtDisclaimer->minimumHeight());

    auto *cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto *cmdSysInfo = new QPushButton(QStringLiteral("ｼｽﾃﾑ情報(&S)..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdSysInfo, &QPushButton::clicked, this, &FrmAbout::StartSysInfo);

    auto *head = new QHBoxLayout;
    head->addWidget(picIcon_, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->addWidget(lblTitle);
    titles->addWidget(lblVersion);
    head->addLayout(titles, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(4);
    column->addLayout(head);
    column->addWidget(txtDescription_, 1);
    column->addWidget(txtDisclaimer);
    column->addLayout(buttons);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("TimerAboutWatch"));
    connect(timer_, &QTimer::timeout, this, &FrmAbout::TimerAboutWatchTick);

    RefreshAboutInfo();
    // The first request goes out before the timer can start, and the counter begins from a fresh
    // count.
    counter_.reset();
    // Only aboutWatch 1 starts the timer, at one tick every 60000 ms; any other value means no
    // timed refresh.
    if (env_.aboutWatch() == 1) timer_->start(60000);
}

void FrmAbout::RefreshAboutInfo() {
    // QPointer becomes null if the window is destroyed before the environment calls back. The
    // environment may call more than once, and later, so every call checks it.
    QPointer<FrmAbout> self(this);
    env_.description([self](const QString &text) {
        if (self) self->showDescription(text); // not when closed and gone meanwhile
    });
}

void FrmAbout::showDescription(const QString &text) {
    picIcon_->setPixmap(env_.mainIcon().pixmap(32, 32));
    txtDescription_->setPlainText(displayText(text));
    // std::exchange sets built_ and returns its old value, so built is emitted for the first text
    // only, however many follow.
    if (!std::exchange(built_, true)) emit built();
}

void FrmAbout::TimerAboutWatchTick() {
    // The counter reads the current settings on each tick, so a change to aboutWatch or
    // aboutWatchTime takes effect without reopening the window.
    switch (counter_.tick(env_.aboutWatch(), env_.aboutWatchTime())) {
    case AboutRefreshCounter::Action::Stop:
        timer_->stop();
        break;
    case AboutRefreshCounter::Action::Refresh:
        RefreshAboutInfo();
        break;
    case AboutRefreshCounter::Action::None:
        break;
    }
}

void FrmAbout::StartSysInfo() {
    if (!env_.startSystemInfo()) env_.showMessage(kSysInfoMissing);
}

void FrmAbout::closeEvent(QCloseEvent *event) {
    // Without this stop, a closed but living window would keep refreshing its text.
    timer_->stop();
    event->accept();
    emit unloaded();
}

} // namespace tarvo
