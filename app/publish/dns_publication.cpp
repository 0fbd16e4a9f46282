#include "dns_publication.h"

#ifndef _WIN32
#include "rfc2136_method.h"
#endif

namespace tarvo {

DnsPublication::DnsPublication(Ports ports, const QString &dataFolder, const QString &version,
                               const settings::DnsKeys &keys)
    : dyndns2_(ports.http, ports.wall, (dataFolder + QStringLiteral("/DNS.state")).toStdString(),
               (QStringLiteral("Tarvo/") + version).toStdString()) {
#ifndef _WIN32
    rfc2136_ = std::make_unique<Rfc2136Method>();
#endif
    publisher_ = std::make_unique<DnsPublisher>(
        ports.clock, ports.alarm, DnsPublisher::Methods{rfc2136_.get(), &dyndns2_}, keys);
}

DnsPublication::~DnsPublication() {
    publisher_->stop();
}

std::optional<QString> DnsPublication::methodUnavailable(int method) {
#ifdef _WIN32
    // ldns is not built for this target.
    if (method == 1)
        return QStringLiteral("Windows 版は RFC 2136 による更新に対応していません"
                              "（dyndns2 は使えます）。");
#else
    (void)method;
#endif
    return std::nullopt;
}

} // namespace tarvo
