// One way of publishing the address (an RFC 2136 update, the dyndns2 protocol), behind the
// publisher's policy of when and how often.
#pragma once

#include "dns_outcome.h"
#include "settings_keys.h"

#include <QString>
#include <functional>

namespace tarvo {

struct DnsJob {
    settings::DnsKeys keys;
    QString address; // dotted IPv4
};

class DnsUpdateMethod {
  public:
    virtual ~DnsUpdateMethod() = default;
    using Done = std::function<void(DnsOutcome)>;
    // Starts one publication; the network work is done off the caller's thread with deadlines
    // of its own. `done` is called once on the caller's thread, unless cancel() comes first:
    // later, or from within start when nothing needs sending (the settings are unusable, the
    // state file says the provider has the address). One job at a time.
    virtual void start(DnsJob job, Done done) = 0;
    // Abandons the job in flight: its `done` is not called. Harmless when there is none.
    virtual void cancel() = 0;
};

} // namespace tarvo
