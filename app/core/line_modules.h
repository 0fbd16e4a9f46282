#pragma once

#include "ports.h"

#include <QString>

namespace tarvo {

// The modules beside the core that start-up, shutdown and the line sequences reach: the
// connection log, the schedule's flat-rate hours, the registered programs, the IP page's upload,
// the clock correction and the DNS publication.
class LineModules {
  public:
    virtual ~LineModules() = default;
    virtual void writeLog(LogKind kind) = 0;
    virtual bool inFlatRateHours() = 0;
    virtual void startLaunchSequence(int index, int periodMs) = 0;
    virtual void endPrograms() = 0;
    virtual void uploadIpPage(int which) = 0;
    virtual bool uploadBusy() const = 0;
    virtual void cancelTransfer() = 0;
    virtual void correctClock(int index) = 0;
    // The DNS publication of the line's global address, beside the IP page and bound neither to
    // FTP nor to the flat-rate hours: a connection that completed, another address seen on an up
    // line, and a line seen down (a publication waiting to retry waits for the line).
    virtual void publishConnected(const QString &address) = 0;
    virtual void publishAddressChanged(const QString &address) = 0;
    virtual void publishLineDown() = 0;
};

} // namespace tarvo
