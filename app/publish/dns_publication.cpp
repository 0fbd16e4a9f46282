/*
 * Builds the dyndns2 method with its state file and User-Agent, then the publisher over it. Member
 * order makes dyndns2_ outlive publisher_.
 */
#include "dns_publication.h"

namespace tarvo {

DnsPublication::DnsPublication(Ports ports, const QString &dataFolder, const QString &version,
                               const settings::DnsKeys &keys)
    : dyndns2_(ports.http, ports.wall, (dataFolder + QStringLiteral("/DNS.state")).toStdString(),
               (QStringLiteral("Tarvo/") + version).toStdString()) {
    publisher_ = std::make_unique<DnsPublisher>(
        ports.clock, ports.alarm, DnsPublisher::Methods{ports.rfc2136, &dyndns2_}, keys);
}

DnsPublication::~DnsPublication() {
    // Cancels any job in flight while dyndns2_ still exists.
    publisher_->stop();
}

} // namespace tarvo
