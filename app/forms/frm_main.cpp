/*
 * Builds the main window and turns its buttons, menus, close requests and window-state changes
 * into signals for the rest of the program. Buttons and menu actions are kept in controls_ by
 * Command. A control is enabled only if the caller asked for it through setEnabled (the default)
 * and it is available through setCommandAvailable; applyEnabled recomputes this whenever either
 * changes. An event filter pops up the tray or IP menu on right-clicks over the background and
 * labels. One application-wide filter remembers the last active window for isActiveForm. A close
 * goes to closeRequested unless unload was called, so the window closes only through the program's
 * shutdown.
 */
#include "frm_main.h"

#include "menu_mirror.h"
#include "outside_text.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvo {

namespace {
// The window is 1920 twips high, at the fixed 15 twips to a pixel.
constexpr int kHeightPixels = 1920 / 15;
// The height works out at 1920 / 15 = 128 pixels; the width is given directly in pixels.
constexpr int kWidthPixels = 360;

// Pairs each timer with its object name; buildControls creates one QTimer per row.
struct TimerName {
    MainTimer which;
    const char *name;
};
// The size is kMainTimerCount, so a row missing from the initializer leaves a zeroed entry, which
// InEnumOrder then rejects.
constexpr std::array<TimerName, kMainTimerCount> kTimerNames{{
    {MainTimer::Timer, "Timer"},
    {MainTimer::TimerStart, "TimerStart"},
    {MainTimer::TimerIcon, "TimerIcon"},
    {MainTimer::TimerWatch, "TimerWatch"},
    {MainTimer::TimerWatch2, "TimerWatch2"},
    {MainTimer::TimerWatch3, "TimerWatch3"},
    {MainTimer::TimerWatch4, "TimerWatch4"},
    {MainTimer::TimerWatch5, "TimerWatch5"},
}};
// Every timer is made exactly once: the table lists the enumerators in their order.
constexpr bool InEnumOrder() {
    // Row i must hold the enumerator whose value is i, e.g. row 3 must hold the enumerator with
    // value 3.
    for (std::size_t i = 0; i < kTimerNames.size(); ++i)
        if (static_cast<std::size_t>(kTimerNames[i].which) != i) return false;
    return true;
}
// The build fails when the table and the enumeration disagree, because timers_ is indexed by the
// enumerator's value.
static_assert(InEnumOrder());

// The window that was last active among the program's own, menus left aside: with the program
// in the background, the desktop has no active window of ours but the user's last one counts.
QPointer<QWidget> lastActiveForm;

// Installed once on the application, it sees every WindowActivate and records top-level, non-popup
// widgets in lastActiveForm.
class ActiveFormTracker : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && !(w->windowFlags() & Qt::Popup)) lastActiveForm = w;
        }
        // Returning false lets the event reach its window; the filter only observes.
        return false;
    }
};
} // namespace

FrmMain::FrmMain(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    // Static, so a second FrmMain reuses the filter instead of installing another; qApp is its
    // parent and deletes it.
    static ActiveFormTracker *tracker = nullptr;
    if (tracker == nullptr) {
        tracker = new ActiveFormTracker(qApp);
        qApp->installEventFilter(tracker);
    }
    buildControls();
    // Both builders must run first: setCommandAvailable below records the command either way, but
    // it applies the state only to controls already in controls_.
    buildMenus();

    // Commands whose windows and modules the program does not have yet.
    for (Command c :
         {Command::MnuAbout, Command::TrayGetIP, Command::TrayIPFTP, Command::TrayGetLocalIP,
          Command::TrayLocalIPFTP, Command::TrayMonitor, Command::TrayAbout, Command::IpGetIP,
          Command::IpGetLocalIP, Command::TrayDns, Command::MnuDns})
        setCommandAvailable(c, false);

    resize(kWidthPixels, kHeightPixels);
    // primaryScreen is null when no screen is attached; the window then keeps its default
    // position.
    if (const QScreen *screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres the window in the available area, e.g. a centre of (960, 520) puts the top-left
        // at (780, 456).
        move(area.center() - QPoint(kWidthPixels / 2, kHeightPixels / 2));
    }
}

