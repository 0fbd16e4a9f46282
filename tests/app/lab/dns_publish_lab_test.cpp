// Publishing the address by DNS against the lab's real peers: BIND 9 with a TSIG key
// (tools/lab/dns-setup.sh) and a dyndns2 HTTPS endpoint (tools/lab/dyndns-setup.sh). The
// publisher is the real one with the real methods; only its retries run on the injected clock.
#include "core_fakes.h"
#include "curl_https_get.h"
#include "dns_publisher.h"
#include "dyndns2_method.h"
#include "rfc2136_method.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tarvo::testing {
namespace {

std::string env(const char *name) {
    return qEnvironmentVariable(name).toStdString();
}

// What the lab's server holds for `host`, asked of it alone, without recursion.
std::string dig(const std::string &host, const std::string &format = "+short") {
    const std::string command = "dig " + format + " +norec +time=2 +tries=1 @" +
                                env("QS_LAB_DNS_ADDRESS") + " " + host + " A";
    std::FILE *p = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (p && std::fgets(buffer, sizeof buffer, p))
        out += buffer;
    if (p) pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

int countLines(const std::string &file, const std::string &needle) {
    std::ifstream in(file);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.find(needle) != std::string::npos) ++n;
    return n;
}

// The UPDATEs named carried out for `host`: each adds the host's one A record.
int updatesOf(const std::string &host) {
    return countLines(env("QS_LAB_DNS_UPDATE_LOG"), "adding an RR at '" + host + "' A");
}

struct DnsLab : ::testing::Test {
    DnsLab() {
        stateFile = dir.filePath(QStringLiteral("DNS.state")).toStdString();
        dyndns2 = std::make_unique<Dyndns2Method>(http, wall, stateFile, "Tarvo/1.2.0");
    }

    void make(const settings::DnsKeys &keys) {
        publisher = std::make_unique<DnsPublisher>(
            clock, events, DnsPublisher::Methods{&rfc2136, dyndns2.get()}, keys);
        publisher->outcome = [this](const DnsOutcome &o) { outcomes.push_back(o); };
    }

    static settings::DnsKeys rfcKeys(const std::string &host) {
        settings::DnsKeys k;
        k.DNS = 1;
        k.DNSHost = host;
        k.DNSServer = env("QS_LAB_DNS_ADDRESS");
        k.DNSKeyName = env("QS_LAB_DNS_KEY_NAME");
        k.DNSKeyAlgorithm = env("QS_LAB_DNS_KEY_ALGORITHM");
        k.DNSKeySecret = env("QS_LAB_DNS_KEY_SECRET");
        k.DNSTTL = 120;
        return k;
    }

    static settings::DnsKeys dyndnsKeys() {
        settings::DnsKeys k;
        k.DNS = 2;
        k.DNSHost = "gw.dial.test";
        k.DNSServer = env("QS_LAB_DYNDNS_URL");
        k.DNSUser = env("QS_LAB_DYNDNS_USER");
        k.DNSPassword = env("QS_LAB_DYNDNS_PASSWORD");
        return k;
    }

