// When the global address is published by DNS, and how often: after every connection, whenever
// a poll sees another address while the line is up, and when the user asks. One publication at a
// time, beside the line's jobs (never in their queue): a newer address waits for the one in
// flight and replaces any that waited before it.
//
// Method 1 (RFC 2136): a failure is tried again after 1, 2, 4 ... minutes, at most every 30,
// while the line stays up; a refusal stops publishing until the settings change or the next
// connection. Method 2 (dyndns2): after a server failure nothing is sent for 30 minutes, not
// even a new address; a refusal stops publishing until the settings change, connections and new
// addresses included, because providers lock accounts that keep knocking.
#pragma once

#include "dns_outcome.h"
#include "dns_update_method.h"
#include "line_queue.h"
#include "ports.h"
#include "settings_keys.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tarvo {

class DnsPublisher {
  public:
    // A method the system cannot offer is null: asking for it is refused in words.
    struct Methods {
        DnsUpdateMethod *rfc2136 = nullptr;
        DnsUpdateMethod *dyndns2 = nullptr;
    };

    static constexpr std::int64_t kFirstRetryMs = 60 * 1000;
    static constexpr std::int64_t kLongestRetryMs = 30 * 60 * 1000;
    static constexpr std::int64_t kProviderWaitMs = 30 * 60 * 1000;

    // `alarm` wakes the retries on the owner's thread, by `clock`.
    DnsPublisher(const Clock &clock, Alarm &alarm, Methods methods, settings::DnsKeys keys);
    ~DnsPublisher();
    DnsPublisher(const DnsPublisher &) = delete;
    DnsPublisher &operator=(const DnsPublisher &) = delete;

    // A connection has completed with this global address: published whatever came before
    // (method 1's refusal is lifted; method 2 looks at its state file).
    void connectionCompleted(const QString &address);
    // A poll (the connection watch, the monitor, a click) has read the line: a global address
    // other than the last one seen is published while the line is up.
    void addressSeen(const QString &address, bool lineUp);
    // The line has gone down: no retries until it is up again.
    void lineDown();
    // The user asks ("テスト", "DNSを更新"): publishes `address`, or the last address seen when
    // empty, now. Method 1's refusal is lifted for this one attempt's sake; method 2's is not,
    // nor its wait after a server failure: the outcome says so without anything being sent.
    void publishNow(const QString &address = {});
    // New settings: a refusal or wait of the old ones is forgotten and a publication in flight
    // abandoned. Nothing is sent until one of the calls above asks.
    void settingsChanged(const settings::DnsKeys &keys);
    // The program is ending: whatever is in flight is abandoned, nothing more is reported.
    void stop();

    const settings::DnsKeys &keys() const { return keys_; }
    bool busy() const { return running_; }
    bool stopped() const { return stopped_.has_value(); }
    const std::optional<DnsOutcome> &lastOutcome() const { return last_; }

    // Every outcome, on the owner's thread.
    std::function<void(const DnsOutcome &)> outcome;

  private:
    enum class Reason { Connection, NewAddress, User, Retry };

    void request(const QString &address, Reason reason);
    void start(const QString &address);
    void finished(const DnsOutcome &result);
    void scheduleRetry(const QString &address, std::int64_t delayMs);
    void cancelRetry();
    void report(DnsOutcome result);
    DnsUpdateMethod *method() const;
    int methodNumber() const { return keys_.DNS; }

    const Clock &clock_;
    Alarm &alarm_;
    Methods methods_;
    settings::DnsKeys keys_;
    std::shared_ptr<bool> alive_;

    bool lineUp_ = false;
    bool ended_ = false;
    QString lastSeen_;
    bool running_ = false;
    QString runningAddress_;
    std::optional<QString> pending_;
    std::optional<DnsOutcome> stopped_; // the refusal publishing stopped at
    std::int64_t nextRetryMs_ = kFirstRetryMs;
    std::uint64_t retryToken_ = 0;
    std::int64_t holdUntilMs_ = 0; // method 2: nothing is sent before
    bool holding_ = false;
    std::optional<DnsOutcome> last_;
};

} // namespace tarvo
