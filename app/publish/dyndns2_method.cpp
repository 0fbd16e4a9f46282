/*
 * Carries out one dyndns2 update. start checks the settings and the state file, and sends an
 * authenticated HTTPS GET only when the provider is not known to hold the address. answered
 * records the server's word in the state file and maps it to a DnsOutcome. A generation counter,
 * shared with each request's callback, lets cancel and a later start make an older answer vanish.
 * Both start and answered read the state file fresh, so nothing is kept in memory between jobs.
 */
#include "dyndns2_method.h"

#include "dns_state_file.h"
#include "dyndns2_answer.h"

#include <QDateTime>
#include <cctype>

namespace tarvo {

namespace {

// Unreserved characters pass unchanged and every other byte becomes %XX in uppercase hex: "a b@c"
// gives "a%20b%40c".
std::string percentEncode(const std::string &text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            u == '-' || u == '.' || u == '_' || u == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 0xF]);
        }
    }
    return out;
}

bool startsWithHttps(const std::string &url) {
    static constexpr std::string_view kScheme = "https://";
    if (url.size() <= kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    return true;
}

QString q(const std::string &s) {
    return QString::fromStdString(s);
}

dnsstate::Configuration configurationOf(const settings::DnsKeys &keys) {
    // The password is not part of the configuration, so changing it alone leaves the recorded
    // state in force.
    return {2, keys.DNSServer, keys.DNSHost, keys.DNSUser};
}

// ReadAnswer gives Stop only for codes listed here, so the empty default is not reached from
// answered.
QString stopReason(dyndns2::Code code) {
    using dyndns2::Code;
    switch (code) {
    case Code::BadAuth:
        return QStringLiteral("ユーザー名かパスワードが違います (badauth)");
    case Code::NotDonator:
        return QStringLiteral("有料アカウントの機能です (!donator)");
    case Code::NotFqdn:
        return QStringLiteral("ホスト名が完全なドメイン名ではありません (notfqdn)");
    case Code::NoHost:
        return QStringLiteral("ホスト名がアカウントにありません (nohost)");
    case Code::NotYours:
        return QStringLiteral("ホスト名が別のアカウントのものです (!yours)");
    case Code::NumHost:
        return QStringLiteral("ホスト名が多すぎます (numhost)");
    case Code::Abuse:
        return QStringLiteral("更新しすぎでブロックされています (abuse)");
    case Code::BadAgent:
        return QStringLiteral("サーバーがこのプログラムを拒否しました (badagent)");
    default:
        return QString();
    }
}

} // namespace

Dyndns2Method::Dyndns2Method(HttpsGet &http, const WallClock &wall, std::string stateFile,
                             std::string userAgent)
    : http_(http), wall_(wall), stateFile_(std::move(stateFile)), userAgent_(std::move(userAgent)),
      generation_(std::make_shared<int>(0)) {}

Dyndns2Method::~Dyndns2Method() {
    cancel();
}

std::string Dyndns2Method::updateUrl(const std::string &server, const std::string &host,
                                     const std::string &address) {
    if (!startsWithHttps(server)) return {};
    // A fragment would take the parameters with it.
    if (server.find('#') != std::string::npos) return {};
    const char joint = server.find('?') == std::string::npos ? '?' : '&';
    return server + joint + "hostname=" + percentEncode(host) + "&myip=" + percentEncode(address);
}

std::int64_t Dyndns2Method::nowSeconds() const {
    // toSecsSinceEpoch counts UTC seconds whatever the local zone, the same unit the state file
    // uses.
    return wall_.localNow().toSecsSinceEpoch();
}

