#pragma once

#include "settings_effects.h"

namespace tarvo {

class LineEngine;

// What loading the settings does: the front end's own effects (menus, window timers, the
// monitor), then what every front end needs alike: the schedule's minute counters and the clock
// correction's server list.
class EngineSettingsEffects : public settings::SettingsEffects {
  public:
    // `engine` is used only once the settings load, which start-up does after it is built.
    EngineSettingsEffects(settings::SettingsEffects &frontEnd, LineEngine &engine)
        : frontEnd_(frontEnd), engine_(engine) {}

    void showStartMenu(const settings::StartMenuView &view) override;
    void fillTimeServerList() override;
    void armWatchTimer(settings::WatchTimer timer) override;
    void stopWatchTimer(settings::WatchTimer timer) override;
    void showPopupMenus(const settings::PopupMenuView &view) override;
    void setMonitorGeometry(const settings::MonitorGeometry &geometry) override;
    void recreateTrafficHistory(int lastIndex) override;
    void settingsFileRefused(const std::string &path, settings::FileRefusal why) override;

  private:
    settings::SettingsEffects &frontEnd_;
    LineEngine &engine_;
};

} // namespace tarvo
