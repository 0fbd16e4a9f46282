// RFC 2136 in the user's words, and settings refused before anything is sent.
#include "rfc2136_method.h"
#include "rfc2136_update.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

using rfc2136::Result;

// Rfc2136Outcome turns each result into Published, AlreadyCurrent, Refused or Failed, with a
// message that contains the fragment in the row. The update message names both host and address.
// Key, clock, authority, zone, signature and settings problems are Refused. No answer, SERVFAIL
// and a record not confirmed are Failed.
TEST(Rfc2136Outcome, EachAnswerStopsOrRetriesAndSaysWhy) {
    const struct {
        Result result;
        DnsOutcome::Kind kind;
        const char *says;
    } cases[] = {
        {Result::Updated, DnsOutcome::Kind::Published, "gw.dial.test を 192.0.2.1 に更新"},
        {Result::AlreadyCurrent, DnsOutcome::Kind::AlreadyCurrent, "192.0.2.1 のまま"},
        {Result::BadSig, DnsOutcome::Kind::Refused, "鍵を拒否"},
        {Result::BadKey, DnsOutcome::Kind::Refused, "鍵を拒否"},
        {Result::BadTime, DnsOutcome::Kind::Refused, "時計がずれています"},
        {Result::Refused, DnsOutcome::Kind::Refused, "REFUSED"},
        {Result::NotAuth, DnsOutcome::Kind::Refused, "NOTAUTH"},
        {Result::NotZone, DnsOutcome::Kind::Refused, "NOTZONE"},
        {Result::AnswerNotSigned, DnsOutcome::Kind::Refused, "署名"},
        {Result::BadSettings, DnsOutcome::Kind::Refused, "設定"},
        {Result::NoZone, DnsOutcome::Kind::Refused, "ゾーン"},
        {Result::NoAnswer, DnsOutcome::Kind::Failed, "応答がありません"},
        {Result::ServerFailure, DnsOutcome::Kind::Failed, "SERVFAIL"},
        {Result::NotConfirmed, DnsOutcome::Kind::Failed, "レコード"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        rfc2136::Report r;
        r.result = c.result;
        const DnsOutcome o =
            Rfc2136Outcome(r, QStringLiteral("gw.dial.test"), QStringLiteral("192.0.2.1"));
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_TRUE(o.text.contains(QString::fromUtf8(c.says))) << o.text.toStdString();
    }
    // BADTIME carries the server's time: 1800000000 is 2027-01-15 08:00 UTC.
    rfc2136::Report r;
    r.result = Result::BadTime;
    // With a server time present, the clock message also shows that time as a date.
    r.serverTime = 1800000000;
    const DnsOutcome o = Rfc2136Outcome(r, QStringLiteral("h"), QStringLiteral("192.0.2.1"));
    EXPECT_TRUE(o.text.contains(QStringLiteral("2027/01/15"))) << o.text.toStdString();
}

TEST(Rfc2136Settings, UnusableSettingsAreRefusedBeforeAnythingIsSent) {
    // Builds a fresh request for each row, so one row's change never carries into the next.
    const auto base = [] {
        rfc2136::Request q;
        // Loopback: should a case ever get past the checks, nothing leaves the machine.
        q.server = "127.0.0.1:9";
        q.host = "gw.dial.test";
        q.keyName = "key";
        q.keySecret = "QUJD";
        q.address = "192.0.2.1";
        return q;
    };
    const struct {
        const char *why;
        // A plain function pointer; the lambdas below capture nothing, so they convert to it.
        void (*change)(rfc2136::Request &);
    } cases[] = {
        {"no host", [](rfc2136::Request &q) { q.host = ""; }},
        {"empty label", [](rfc2136::Request &q) { q.host = "gw..dial.test"; }},
        {"not an address", [](rfc2136::Request &q) { q.address = "192.0.2"; }},
        {"unknown algorithm", [](rfc2136::Request &q) { q.keyAlgorithm = "hmac-sha3"; }},
        {"no key name", [](rfc2136::Request &q) { q.keyName = ""; }},
        {"no secret", [](rfc2136::Request &q) { q.keySecret = " "; }},
        {"port out of range", [](rfc2136::Request &q) { q.server = "127.0.0.1:70000"; }},
        {"port not a number", [](rfc2136::Request &q) { q.server = "127.0.0.1:dns"; }},
        {"bracket not closed", [](rfc2136::Request &q) { q.server = "[::1"; }},
        {"empty zone label", [](rfc2136::Request &q) { q.zone = "dial..test"; }},
    };
    // Each row breaks one field of the base request. PublishAddress must report BadSettings with
    // zero updates sent, so the checks come before any packet. A failing row shows the report's
    // detail.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        rfc2136::Request q = base();
        c.change(q);
        const rfc2136::Report r = rfc2136::PublishAddress(q);
        EXPECT_EQ(r.result, Result::BadSettings) << r.detail;
        EXPECT_EQ(r.updatesSent, 0);
    }
}

} // namespace
} // namespace tarvo
