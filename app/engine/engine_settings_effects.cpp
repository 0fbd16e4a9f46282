/*
 * Forwards each settings-load effect to the front end first. For the time-server list and for
 * arming a watch timer, it then does the engine's own part, in that order.
 */
#include "engine_settings_effects.h"

#include "line_engine.h"

namespace tarvo {

void EngineSettingsEffects::showStartMenu(const settings::StartMenuView &view) {
    frontEnd_.showStartMenu(view);
}

void EngineSettingsEffects::fillTimeServerList() {
    frontEnd_.fillTimeServerList();
    engine_.clock.FillServerList();
}

void EngineSettingsEffects::armWatchTimer(settings::WatchTimer timer) {
    frontEnd_.armWatchTimer(timer);
    // The minute counter restarts at 1 each time the timer is armed. Stopping a timer leaves the
    // counter as it was.
    engine_.schedule.ArmCounter(timer);
}

void EngineSettingsEffects::stopWatchTimer(settings::WatchTimer timer) {
    frontEnd_.stopWatchTimer(timer);
}

void EngineSettingsEffects::showPopupMenus(const settings::PopupMenuView &view) {
    frontEnd_.showPopupMenus(view);
}

void EngineSettingsEffects::setMonitorGeometry(const settings::MonitorGeometry &geometry) {
    frontEnd_.setMonitorGeometry(geometry);
}

void EngineSettingsEffects::recreateTrafficHistory(int lastIndex) {
    frontEnd_.recreateTrafficHistory(lastIndex);
}

void EngineSettingsEffects::settingsFileRefused(const std::string &path,
                                                settings::FileRefusal why) {
    frontEnd_.settingsFileRefused(path, why);
}

} // namespace tarvo
