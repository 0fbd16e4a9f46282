// The dyndns2 protocol: the server's answers, the request's URL, and the method that sends
// only what the state file says the provider lacks.
#include "core_fakes.h"
#include "dns_state_file.h"
#include "dyndns2_answer.h"
#include "dyndns2_method.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace tarvo::testing {
namespace {

using dyndns2::Code;
using dyndns2::Verdict;

// Each row gives an HTTP status and body and the code, verdict and word ReadAnswer must return.
// The rows show several rules: blanks and line breaks before the word are skipped, and text after
// it, such as the address, is dropped. Words match whole and case sensitive, so "Good" and
// "goodbye" are Unknown. An empty body falls back to the status, reported as "HTTP <status>", and
// a body word wins over the status.
TEST(Dyndns2Answer, EveryWordOfTheProtocolAndWhatTheStatusSaysWithoutOne) {
    // A 100-character body: the expected word is a shorter run of x, so the echoed word is cut,
    // not copied whole.
    const std::string longWord(100, 'x');
    const struct {
        int status;
        const char *body;
        Code code;
        Verdict verdict;
        // The text ReadAnswer reports back: the body's first word, or a word made from the status
        // when the body is empty.
        const char *word;
    } cases[] = {
        {200, "good 192.0.2.1\n", Code::Good, Verdict::Done, "good"},
        {200, "nochg 192.0.2.1", Code::NoChange, Verdict::Done, "nochg"},
        {200, "  \r\ngood", Code::Good, Verdict::Done, "good"},
        {200, "badauth", Code::BadAuth, Verdict::Stop, "badauth"},
        {200, "!donator", Code::NotDonator, Verdict::Stop, "!donator"},
        {200, "notfqdn", Code::NotFqdn, Verdict::Stop, "notfqdn"},
        {200, "nohost", Code::NoHost, Verdict::Stop, "nohost"},
        {200, "!yours", Code::NotYours, Verdict::Stop, "!yours"},
        {200, "numhost", Code::NumHost, Verdict::Stop, "numhost"},
        {200, "abuse", Code::Abuse, Verdict::Stop, "abuse"},
        {200, "badagent", Code::BadAgent, Verdict::Stop, "badagent"},
        {200, "dnserr", Code::DnsError, Verdict::Wait, "dnserr"},
        {200, "911", Code::Emergency, Verdict::Wait, "911"},
        {401, "badauth", Code::BadAuth, Verdict::Stop, "badauth"},
        {401, "", Code::BadAuth, Verdict::Stop, "HTTP 401"},
        {503, "", Code::Emergency, Verdict::Wait, "HTTP 503"},
        {200, "Good", Code::Unknown, Verdict::Wait, "Good"}, // the words are lower case
        {200, "goodbye", Code::Unknown, Verdict::Wait, "goodbye"},
        {404, "<html>\x01\xff", Code::Unknown, Verdict::Wait, "<html>??"},
        {200, longWord.c_str(), Code::Unknown, Verdict::Wait, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    };
    for (const auto &c : cases) {
        // Names the body of a failing row, since all rows share one loop.
        SCOPED_TRACE(c.body);
        const dyndns2::Answer a = dyndns2::ReadAnswer(c.status, c.body);
        EXPECT_EQ(a.code, c.code);
        EXPECT_EQ(a.verdict, c.verdict);
        EXPECT_EQ(a.word, c.word);
    }
}

// updateUrl appends hostname and then myip, joining with '&' when the server URL already has a
// query and with '?' otherwise. The host is percent-encoded, so '&', '=' and blanks cannot forge
// parameters. The scheme check ignores case. Any scheme but https, an empty authority or a
// fragment yields an empty string.
TEST(Dyndns2Url, AddsTheHostAndAddressEncodedAndRefusesAllButHttps) {
    const struct {
        const char *server;
        const char *host;
        const char *url;
    } cases[] = {
        {"https://m.test/nic/update", "gw.dial.test",
         "https://m.test/nic/update?hostname=gw.dial.test&myip=192.0.2.1"},
        {"HTTPS://m.test/u?system=dyndns", "gw.dial.test",
         "HTTPS://m.test/u?system=dyndns&hostname=gw.dial.test&myip=192.0.2.1"},
        {"https://m.test/nic/update", "a&b=c d",
         "https://m.test/nic/update?hostname=a%26b%3Dc%20d&myip=192.0.2.1"},
        {"http://m.test/nic/update", "gw.dial.test", ""},
        {"ftp://m.test/", "gw.dial.test", ""},
        {"https://", "gw.dial.test", ""},
        {"https://m.test/u#frag", "gw.dial.test", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        // An empty expected URL means the server setting was refused.
        EXPECT_EQ(Dyndns2Method::updateUrl(c.server, c.host, "192.0.2.1"), c.url);
    }
}

// Records every request but holds only the latest callback; the test answers it later, so the
// method under test sees an asynchronous reply.
class FakeHttpsGet : public HttpsGet {
  public:
    void get(HttpsGetRequest request, Done done) override {
        requests.push_back(request);
        pending = done;
    }
    // Discards the held callback, which tests use to abandon an outstanding request before
    // starting another.
    void cancel() override { pending = nullptr; }
    void answer(int status, const std::string &body) {
        HttpsGetAnswer a;
        a.result = HttpsGetAnswer::Result::Answered;
        a.status = status;
        a.body = body;
        // The callback is moved out and pending cleared before the call, so a request the callback
        // itself starts keeps its own callback instead of having it wiped afterwards.
        Done d = std::move(pending);
        pending = nullptr;
        d(a);
    }
    std::vector<HttpsGetRequest> requests;
    Done pending;
};

// Members are built in declaration order: dir before stateFile, which uses it; clock before wall;
// and http, wall and stateFile before method, which takes all three.
struct Dyndns2MethodTest : ::testing::Test {
    Dyndns2MethodTest() {
        keys.DNS = 2;
        keys.DNSHost = "gw.dial.test";
        keys.DNSServer = "https://m.test/nic/update";
        keys.DNSUser = "user";
        // A password with a blank, to show it reaches the request's password field unchanged.
        keys.DNSPassword = "pass word";
    }
    // Returns the outcome only if start finished at once; nullopt means a request was sent and is
    // waiting in http.
    std::optional<DnsOutcome> publish(const QString &address) {
        std::optional<DnsOutcome> got;
        method.start({keys, address}, [&got](DnsOutcome o) { got = o; });
        return got;
    }
    QTemporaryDir dir;
    // The state file lives in the temporary folder, so each test starts with no record of earlier
    // sends.
    std::string stateFile = dir.filePath(QStringLiteral("DNS.state")).toStdString();
    FakeClock clock;
    FakeWallClock wall{clock};
    FakeHttpsGet http;
    // The last argument is the user agent sent with every request.
    Dyndns2Method method{http, wall, stateFile, "Tarvo/1.2.0"};
    settings::DnsKeys keys;
};

TEST_F(Dyndns2MethodTest, SendsOnceThenOnlyForANewAddressOrAfterTwentyFiveDays) {
    std::optional<DnsOutcome> got;
    method.start({keys, QStringLiteral("192.0.2.1")}, [&got](DnsOutcome o) { got = o; });
    ASSERT_EQ(http.requests.size(), 1u);
    const HttpsGetRequest &r = http.requests[0];
    EXPECT_EQ(r.url, "https://m.test/nic/update?hostname=gw.dial.test&myip=192.0.2.1");
    EXPECT_EQ(r.user, "user");
    EXPECT_EQ(r.password, "pass word");
    EXPECT_EQ(r.userAgent, "Tarvo/1.2.0");
    EXPECT_FALSE(got);
    // Cleared so later checks count only requests made from here on.
    http.requests.clear();
    http.answer(200, "good 192.0.2.1");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, DnsOutcome::Kind::Published);

    // The state file now holds this address, so the same address right away needs no request.
    std::optional<DnsOutcome> again = publish(QStringLiteral("192.0.2.1"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, DnsOutcome::Kind::AlreadyCurrent);
    EXPECT_TRUE(http.requests.empty());

    // The fake clock counts milliseconds: 25 × 24 × 60 × 60 × 1000 is 2,160,000,000. That is above
    // the 32-bit int maximum, hence the long long literal.
    clock.now += 25LL * 24 * 60 * 60 * 1000;
    EXPECT_FALSE(publish(QStringLiteral("192.0.2.1")));
    EXPECT_EQ(http.requests.size(), 1u);
    // Drops the callback of the 25-day request, which still points at publish's finished local,
    // before the next call.
    http.cancel();
    EXPECT_FALSE(publish(QStringLiteral("192.0.2.2")));
    EXPECT_EQ(http.requests.size(), 2u);
}

// One method and one address serve every row, yet the state file holds one entry after each
// answer, so each record replaces the last. Every start still sends a request, even after a
// recorded refusal for that address.
TEST_F(Dyndns2MethodTest, StopAnswersAndWaitAnswersAreRecordedAndSaid) {
    const struct {
        const char *body;
        DnsOutcome::Kind kind;
        const char *text;
    } cases[] = {
        {"badauth", DnsOutcome::Kind::Refused, "badauth"},
        {"nohost", DnsOutcome::Kind::Refused, "nohost"},
        {"911", DnsOutcome::Kind::Failed, "911"},
        {"nochg 192.0.2.9", DnsOutcome::Kind::AlreadyCurrent, "192.0.2.9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        std::optional<DnsOutcome> got;
        method.start({keys, QStringLiteral("192.0.2.9")}, [&got](DnsOutcome o) { got = o; });
        ASSERT_TRUE(http.pending);
        http.answer(200, c.body);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->kind, c.kind);
        EXPECT_TRUE(got->text.contains(QString::fromUtf8(c.text))) << got->text.toStdString();
        const std::vector<dnsstate::Entry> state = dnsstate::LoadStateFile(stateFile);
        ASSERT_EQ(state.size(), 1u);
        EXPECT_EQ(state[0].answer, std::string(c.body).substr(0, std::string(c.body).find(' ')));
    }
}

// Both an http server and an empty server are refused at once, and neither produces a request.
TEST_F(Dyndns2MethodTest, UnusableSettingsAreRefusedWithoutARequest) {
    for (const char *server : {"http://m.test/nic/update", ""}) {
        keys.DNSServer = server;
        std::optional<DnsOutcome> got = publish(QStringLiteral("192.0.2.1"));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->kind, DnsOutcome::Kind::Refused);
    }
    EXPECT_TRUE(http.requests.empty());
}

} // namespace
} // namespace tarvo::testing
