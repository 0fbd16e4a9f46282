// RFC 2136 behind the publisher: the blocking ldns exchanges on a worker thread, the outcome
// back on the owner's thread in the user's words. Linux only.
#pragma once

#include "dns_update_method.h"
#include "rfc2136_update.h"

#include <QObject>
#include <chrono>
#include <memory>

namespace tarvo {

// The words shown for a report of PublishAddress.
DnsOutcome Rfc2136Outcome(const rfc2136::Report &report, const QString &host,
                          const QString &address);

class Rfc2136Method : public DnsUpdateMethod {
  public:
    explicit Rfc2136Method(int timeoutSeconds = 5);
    // Waits for a worker still running at most kExitWait, then leaves it to end on its own: it
    // holds everything it uses and reports to nobody.
    ~Rfc2136Method() override;

    void start(DnsJob job, Done done) override;
    void cancel() override;

    static constexpr std::chrono::milliseconds kExitWait{2000};

  private:
    struct Worker;
    int timeoutSeconds_;
    QObject context_;
    std::shared_ptr<Worker> worker_;
};

} // namespace tarvo
