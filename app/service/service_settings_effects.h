#pragma once

#include "settings_effects.h"

#include <QTimer>
#include <functional>
#include <string>

namespace tarvo::service {

// What loading the settings does in the service: the watch timers start and stop; the menus and
// the traffic monitor are not there.
class ServiceSettingsEffects : public settings::SettingsEffects {
  public:
    void showStartMenu(const settings::StartMenuView &) override {}
    void fillTimeServerList() override {}
    void armWatchTimer(settings::WatchTimer timer) override { this->timer(timer).start(60000); }
    void stopWatchTimer(settings::WatchTimer timer) override { this->timer(timer).stop(); }
    void showPopupMenus(const settings::PopupMenuView &) override {}
    void setMonitorGeometry(const settings::MonitorGeometry &) override {}
    void recreateTrafficHistory(int) override {}
    void settingsFileRefused(const std::string &path, settings::FileRefusal why) override {
        if (fileRefused) fileRefused(path, why);
    }

    // TimerWatch, TimerWatch2, TimerWatch5.
    QTimer &timer(settings::WatchTimer timer) {
        switch (timer) {
        case settings::WatchTimer::Connection:
            return watch_;
        case settings::WatchTimer::Clock:
            return watch2_;
        case settings::WatchTimer::RouterSearch:
            break;
        }
        return watch5_;
    }

    std::function<void(const std::string &, settings::FileRefusal)> fileRefused;

  private:
    QTimer watch_;
    QTimer watch2_;
    QTimer watch5_;
};

} // namespace tarvo::service
