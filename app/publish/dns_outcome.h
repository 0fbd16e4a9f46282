// The outcome of one publication of the global address by DNS, as the status line, the tray's
// tooltip, the options page and the service's log show it.
#pragma once

#include <QString>
#include <cstdint>

namespace tarvo {

struct DnsOutcome {
    enum class Kind {
        Published,      // the record (or the provider) holds the address now
        AlreadyCurrent, // nothing was sent: it held the address already
        Refused,        // stopped until the settings change (method 1: or the next connection)
        Failed,         // tried again later, while the line stays up
    };

    Kind kind = Kind::Failed;
    QString address;
    // One short line in Japanese, the server's words turned into the user's.
    QString text;
    // Failed: when the next attempt is made, in milliseconds from now; 0 when none is (the line
    // is down). Set by the publisher.
    std::int64_t retryAfterMs = 0;

    bool done() const { return kind == Kind::Published || kind == Kind::AlreadyCurrent; }
    // A failure that stops publishing: the one the user has to act on.
    bool stopsPublishing() const { return kind == Kind::Refused; }
};

// The line shown for an outcome: its text, and for a failure that is tried again, when.
QString DnsOutcomeLine(const DnsOutcome &outcome);

DnsOutcome DnsPublished(const QString &host, const QString &address);
DnsOutcome DnsAlreadyCurrent(const QString &host, const QString &address);
DnsOutcome DnsRefused(const QString &address, const QString &why);
DnsOutcome DnsFailed(const QString &address, const QString &why);

} // namespace tarvo
