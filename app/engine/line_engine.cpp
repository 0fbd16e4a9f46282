/*
 * Wires the engine once, at construction. Daytime data goes to the clock correction, a [DNS] load
 * goes to dnsSettingsChanged, and each front-end timer's timeout calls its module's tick.
 */
#include "line_engine.h"

#include <QTimer>

namespace tarvo {

LineEngine::LineEngine(Ports p) : ports(std::move(p)) {
    daytime.dataArrived = [this](const QByteArray &received) { clock.DataArrival(received); };
    settingsView.dnsLoaded = [this] { dnsSettingsChanged(); };
    const auto onTick = [this](QTimer &timer, auto action) {
        // ticks_ is the context object, so each connection drops when the engine is destroyed and
        // no timeout reaches its freed members.
        QObject::connect(&timer, &QTimer::timeout, &ticks_, action);
    };
    onTick(ports.timer, [this] { schedule.ScheduleTick(); });
    onTick(ports.timerWatch, [this] { schedule.WatchTick(settings::WatchTimer::Connection); });
    onTick(ports.timerWatch2, [this] { schedule.WatchTick(settings::WatchTimer::Clock); });
    onTick(ports.timerWatch5, [this] { schedule.WatchTick(settings::WatchTimer::RouterSearch); });
    onTick(ports.timerWatch3, [this] { clock.TimerWatch3Tick(); });
    onTick(ports.timerStart, [this] { programs.LaunchTick(); });
    onTick(ports.timerWatch4, [this] { publisher.TimerWatch4Tick(); });
}

LineEngine::~LineEngine() = default;

void LineEngine::dnsSettingsChanged() {
    dns.publisher().settingsChanged(store.Dns);
    // The callback may be unset; then only the publication follows the new settings.
    if (dnsSettingsShown) dnsSettingsShown();
}

} // namespace tarvo