void FrmMain::buildControls() {
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("frmMainClient"));
    // The window filters its background's events, and those of each label and button, so that
    // eventFilter can handle right-clicks.
    central->installEventFilter(this);
    setCentralWidget(central);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(6, 4, 6, 2);
    column->setSpacing(3);

    auto *buttons = new QHBoxLayout;
    const struct {
        const char *name;
        const char *text;
        Command command;
    } buttonDefs[] = {
        {"cmdStart", "連続接続", Command::CmdStart}, {"cmdIN", "接続", Command::CmdIN},
        {"cmdOut", "切断", Command::CmdOut},         {"cmdKensaku", "検索", Command::CmdKensaku},
        {"cmdEnd", "終了", Command::CmdEnd},
    };
    for (const auto &def : buttonDefs) {
        auto *button = new QPushButton(QString::fromUtf8(def.text), central);
        button->setObjectName(QString::fromLatin1(def.name));
        button->installEventFilter(this);
        // Captured by value: buttonDefs ends with this function, so the lambda must not refer to
        // def.
        const Command command = def.command;
        connect(button, &QPushButton::clicked, this,
                [this, command] { emit commandTriggered(command); });
        // Stored so that setEnabled and setCommandAvailable can find the button by its command.
        controls_[command] = button;
        buttons->addWidget(button);
    }

    auto *line1 = new QFrame(central);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);

    auto *info = new QHBoxLayout;
    auto *label1 = new QLabel(QStringLiteral("ダイヤル回数"), central);
    label1->setObjectName(QStringLiteral("Label1"));
    lblCount_ = new QLabel(QStringLiteral("0"), central);
    lblCount_->setObjectName(QStringLiteral("lblCount"));
    lblCount_->setMinimumWidth(48);
    lblIp_ = new QLabel(central);
    lblIp_->setObjectName(QStringLiteral("lblIp"));
    lblIp_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    info->addWidget(label1);
    info->addWidget(lblCount_);
    info->addStretch(1);
    info->addWidget(lblIp_);

    auto *line2 = new QFrame(central);
    line2->setObjectName(QStringLiteral("Line2"));
    line2->setFrameShape(QFrame::HLine);
    line2->setFrameShadow(QFrame::Sunken);

    column->addLayout(buttons);
    column->addWidget(line1);
    column->addLayout(info);
    column->addWidget(line2);
    column->addStretch(1);

    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    statusText_ = new QLabel(bar);
    statusText_->setObjectName(QStringLiteral("StatusBarText"));
    bar->addWidget(statusText_, 1);
    // As a permanent widget it sits at the right, where temporary status messages do not cover it.
    // It stays hidden until setDnsStatusText gets non-empty text.
    dnsStatusText_ = new QLabel(bar);
    dnsStatusText_->setObjectName(QStringLiteral("StatusBarDNS"));
    dnsStatusText_->setTextFormat(Qt::PlainText);
    dnsStatusText_->setVisible(false);
    bar->addPermanentWidget(dnsStatusText_);
    for (QWidget *w : std::initializer_list<QWidget *>{label1, lblCount_, lblIp_, bar, statusText_})
        w->installEventFilter(this);
    // The destination's name and the addresses come from the router.
    for (QLabel *l : {label1, lblCount_, lblIp_, statusText_})
        l->setTextFormat(Qt::PlainText);

    // timers_ is indexed by each enumerator's value, which the static_assert ties to the table
    // order.
    for (const auto &[which, name] : kTimerNames) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        timers_[static_cast<std::size_t>(which)] = t;
    }
    // TimerIcon is the only timer connected here; setIconTimer starts and stops it.
    connect(timer(MainTimer::TimerIcon), &QTimer::timeout, this, &FrmMain::iconTimerTick);
}

// Registers the action under its command, makes triggering it emit commandTriggered, and returns
// it so callers can hide it.
QAction *FrmMain::addEntry(QMenu *menu, const char *name, const QString &text, Command command) {
    QAction *a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    controls_[command] = a;
    connect(a, &QAction::triggered, this, [this, command] { emit commandTriggered(command); });
    return a;
}

