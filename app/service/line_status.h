#pragma once

#include <QString>

namespace tarvo::service {

// What the service knows of the line at one moment.
struct LineView {
    bool started = false;       // start-up's first poll is done
    int linkState = 0;          // LinkState of the core
    bool connecting = false;    // a connect sequence runs
    bool routerMissing = false; // the configured router did not answer the last search
    QString routerAddress;      // the IP setting
    QString globalAddress;      // of the last connected poll
    bool uploading = false;     // the IP page upload runs
    bool authNeeded = false;    // the router is locked and has no working credentials
};

// The one line `systemctl status` shows for the service (sd_notify STATUS=).
QString LineStatusText(const LineView &view);
// STATUS= as a whole: the line, then the last outcome of publishing the address by DNS.
QString ServiceStatusText(const QString &line, const QString &dnsOutcome);

} // namespace tarvo::service
