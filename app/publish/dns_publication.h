// Publishing the address by DNS as both front ends have it: dyndns2, the RFC 2136 method the
// system offers if any, and the publisher over them, made once in the order they need.
#pragma once

#include "dns_publisher.h"
#include "dyndns2_method.h"
#include "https_get.h"

#include <QString>
#include <memory>

namespace tarvo {

class DnsPublication {
  public:
    struct Ports {
        HttpsGet &http;
        const Clock &clock;
        Alarm &alarm;
        const WallClock &wall;
        // Null where the system cannot update by RFC 2136: the publisher refuses method 1.
        DnsUpdateMethod *rfc2136;
    };
    // `dataFolder` holds DNS.state; `version` is the program's, for the User-Agent.
    DnsPublication(Ports ports, const QString &dataFolder, const QString &version,
                   const settings::DnsKeys &keys);
    ~DnsPublication();
    DnsPublication(const DnsPublication &) = delete;
    DnsPublication &operator=(const DnsPublication &) = delete;

    DnsPublisher &publisher() { return *publisher_; }
    // What a poll of the line or a command of the user gives the publisher is published only
    // when some method is chosen.
    bool configured() const { return publisher_->keys().DNS == 1 || publisher_->keys().DNS == 2; }

  private:
    Dyndns2Method dyndns2_;
    std::unique_ptr<DnsPublisher> publisher_;
};

} // namespace tarvo