// Separators get object names too, so they can be found like any other entry.
QAction *FrmMain::addSeparator(QMenu *menu, const char *name) {
    QAction *a = menu->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

void FrmMain::buildMenus() {
    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("File(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    addEntry(file, "munFileOption", QStringLiteral("Option(&O)"), Command::MnuOption);
    addEntry(file, "mnuDNS", QStringLiteral("DNSを更新(&D)"), Command::MnuDns);
    addEntry(file, "mnuEnd", QStringLiteral("End(&Q)"), Command::MnuEnd);
    QMenu *index = bar->addMenu(QStringLiteral("Index(&I)"));
    index->setObjectName(QStringLiteral("mnuIndex"));
    addEntry(index, "mnuHelp", QStringLiteral("Help(&H)"), Command::MnuHelp);
    addEntry(index, "mnuAbout", QStringLiteral("Index(&I)"), Command::MnuAbout);

    // Owned by the window but never in its menu bar: both pop up where the mouse is.
    trayMenu_ = new QMenu(QStringLiteral("ポップアップメニュー"), this);
    trayMenu_->setObjectName(QStringLiteral("munPopup"));
    // Separators are shown and hidden by the settings, and must stay where they are.
    trayMenu_->setSeparatorsCollapsible(false);
    QMenu *start = trayMenu_->addMenu(QStringLiteral("スタート"));
    start->setObjectName(QStringLiteral("munStart"));
    start->setSeparatorsCollapsible(false);
    // The Start submenu is registered by its menu action, so enabling or disabling TrayStart
    // affects the whole submenu.
    controls_[Command::TrayStart] = start->menuAction();
    start->menuAction()->setObjectName(QStringLiteral("munStartEntry"));
    addSeparator(start, "munStartSep0");
    // These five entries start hidden and empty. They are not in controls_, and triggering them
    // emits no command here.
    for (int i = 1; i <= 5; ++i) {
        QAction *a = start->addAction(QString());
        a->setObjectName(QStringLiteral("munProgram%1").arg(i));
        a->setVisible(false);
    }
    addSeparator(start, "munStartSep1")->setVisible(false);
    start->addAction(QStringLiteral("連動起動"))->setObjectName(QStringLiteral("munGoStart"));
    start->addAction(QStringLiteral("連動終了"))->setObjectName(QStringLiteral("munGoEnd"));
    // Both start hidden, and like the program entries they have no command.
    findChild<QAction *>(QStringLiteral("munGoStart"))->setVisible(false);
    findChild<QAction *>(QStringLiteral("munGoEnd"))->setVisible(false);

    addSeparator(trayMenu_, "munSep1");
    addEntry(trayMenu_, "munShow", QStringLiteral("表示"), Command::TrayShow);
    addEntry(trayMenu_, "munHide", QStringLiteral("非表示"), Command::TrayHide);
    addSeparator(trayMenu_, "munSep2");
    addEntry(trayMenu_, "munRenzoku", QStringLiteral("連続接続"), Command::TrayRenzoku);
    addEntry(trayMenu_, "munConnect", QStringLiteral("接続"), Command::TrayConnect);
    addEntry(trayMenu_, "munDisconnect", QStringLiteral("切断"), Command::TrayDisconnect);
    addSeparator(trayMenu_, "munSep3");
    addEntry(trayMenu_, "munGetIP", QStringLiteral("IP取得"), Command::TrayGetIP);
    addEntry(trayMenu_, "munIPFTP", QStringLiteral("IP FTP転送"), Command::TrayIPFTP);
    addEntry(trayMenu_, "munDNS", QStringLiteral("DNSを更新"), Command::TrayDns);
    addSeparator(trayMenu_, "munSep4");
    addEntry(trayMenu_, "munGetLocalIP", QStringLiteral("ローカルIP取得"), Command::TrayGetLocalIP);
    addEntry(trayMenu_, "munLocalIPFTP", QStringLiteral("ローカルIP FTP転送"),
             Command::TrayLocalIPFTP);
    addSeparator(trayMenu_, "munSep5");
    addEntry(trayMenu_, "munSearch", QStringLiteral("検索"), Command::TraySearch);
    addEntry(trayMenu_, "munOption", QStringLiteral("環境設定"), Command::TrayOption);
    addSeparator(trayMenu_, "munSep6");
    addEntry(trayMenu_, "munMonitor", QStringLiteral("モニター表示"), Command::TrayMonitor);
    addEntry(trayMenu_, "munAbout", QStringLiteral("情報表示"), Command::TrayAbout);
    addEntry(trayMenu_, "munHelp", QStringLiteral("ヘルプ"), Command::TrayHelp);
    addSeparator(trayMenu_, "munSep7");
    addEntry(trayMenu_, "munEnd", QStringLiteral("終了"), Command::TrayEnd);

    // On a desktop without a tray the same entries are reached from the menu bar, as copies that
    // follow the tray menu's entries and run them.
    QMenu *barTray = bar->addMenu(QStringLiteral("Menu(&M)"));
    barTray->setObjectName(QStringLiteral("mnuTrayMenu"));
    MirrorMenu(*trayMenu_, *barTray);
    trayMenuEntry_ = barTray->menuAction();
    trayMenuEntry_->setObjectName(QStringLiteral("mnuTray"));
    // Hidden until offerTrayMenu(true) shows it.
    trayMenuEntry_->setVisible(false);

    ipMenu_ = new QMenu(QStringLiteral("IP取得"), this);
    ipMenu_->setObjectName(QStringLiteral("mnuIP"));
    ipMenu_->setSeparatorsCollapsible(false);
    // The separator and the local-IP entry start hidden, so only the get-IP entry shows at first.
    addSeparator(ipMenu_, "mnuIPSep")->setVisible(false);
    addEntry(ipMenu_, "mnuGetIP", QStringLiteral("IP取得"), Command::IpGetIP);
    addEntry(ipMenu_, "mnuGetLocalIP", QStringLiteral("ローカルIP取得"), Command::IpGetLocalIP)
        ->setVisible(false);
}

// The result is null for buttons, for commands never registered, and for a control already
// destroyed, since a null pointer casts to null.
QAction *FrmMain::action(Command command) const {
    auto it = controls_.find(command);
    return it == controls_.end() ? nullptr : qobject_cast<QAction *>(it->second.data());
}

// Availability is kept apart from the requested state, so making a command available again
// restores whatever setEnabled last asked for.
void FrmMain::setCommandAvailable(Command command, bool available) {
    if (available)
        unavailable_.erase(command);
    else
        unavailable_.insert(command);
    applyEnabled(command);
}

// A command never passed to setEnabled counts as requested on.
bool FrmMain::requestedEnabled(Command command) const {
    auto it = requested_.find(command);
    return it == requested_.end() ? true : it->second;
}

// Example: setEnabled(MnuAbout, true) leaves it disabled while MnuAbout is in unavailable_;
// setCommandAvailable(MnuAbout, true) then enables it.
void FrmMain::applyEnabled(Command command) {
    auto it = controls_.find(command);
    // A command without a live control is skipped, but its state stays recorded in requested_ and
    // unavailable_.
    if (it == controls_.end() || !it->second) return;
    const bool on = requestedEnabled(command) && !unavailable_.count(command);
    // Menu entries and the Start submenu are actions; the buttons are widgets.
    if (auto *a = qobject_cast<QAction *>(it->second.data()))
        a->setEnabled(on);
    else if (auto *w = qobject_cast<QWidget *>(it->second.data()))
        w->setEnabled(on);
}

// pos() includes the window frame and size() does not, so this is the frame's corner with the
// client size.
QRect FrmMain::geometryPixels() const {
    return QRect(pos(), size());
}

// Changing a window flag hides a visible window, so show() has to follow; it also shows a window
// that was hidden.
void FrmMain::setWindowPos(bool topmost, const QRect &pixels) {
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    move(pixels.topLeft());
    resize(pixels.size());
    show();
}

void FrmMain::setCaption(const QString &text) {
    caption_ = text;
    // The bare caption is kept, so caption() returns it without what TitleText adds.
    setWindowTitle(TitleText(text));
}

QString FrmMain::caption() const {
    return caption_;
}

void FrmMain::setEnabled(Command command, bool enabled) {
    requested_[command] = enabled;
    applyEnabled(command);
}

void FrmMain::setStatusText(const QString &text) {
    statusText_->setText(text);
}

void FrmMain::setDnsStatusText(const QString &text) {
    // The line is long for the narrow window: the whole of it is in the tooltip.
    dnsStatusText_->setText(
        dnsStatusText_->fontMetrics().elidedText(text, Qt::ElideRight, width() / 2));
    // Escaped because a tooltip that looks like rich text is rendered as HTML.
    dnsStatusText_->setToolTip(text.toHtmlEscaped());
    // Empty text hides the label, so it takes no room in the status bar.
    dnsStatusText_->setVisible(!text.isEmpty());
}

void FrmMain::setCountText(const QString &text) {
    lblCount_->setText(text);
}

void FrmMain::setIpText(const QString &text) {
    lblIp_->setText(text);
}

// Full screen counts as maximized, and minimized wins when both flags are set.
WindowState FrmMain::windowState() const {
    const Qt::WindowStates s = QMainWindow::windowState();
    if (s & Qt::WindowMinimized) return WindowState::Minimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) return WindowState::Maximized;
    return WindowState::Normal;
}

// Other state bits, such as the active flag, are kept; only the size state is replaced.
void FrmMain::setWindowState(WindowState state) {
    Qt::WindowStates s = QMainWindow::windowState() &
                         ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state == WindowState::Minimized) s |= Qt::WindowMinimized;
    if (state == WindowState::Maximized) s |= Qt::WindowMaximized;
    QMainWindow::setWindowState(s);
}

