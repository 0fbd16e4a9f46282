#pragma once

#include <QByteArray>
#include <cstdint>

namespace tarvo::service {

// The service manager that started the service: systemd's notification socket, or a test's.
class ServiceManager {
  public:
    virtual ~ServiceManager() = default;
    // One notification, "READY=1", "STATUS=...", "WATCHDOG=1", "RELOADING=1", "STOPPING=1".
    virtual void notify(const QByteArray &state) = 0;
    // The watchdog's period in microseconds, 0 when the unit sets no WatchdogSec.
    virtual std::int64_t watchdogMicroseconds() const = 0;
};

// sd_notify on $NOTIFY_SOCKET; nothing at all when the service was not started by systemd.
class SystemdNotifier : public ServiceManager {
  public:
    void notify(const QByteArray &state) override;
    std::int64_t watchdogMicroseconds() const override;
};

} // namespace tarvo::service