    // Runs the event loop until `count` outcomes have come, at most `limitMs` of real time.
    bool waitOutcomes(std::size_t count, int limitMs = 10000) {
        QElapsedTimer t;
        t.start();
        while (outcomes.size() < count && t.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return outcomes.size() >= count;
    }
    // Lets whatever might still come arrive: `ms` of real time.
    void settle(int ms = 1500) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    // The requests the endpoint received during this test.
    int requests() const {
        return countLines(env("QS_LAB_DYNDNS_REQUESTS"), "\"path\"") - requestsBefore;
    }
    static void answerWith(const std::string &line) {
        std::ofstream(env("QS_LAB_DYNDNS_ANSWER")) << line << "\n";
    }
    static void answerAsProvider() { std::remove(env("QS_LAB_DYNDNS_ANSWER").c_str()); }

    QTemporaryDir dir;
    std::string stateFile;
    FakeClock clock;
    FakeEvents events{clock};
    FakeWallClock wall{clock};
    Rfc2136Method rfc2136{2};
    CurlHttpsGet http;
    std::unique_ptr<Dyndns2Method> dyndns2;
    std::unique_ptr<DnsPublisher> publisher;
    std::vector<DnsOutcome> outcomes;
    int requestsBefore = 0;
};

struct Rfc2136Lab : DnsLab {
    void SetUp() override {
        if (env("QS_LAB_DNS_ADDRESS").empty())
            GTEST_SKIP() << "runs in the lab only (tools/lab/dns-setup.sh)";
    }
};

struct Dyndns2Lab : DnsLab {
    void SetUp() override {
        if (env("QS_LAB_DYNDNS_URL").empty())
            GTEST_SKIP() << "runs in the lab only (tools/lab/dyndns-setup.sh)";
        answerAsProvider();
        requestsBefore = countLines(env("QS_LAB_DYNDNS_REQUESTS"), "\"path\"");
    }
};

TEST_F(Rfc2136Lab, FollowsTheAddressWithOneUpdateEach) {
    make(rfcKeys("gw.dial.test"));
    QElapsedTimer t;
    t.start();
    publisher->connectionCompleted(QStringLiteral("198.51.100.7"));
    ASSERT_TRUE(waitOutcomes(1));
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(outcomes[0].kind, DnsOutcome::Kind::Published) << outcomes[0].text.toStdString();
    EXPECT_EQ(dig("gw.dial.test"), "198.51.100.7");
    EXPECT_EQ(dig("gw.dial.test", "+noall +answer"), "gw.dial.test.\t\t120\tIN\tA\t198.51.100.7");
    EXPECT_EQ(updatesOf("gw.dial.test"), 1);

    // The next connection with the same address: the record is right, nothing is sent.
    publisher->connectionCompleted(QStringLiteral("198.51.100.7"));
    ASSERT_TRUE(waitOutcomes(2));
    EXPECT_EQ(outcomes[1].kind, DnsOutcome::Kind::AlreadyCurrent);
    EXPECT_EQ(updatesOf("gw.dial.test"), 1);

    // A poll sees another address while the line is up.
    publisher->addressSeen(QStringLiteral("198.51.100.8"), true);
    ASSERT_TRUE(waitOutcomes(3));
    EXPECT_EQ(outcomes[2].kind, DnsOutcome::Kind::Published) << outcomes[2].text.toStdString();
    EXPECT_EQ(dig("gw.dial.test"), "198.51.100.8");
    EXPECT_EQ(updatesOf("gw.dial.test"), 2);

    // Another machine changes the record: the primary is asked, not a memory of what was sent.
    rfc2136::Request other;
    other.server = env("QS_LAB_DNS_ADDRESS");
    other.host = "gw.dial.test";
    other.keyName = env("QS_LAB_DNS_KEY_NAME");
    other.keySecret = env("QS_LAB_DNS_KEY_SECRET");
    other.address = "198.51.100.99";
    ASSERT_EQ(rfc2136::PublishAddress(other).result, rfc2136::Result::Updated);
    publisher->connectionCompleted(QStringLiteral("198.51.100.8"));
    ASSERT_TRUE(waitOutcomes(4));
    EXPECT_EQ(outcomes[3].kind, DnsOutcome::Kind::Published) << outcomes[3].text.toStdString();
    EXPECT_EQ(dig("gw.dial.test"), "198.51.100.8");
    EXPECT_EQ(updatesOf("gw.dial.test"), 4);
}

TEST_F(Rfc2136Lab, WrongSecretIsReportedOnceAndNotRetried) {
    settings::DnsKeys keys = rfcKeys("wrong.dial.test");
    keys.DNSKeySecret = "c2VjcmV0IHRoYXQgdGhlIHNlcnZlciBkb2VzIG5vdCBrbm93";
    make(keys);
    publisher->connectionCompleted(QStringLiteral("198.51.100.9"));
    ASSERT_TRUE(waitOutcomes(1));
    EXPECT_EQ(outcomes[0].kind, DnsOutcome::Kind::Refused);
    EXPECT_TRUE(outcomes[0].text.contains(QStringLiteral("BADSIG")))
        << outcomes[0].text.toStdString();
    EXPECT_EQ(dig("wrong.dial.test"), "");

    // Two hours of the line staying up and a new address: nothing more is tried.
    publisher->addressSeen(QStringLiteral("198.51.100.10"), true);
    events.runUntil(clock.now + 2 * 60 * 60 * 1000);
    settle();
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(publisher->busy());
    EXPECT_EQ(countLines(env("QS_LAB_DIR") + "/named.log", "BADSIG"), 1);
}

TEST_F(Rfc2136Lab, SingleLabelZoneFoundOrNamed) {
    // Found by the SOA query, then named in the settings; the server by its host name.
    for (const std::string zone : {"", "internal"}) {
        SCOPED_TRACE("zone \"" + zone + "\"");
        const std::string host = zone.empty() ? "gw.internal" : "named.internal";
        settings::DnsKeys keys = rfcKeys(host);
        keys.DNSZone = zone;
        keys.DNSServer = env("QS_LAB_DNS_HOST") + ":53";
        make(keys);
        outcomes.clear();
        publisher->connectionCompleted(QStringLiteral("198.51.100.11"));
        ASSERT_TRUE(waitOutcomes(1));
        EXPECT_EQ(outcomes[0].kind, DnsOutcome::Kind::Published) << outcomes[0].text.toStdString();
        EXPECT_EQ(dig(host), "198.51.100.11");
        EXPECT_EQ(updatesOf(host), 1);
    }
}

TEST_F(Dyndns2Lab, GoodThenStateFileThenNochg) {
    make(dyndnsKeys());
    publisher->connectionCompleted(QStringLiteral("198.51.100.20"));
    ASSERT_TRUE(waitOutcomes(1));
    EXPECT_EQ(outcomes[0].kind, DnsOutcome::Kind::Published) << outcomes[0].text.toStdString();
    ASSERT_EQ(requests(), 1);
    EXPECT_EQ(countLines(env("QS_LAB_DYNDNS_REQUESTS"),
                         "\"query\": \"hostname=gw.dial.test&myip=198.51.100.20\""),
              1);
    EXPECT_EQ(countLines(env("QS_LAB_DYNDNS_REQUESTS"), "\"user_agent\": \"Tarvo/1.2.0\""), 1);
    EXPECT_EQ(countLines(env("QS_LAB_DYNDNS_REQUESTS"), "\"password_ok\": true"), 1);

    // The state file says the provider has it: the next connection sends nothing.
    publisher->connectionCompleted(QStringLiteral("198.51.100.20"));
    ASSERT_TRUE(waitOutcomes(2));
    EXPECT_EQ(outcomes[1].kind, DnsOutcome::Kind::AlreadyCurrent);
    EXPECT_EQ(requests(), 1);

    // Without the state file the provider is asked, and says it has it.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(stateFile)));
    publisher->connectionCompleted(QStringLiteral("198.51.100.20"));
    ASSERT_TRUE(waitOutcomes(3));
    EXPECT_EQ(outcomes[2].kind, DnsOutcome::Kind::AlreadyCurrent);
    EXPECT_EQ(requests(), 2);
}

TEST_F(Dyndns2Lab, BadauthStopsEvenForANewAddress) {
    settings::DnsKeys keys = dyndnsKeys();
    keys.DNSPassword = "not-the-password";
    make(keys);
    publisher->connectionCompleted(QStringLiteral("198.51.100.21"));
    ASSERT_TRUE(waitOutcomes(1));
    EXPECT_EQ(outcomes[0].kind, DnsOutcome::Kind::Refused);
    EXPECT_TRUE(outcomes[0].text.contains(QStringLiteral("badauth")));
    EXPECT_EQ(requests(), 1);

    publisher->addressSeen(QStringLiteral("198.51.100.22"), true);
    publisher->connectionCompleted(QStringLiteral("198.51.100.23"));
    events.runUntil(clock.now + 2 * 60 * 60 * 1000);
    settle();
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(Dyndns2Lab, ServerTroubleWaitsThirtyMinutes) {
    answerWith("911");
    make(dyndnsKeys());
    publisher->connectionCompleted(QStringLiteral("198.51.100.24"));
    ASSERT_TRUE(waitOutcomes(1));
    EXPECT_EQ(outcomes[0].kind, DnsOutcome::Kind::Failed);
    EXPECT_EQ(outcomes[0].retryAfterMs, 30 * 60 * 1000);
    answerAsProvider();

    // A new address within the 30 minutes waits for them too.
    events.runUntil(clock.now + 10 * 60 * 1000);
    publisher->addressSeen(QStringLiteral("198.51.100.25"), true);
    events.runUntil(clock.now + 19 * 60 * 1000);
    settle();
    EXPECT_EQ(requests(), 1);

    // After 30 minutes the newest address goes out.
    events.runUntil(clock.now + 60 * 1000);
    ASSERT_TRUE(waitOutcomes(2));
    EXPECT_EQ(outcomes[1].kind, DnsOutcome::Kind::Published) << outcomes[1].text.toStdString();
    EXPECT_EQ(requests(), 2);
    EXPECT_EQ(countLines(env("QS_LAB_DYNDNS_REQUESTS"), "myip=198.51.100.25\""), 1);
}

TEST_F(Dyndns2Lab, UnknownCertificateAndPlainHttpAreRefused) {
    const struct {
        std::string url;
        const char *why;
    } cases[] = {
        {"https://" + env("QS_LAB_DYNDNS_HOST") + ":8443/nic/update", "証明書"},
        {"http://" + env("QS_LAB_DYNDNS_HOST") + "/nic/update", "https://"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        settings::DnsKeys keys = dyndnsKeys();
        keys.DNSServer = c.url;
        make(keys);
        outcomes.clear();
        publisher->connectionCompleted(QStringLiteral("198.51.100.26"));
        ASSERT_TRUE(waitOutcomes(1));
        EXPECT_EQ(outcomes[0].kind, DnsOutcome::Kind::Refused);
        EXPECT_TRUE(outcomes[0].text.contains(QString::fromUtf8(c.why)))
            << outcomes[0].text.toStdString();
    }
    EXPECT_EQ(requests(), 0);
}

} // namespace
} // namespace tarvo::testing
