#pragma once

#include "ports.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstddef>
#include <map>
#include <set>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace tarvo {

// The main window's timers. Each QTimer's objectName is its enumerator's name, so that a wrong
// name fails to compile instead of finding nothing at run time.
enum class MainTimer {
    Timer,       // the schedule, every second
    TimerStart,  // the registered programs' launches
    TimerIcon,   // retries putting the icon into the tray
    TimerWatch,  // the connection watch
    TimerWatch2, // the clock correction's watch
    TimerWatch3, // the clock correction's queries
    TimerWatch4, // the IP page's uploads
    TimerWatch5, // the router search
};
inline constexpr std::size_t kMainTimerCount = 8;

// The main window: buttons, the attempt counter, the router's address, a status bar, and the
// tray and IP menus it owns. It only shows what the core tells it and reports what the user did.
class FrmMain : public QMainWindow, public MainWindowPort {
    Q_OBJECT
  public:
    explicit FrmMain(QWidget *parent = nullptr);

    // MainWindowPort
    QRect geometryPixels() const override;
    void setWindowPos(bool topmost, const QRect &pixels) override;
    void setCaption(const QString &text) override;
    QString caption() const override;
    void setEnabled(Command command, bool enabled) override;
    void setStatusText(const QString &text) override;
    // The last outcome of publishing the address by DNS, at the status line's right end.
    void setDnsStatusText(const QString &text);
    void setCountText(const QString &text) override;
    void setIpText(const QString &text) override;
    WindowState windowState() const override;
    void setWindowState(WindowState state) override;
    void setVisible(bool visible) override;
    void showForm() override;
    bool isActiveForm() const override;
    void popupTrayMenu() override;
    void offerTrayMenu(bool inWindow) override;
    void setIconTimer(int periodMs) override;
    void unload() override;

    // Entries whose commands are not in the program yet stay disabled whatever the line does.
    void setCommandAvailable(Command command, bool available);
    // What the sequences asked for, before availability is applied.
    bool requestedEnabled(Command command) const;

    QMenu *trayMenu() const { return trayMenu_; }
    QMenu *ipMenu() const { return ipMenu_; }
    // The menu bar's entry that opens the tray menu; shown only while the window offers it.
    QAction *trayMenuEntry() const { return trayMenuEntry_; }
    bool offersTrayMenu() const { return offersTrayMenu_; }
    QAction *action(Command command) const;
    QTimer *timer(MainTimer which) const { return timers_[static_cast<std::size_t>(which)]; }

  signals:
    void commandTriggered(tarvo::Command command);
    void closeRequested();
    void stateChanged();
    void iconTimerTick();

  protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void buildControls();
    void buildMenus();
    QAction *addEntry(QMenu *menu, const char *name, const QString &text, Command command);
    QAction *addSeparator(QMenu *menu, const char *name);
    void applyEnabled(Command command);

    std::map<Command, QPointer<QObject>> controls_;
    std::map<Command, bool> requested_;
    std::set<Command> unavailable_;
    QMenu *trayMenu_ = nullptr;
    QMenu *ipMenu_ = nullptr;
    QAction *trayMenuEntry_ = nullptr;
    bool offersTrayMenu_ = false;
    QLabel *statusText_ = nullptr;
    QLabel *dnsStatusText_ = nullptr;
    QString caption_; // as the core set it; the title bar shows it through TitleText
    QLabel *lblCount_ = nullptr;
    QLabel *lblIp_ = nullptr;
    std::array<QTimer *, kMainTimerCount> timers_{};
    bool unloading_ = false;
};

} // namespace tarvo
