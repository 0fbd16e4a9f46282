/*
 * Builds the four kinds of DnsOutcome with their Japanese text. It also turns a failure that will
 * be tried again into a line with the wait, rounded up to whole minutes.
 */
#include "dns_outcome.h"

namespace tarvo {

namespace {
DnsOutcome make(DnsOutcome::Kind kind, const QString &address, const QString &text) {
    DnsOutcome o;
    o.kind = kind;
    o.address = address;
    o.text = text;
    return o;
}
} // namespace

QString DnsOutcomeLine(const DnsOutcome &outcome) {
    // The suffix is added only to a Failed outcome with a retry armed. Refusals, successes and a
    // failure while the line is down show their text alone.
    if (outcome.kind != DnsOutcome::Kind::Failed || outcome.retryAfterMs <= 0) return outcome.text;
    // Rounds up so that a short wait never reads as 0 minutes: 1 ms gives 1, 60000 gives 1, and
    // 60001 gives 2.
    const std::int64_t minutes = (outcome.retryAfterMs + 59999) / 60000;
    return outcome.text + QStringLiteral("（%1分後に再試行）").arg(minutes);
}

DnsOutcome DnsPublished(const QString &host, const QString &address) {
    return make(DnsOutcome::Kind::Published, address,
                QStringLiteral("DNS: %1 を %2 に更新しました").arg(host, address));
}

DnsOutcome DnsAlreadyCurrent(const QString &host, const QString &address) {
    return make(DnsOutcome::Kind::AlreadyCurrent, address,
                QStringLiteral("DNS: %1 は %2 のままです").arg(host, address));
}

DnsOutcome DnsRefused(const QString &address, const QString &why) {
    return make(DnsOutcome::Kind::Refused, address, QStringLiteral("DNS更新を停止: %1").arg(why));
}

DnsOutcome DnsFailed(const QString &address, const QString &why) {
    return make(DnsOutcome::Kind::Failed, address, QStringLiteral("DNS更新に失敗: %1").arg(why));
}

} // namespace tarvo
