#pragma once

#include "settings_effects.h"

#include <functional>

namespace tarvo {

class FrmMain;

// What loading the settings does to the main window's menus and timers.
class MenuSettingsEffects : public settings::SettingsEffects {
  public:
    explicit MenuSettingsEffects(FrmMain &window) : window_(window) {}

    void showStartMenu(const settings::StartMenuView &view) override;
    void fillTimeServerList() override;
    void armWatchTimer(settings::WatchTimer timer) override;
    void stopWatchTimer(settings::WatchTimer timer) override;
    void showPopupMenus(const settings::PopupMenuView &view) override;
    void setMonitorGeometry(const settings::MonitorGeometry &geometry) override {
        if (monitorGeometry) monitorGeometry(geometry);
    }
    void recreateTrafficHistory(int lastIndex) override {
        if (trafficHistory) trafficHistory(lastIndex);
    }
    void settingsFileRefused(const std::string &path, settings::FileRefusal why) override {
        if (fileRefused) fileRefused(path, why);
    }

    // The traffic monitor's remembered position and its history's point count.
    std::function<void(const settings::MonitorGeometry &)> monitorGeometry;
    std::function<void(int)> trafficHistory;
    // The settings file is left alone and the program runs on defaults.
    std::function<void(const std::string &, settings::FileRefusal)> fileRefused;

  private:
    FrmMain &window_;
};

} // namespace tarvo
