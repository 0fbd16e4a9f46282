/*
 * Applies loaded settings to the main window: it shows or hides its menu actions by object name,
 * relabels the five start-menu program entries, and starts or stops the window timer that matches
 * each watch timer. Actions are looked up by name on every call, so the names used here must match
 * the window's own.
 */
#include "menu_settings_effects.h"

#include "frm_main.h"
#include "outside_text.h"

#include <QAction>
#include <QTimer>

namespace tarvo {

namespace {
// An action the window does not have is skipped without a word.
void show(FrmMain &w, const char *name, bool visible) {
    if (QAction *a = w.findChild<QAction *>(QString::fromLatin1(name))) a->setVisible(visible);
}

// Each settings watch timer has its own window timer: Connection → TimerWatch, Clock →
// TimerWatch2, RouterSearch → TimerWatch5.
MainTimer mainTimer(settings::WatchTimer timer) {
    switch (timer) {
    case settings::WatchTimer::Connection:
        return MainTimer::TimerWatch;
    case settings::WatchTimer::Clock:
        return MainTimer::TimerWatch2;
    case settings::WatchTimer::RouterSearch:
        return MainTimer::TimerWatch5;
    }
    // Reached only for a value outside the enum; it falls back to the connection timer.
    return MainTimer::TimerWatch;
}
} // namespace

void MenuSettingsEffects::showStartMenu(const settings::StartMenuView &view) {
    // Slots 0 to 4 become munProgram1 to munProgram5; an empty slot hides its entry.
    for (int i = 0; i < 5; ++i) {
        QAction *a = window_.findChild<QAction *>(QStringLiteral("munProgram%1").arg(i + 1));
        const auto &caption = view.programs[static_cast<std::size_t>(i)];
        a->setVisible(caption.has_value());
        // The programs' file names, from the settings file.
        if (caption) a->setText(MenuText(QString::fromStdString(*caption)));
    }
    show(window_, "munGoStart", view.startAll);
    show(window_, "munGoEnd", view.endAll);
    show(window_, "munStartSep1", view.separator);
}

void MenuSettingsEffects::fillTimeServerList() {
    // The list is the clock correction's own: the engine fills it.
}

void MenuSettingsEffects::armWatchTimer(settings::WatchTimer timer) {
    // Fires once a minute; start() on a running timer restarts its count.
    window_.timer(mainTimer(timer))->start(60000);
}

void MenuSettingsEffects::stopWatchTimer(settings::WatchTimer timer) {
    window_.timer(mainTimer(timer))->stop();
}

void MenuSettingsEffects::showPopupMenus(const settings::PopupMenuView &view) {
    show(window_, "munStartEntry", view.start);
    // The separator after the start entry goes with it, so hiding the entry leaves no stray line.
    show(window_, "munSep1", view.start);
    show(window_, "munGetIP", view.getIp);
    show(window_, "munIPFTP", view.ipFtp);
    show(window_, "munGetLocalIP", view.getLocalIp);
    show(window_, "munLocalIPFTP", view.localIpFtp);
    show(window_, "munMonitor", view.monitor);
    show(window_, "munAbout", view.about);
    show(window_, "munHelp", view.help);
    show(window_, "munSep3", view.separatorAboveGetIp);
    show(window_, "munSep4", view.separatorAboveGetLocalIp);
    show(window_, "munSep6", view.separatorAboveMonitor);
    show(window_, "mnuGetIP", view.ipMenuGetIp);
    show(window_, "mnuGetLocalIP", view.ipMenuGetLocalIp);
    show(window_, "mnuIPSep", view.ipMenuSeparator);
}

} // namespace tarvo
