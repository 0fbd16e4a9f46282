/*
 * Carries out the publishing policy. Every public call funnels into request, which in turn blocks,
 * queues the address in pending_ behind a job in flight, or starts a job. start hands the job to
 * the chosen DnsUpdateMethod. finished sorts the answer into success, a stop kept in stopped_, or
 * a failure retried by alarm, with a doubling delay for method 1 and a fixed wait for method 2.
 * Late callbacks are dropped through alive_, a copy of the keys, and retryToken_, which
 * cancelRetry bumps so that any armed alarm does nothing.
 */
#include "dns_publisher.h"

#include <QStringList>
#include <algorithm>

namespace tarvo {

namespace {

// A global address worth publishing: IPv4, not 0.0.0.0.
bool publishable(const QString &address) {
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    bool nonZero = false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3) return false;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        const int value = part.toInt();
        if (value > 255) return false;
        nonZero = nonZero || value != 0;
    }
    return nonZero;
}

} // namespace

DnsPublisher::DnsPublisher(const Clock &clock, Alarm &alarm, Methods methods,
                           settings::DnsKeys keys)
    : clock_(clock), alarm_(alarm), methods_(methods), keys_(std::move(keys)),
      alive_(std::make_shared<bool>(true)) {}

DnsPublisher::~DnsPublisher() {
    *alive_ = false;
    if (running_)
        if (DnsUpdateMethod *m = method()) m->cancel();
}

DnsUpdateMethod *DnsPublisher::method() const {
    switch (keys_.DNS) {
    case 1:
        return methods_.rfc2136;
    case 2:
        return methods_.dyndns2;
    default:
        return nullptr;
    }
}

void DnsPublisher::connectionCompleted(const QString &address) {
    lineUp_ = true;
    // Only method 1 is lifted by a new connection: its refusal goes and its backoff restarts at
    // one minute. Method 2 keeps both its refusal and its wait.
    if (methodNumber() == 1) {
        stopped_.reset();
        nextRetryMs_ = kFirstRetryMs;
    }
    request(address, Reason::Connection);
}

void DnsPublisher::addressSeen(const QString &address, bool lineUp) {
    if (!lineUp) {
        lineDown();
        return;
    }
    lineUp_ = true;
    // An unchanged address sends nothing, so repeated polls stay quiet. The line being up is still
    // noted for retries.
    if (address == lastSeen_ || !publishable(address)) return;
    request(address, Reason::NewAddress);
}

void DnsPublisher::lineDown() {
    lineUp_ = false;
    // A job already in flight goes on, but if it fails no retry is armed, because lineUp_ is now
    // false.
    pending_.reset();
    cancelRetry();
}

void DnsPublisher::publishNow(const QString &address) {
    if (methodNumber() == 1) stopped_.reset();
    // With no address given and none seen yet, request reports that the global address is unknown.
    request(address.isEmpty() ? lastSeen_ : address, Reason::User);
}

void DnsPublisher::settingsChanged(const settings::DnsKeys &keys) {
    // Equal keys change nothing, so saving the same settings keeps a refusal, a hold and the
    // backoff.
    if (keys == keys_) return;
    if (running_)
        if (DnsUpdateMethod *m = method()) m->cancel();
    running_ = false;
    keys_ = keys;
    pending_.reset();
    stopped_.reset();
    holding_ = false;
    nextRetryMs_ = kFirstRetryMs;
    cancelRetry();
}

void DnsPublisher::stop() {
    // From here on, request, job callbacks and alarms all return at once.
    ended_ = true;
    if (running_)
        if (DnsUpdateMethod *m = method()) m->cancel();
    running_ = false;
    pending_.reset();
    cancelRetry();
}

void DnsPublisher::request(const QString &address, Reason reason) {
    if (ended_) return;
    const bool user = reason == Reason::User;
    // The checks run in order: no method, no usable address, method unavailable, stopped, busy,
    // holding. Only a user's request is told which one blocked, so polls and retries stay silent.
    if (methodNumber() == 0) {
        if (user) report(DnsRefused(address, QStringLiteral("DNSの更新が設定されていません")));
        return;
    }
    if (!publishable(address)) {
        if (user) report(DnsFailed(address, QStringLiteral("グローバルIPアドレスがわかりません")));
        return;
    }
    // Retries leave lastSeen_ alone, so addressSeen keeps comparing against the newest address
    // asked for.
    if (reason != Reason::Retry) lastSeen_ = address;
    if (!method()) {
        if (user)
            report(DnsRefused(address, QStringLiteral("この方式はこのシステムでは使えません")));
        return;
    }
    if (stopped_) {
        // Said once when it stopped; the user who asks hears it again, the schedule does not.
        if (user) report(*stopped_);
        return;
    }
    // One address waits at most; a newer one replaces it, and finished starts it after the job in
    // flight.
    if (running_) {
        pending_ = address;
        return;
    }
    // Example: a method 2 failure at t sets holdUntilMs_ to t+1800000; a request at t+600000 then
    // waits 1200000 ms.
    if (holding_ && clock_.nowMs() < holdUntilMs_) {
        // The provider asked for quiet: the address goes out when the wait is over.
        pending_ = address;
        scheduleRetry(address, holdUntilMs_ - clock_.nowMs());
        if (user) {
            // The user hears the last outcome again with the time left. With no last outcome, an
            // empty failure text carries only the wait.
            DnsOutcome o = last_ ? *last_ : DnsFailed(address, QString());
            o.retryAfterMs = holdUntilMs_ - clock_.nowMs();
            report(o);
        }
        return;
    }
    // This start supersedes any armed retry.
    cancelRetry();
    start(address);
}

