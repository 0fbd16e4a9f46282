#include "service_manager.h"

#include <systemd/sd-daemon.h>

namespace tarvo::service {

void SystemdNotifier::notify(const QByteArray &state) {
    // $NOTIFY_SOCKET stays set for every later notification; the registered programs inherit it,
    // but the units accept notifications from the main process only (NotifyAccess=main).
    sd_notify(0, state.constData());
}

std::int64_t SystemdNotifier::watchdogMicroseconds() const {
    uint64_t usec = 0;
    return sd_watchdog_enabled(0, &usec) > 0 ? static_cast<std::int64_t>(usec) : 0;
}

} // namespace tarvo::service
