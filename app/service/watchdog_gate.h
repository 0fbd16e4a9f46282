#pragma once

#include "ports.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace tarvo::service {

class LogSink;
class ServiceManager;

// The service manager's watchdog, fed only while the line's queue moves on. An event loop that
// runs proves nothing once a job hangs: no dial, no hang-up and no poll would come any more, yet
// the loop would still answer. Starved, systemd restarts the service after WatchdogSec; the reason
// is in the log and in the status.
class WatchdogGate {
  public:
    struct Ports {
        ServiceManager &manager;
        LogSink &log;
        const Clock &clock;
        // Whether the queue has stopped making progress at the given Clock time.
        std::function<bool(std::int64_t)> stalled;
    };

    explicit WatchdogGate(Ports ports) : p_(std::move(ports)) {}

    // One beat, twice per watchdog period: WATCHDOG=1 while the queue moves, the reason as
    // STATUS= instead once it has stalled.
    void beat();
    // The queue has stalled and the watchdog goes hungry; the status says why.
    bool starved() const { return starved_; }

    static QString stalledText();

  private:
    Ports p_;
    bool starved_ = false;
};

} // namespace tarvo::service