void Dyndns2Method::start(DnsJob job, Done done) {
    const settings::DnsKeys &k = job.keys;
    const QString address = job.address;
    const std::string url = updateUrl(k.DNSServer, k.DNSHost, address.toStdString());
    // Settings are checked before the state file or the network, and done is called from within
    // start, as DnsUpdateMethod allows.
    if (url.empty()) {
        done(DnsRefused(address, QStringLiteral("更新URLが https:// で始まっていません")));
        return;
    }
    if (k.DNSHost.empty() || k.DNSUser.empty()) {
        done(DnsRefused(address, QStringLiteral("ホスト名かユーザー名が空です")));
        return;
    }
    const std::vector<dnsstate::Entry> entries = dnsstate::LoadStateFile(stateFile_);
    // The state file can answer for the provider: the job ends as AlreadyCurrent with nothing
    // sent.
    if (!dnsstate::NeedsSending(entries, configurationOf(k), address.toStdString(), nowSeconds())) {
        done(DnsAlreadyCurrent(q(k.DNSHost), address));
        return;
    }
    HttpsGetRequest request;
    request.url = url;
    request.user = k.DNSUser;
    request.password = k.DNSPassword;
    request.userAgent = userAgent_;
    // Each request takes a new generation. Its callback drops the answer if cancel or another
    // start has moved the count on, or if this object is gone and the weak pointer fails.
    const int generation = ++*generation_;
    const std::weak_ptr<int> current = generation_;
    http_.get(std::move(request), [this, current, generation, job, done](HttpsGetAnswer answer) {
        const std::shared_ptr<int> g = current.lock();
        if (!g || *g != generation) return;
        answered(job, answer, done);
    });
}

void Dyndns2Method::cancel() {
    // Bumping first means any answer of the old request that still arrives fails the generation
    // check.
    ++*generation_;
    http_.cancel();
}

void Dyndns2Method::answered(const DnsJob &job, const HttpsGetAnswer &answer, const Done &done) {
    const QString &address = job.address;
    switch (answer.result) {
    // Transport results caused by the settings stop publishing; no answer at all is a Failed
    // outcome that the publisher retries.
    case HttpsGetAnswer::Result::NotHttps:
        done(DnsRefused(address, QStringLiteral("更新URLが https:// で始まっていません")));
        return;
    case HttpsGetAnswer::Result::CertificateRefused:
        done(DnsRefused(address, QStringLiteral("サーバーの証明書を確認できません")));
        return;
    case HttpsGetAnswer::Result::NoAnswer:
        done(DnsFailed(address, QStringLiteral("サーバーから応答がありません")));
        return;
    case HttpsGetAnswer::Result::Answered:
        break;
    }
    const dyndns2::Answer read = dyndns2::ReadAnswer(answer.status, answer.body);
    // Every answer is recorded, errors included, so that NeedsSending sees a word other than good
    // or nochg and sends again. Rereading the file keeps entries of other configurations written
    // since start.
    std::vector<dnsstate::Entry> entries = dnsstate::LoadStateFile(stateFile_);
    dnsstate::Record(entries,
                     {configurationOf(job.keys), address.toStdString(), nowSeconds(), read.word});
    // A state file that cannot be written costs at most one repeated update per event.
    dnsstate::SaveStateFile(stateFile_, entries);

    const QString host = q(job.keys.DNSHost);
    switch (read.verdict) {
    case dyndns2::Verdict::Done:
        // "nochg" becomes AlreadyCurrent, and "good" becomes Published.
        done(read.code == dyndns2::Code::NoChange ? DnsAlreadyCurrent(host, address)
                                                  : DnsPublished(host, address));
        return;
    case dyndns2::Verdict::Stop:
        done(DnsRefused(address, stopReason(read.code)));
        return;
    case dyndns2::Verdict::Wait:
        break;
    }
    // Wait covers dnserr, 911, a 5xx and any other status without a known word. Each becomes
    // Failed, which under method 2 the publisher holds for 30 minutes.
    switch (read.code) {
    case dyndns2::Code::DnsError:
        done(DnsFailed(address, QStringLiteral("プロバイダーのDNSの障害です (dnserr)")));
        return;
    case dyndns2::Code::Emergency:
        done(DnsFailed(address, QStringLiteral("プロバイダーが障害中です (%1)").arg(q(read.word))));
        return;
    default:
        done(DnsFailed(address,
                       QStringLiteral("サーバーの答えがわかりません (%1)").arg(q(read.word))));
    }
}

} // namespace tarvo