void FrmMain::setVisible(bool visible) {
    QMainWindow::setVisible(visible);
}

void FrmMain::showForm() {
    if (isVisible()) return; // already shown: taking the focus again would only annoy
    show();
    raise();
    activateWindow();
}

bool FrmMain::isActiveForm() const {
    // While one of the program's windows is active, only that window counts. Otherwise the last
    // active one does, and with none recorded yet the main window is taken as active.
    if (QWidget *active = QApplication::activeWindow()) return active == this;
    return lastActiveForm.isNull() || lastActiveForm == this;
}

void FrmMain::popupTrayMenu() {
    trayMenu_->popup(QCursor::pos());
}

void FrmMain::offerTrayMenu(bool inWindow) {
    // This flag also decides which menu a right-click pops up in eventFilter.
    offersTrayMenu_ = inWindow;
    trayMenuEntry_->setVisible(inWindow);
}

void FrmMain::setIconTimer(int periodMs) {
    // A zero or negative period stops the icon timer; a positive one starts it again from the
    // beginning.
    if (periodMs > 0)
        timer(MainTimer::TimerIcon)->start(periodMs);
    else
        timer(MainTimer::TimerIcon)->stop();
}

void FrmMain::unload() {
    // The flag lets closeEvent accept this one close.
    unloading_ = true;
    close();
}

void FrmMain::closeEvent(QCloseEvent *event) {
    if (unloading_) {
        event->accept();
        return;
    }
    // Every other close ends the program through its one shutdown, which closes this window.
    event->ignore();
    // Queued, so closeRequested is handled after closeEvent has returned, not inside the close.
    QMetaObject::invokeMethod(this, &FrmMain::closeRequested, Qt::QueuedConnection);
}

void FrmMain::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // stateChanged follows minimize, maximize and restore here, and every resize below; both reach
    // the window-mode handling.
    if (event->type() == QEvent::WindowStateChange) emit stateChanged();
}

void FrmMain::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    emit stateChanged();
}

bool FrmMain::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            // Buttons have no menu; the press must not reach the background behind them. With no
            // tray, the tray menu (which holds the IP entries too) takes the IP menu's place.
            if (!qobject_cast<QPushButton *>(watched))
                (offersTrayMenu_ ? trayMenu_ : ipMenu_)->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    // Other events, including other mouse buttons, go to the base class.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tarvo