void DnsPublisher::start(const QString &address) {
    DnsUpdateMethod *m = method();
    running_ = true;
    runningAddress_ = address;
    holding_ = false;
    // A settings change or the end abandons the job; its late answer must not count.
    const std::weak_ptr<bool> alive = alive_;
    // The keys are copied so that an answer to a job started under keys since replaced is dropped.
    const settings::DnsKeys keys = keys_;
    m->start(DnsJob{keys_, address}, [this, alive, keys](DnsOutcome result) {
        const std::shared_ptr<bool> a = alive.lock();
        if (!a || !*a || ended_ || !(keys == keys_) || !running_) return;
        finished(result);
    });
}

void DnsPublisher::finished(const DnsOutcome &result) {
    running_ = false;
    const QString address = runningAddress_;
    std::optional<QString> next = pending_;
    pending_.reset();
    // A pending address equal to the one just sent is dropped, so it is not sent twice.
    if (next && *next == address) next.reset();
    DnsOutcome o = result;
    o.address = address;

    switch (o.kind) {
    case DnsOutcome::Kind::Published:
    case DnsOutcome::Kind::AlreadyCurrent:
        nextRetryMs_ = kFirstRetryMs;
        report(o);
        if (next) start(*next);
        return;
    case DnsOutcome::Kind::Refused:
        // Publishing stays stopped and the pending address is discarded. Later requests are
        // blocked by stopped_, and the user can be told again.
        stopped_ = o;
        report(o);
        return;
    case DnsOutcome::Kind::Failed:
        break;
    }

    // Method 2 holds everything for 30 minutes after any failure. The retry sends the waiting
    // address if there is one, else the failed one.
    if (methodNumber() == 2) {
        holding_ = true;
        holdUntilMs_ = clock_.nowMs() + kProviderWaitMs;
        if (lineUp_) {
            o.retryAfterMs = kProviderWaitMs;
            scheduleRetry(next.value_or(address), kProviderWaitMs);
        }
        report(o);
        return;
    }
    const std::int64_t delay = nextRetryMs_;
    // Backoff example: retries come after 1, 2, 4, 8, 16, 30, 30 minutes; a success resets it to
    // 1.
    nextRetryMs_ = std::min(nextRetryMs_ * 2, kLongestRetryMs);
    if (next && lineUp_) {
        // A newer address is not held back by the old one's trouble.
        report(o);
        start(*next);
        return;
    }
    // With the line down, no retry is armed and retryAfterMs stays 0, so the shown line names no
    // time.
    if (lineUp_) {
        o.retryAfterMs = delay;
        scheduleRetry(address, delay);
    }
    report(o);
}

void DnsPublisher::scheduleRetry(const QString &address, std::int64_t delayMs) {
    // Each schedule takes a new token; a later schedule or cancelRetry leaves older alarms stale.
    const std::uint64_t token = ++retryToken_;
    const std::weak_ptr<bool> alive = alive_;
    alarm_.at(clock_.nowMs() + delayMs, [this, alive, token, address] {
        const std::shared_ptr<bool> a = alive.lock();
        if (!a || !*a || token != retryToken_ || ended_) return;
        // A retry that finds the line down, publishing stopped or a job running does nothing; the
        // next request picks things up.
        if (!lineUp_ || stopped_ || running_) return;
        holding_ = false;
        // An address seen while waiting replaces the one that failed.
        const QString target = pending_.value_or(address);
        pending_.reset();
        start(target);
    });
}

void DnsPublisher::cancelRetry() {
    ++retryToken_;
}

void DnsPublisher::report(DnsOutcome result) {
    // last_ is kept even with no handler set, for lastOutcome and for a user asking during a hold.
    last_ = result;
    if (outcome) outcome(result);
}

} // namespace tarvo
