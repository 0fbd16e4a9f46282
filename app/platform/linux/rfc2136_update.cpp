/*
 * Performs one RFC 2136 address update with ldns, blocking. PublishAddress first checks and
 * converts every setting: names are made absolute, the algorithm name is normalised, and the
 * server is split into host and port. It then resolves the server to at most four addresses and
 * asks an unsigned resolver for the host's A record, stopping when that record already holds
 * exactly the address. Otherwise it finds the zone by an SOA query when none is set, sends one
 * TSIG-signed UPDATE through a second resolver, classifies the answer in answerOfUpdate, and
 * confirms with another A query. ldns objects live in unique_ptr types whose deleters free them on
 * every early return.
 */
#include "rfc2136_update.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <memory>
#include <netdb.h>
#include <optional>
#include <sys/socket.h>
#include <vector>

// Last: its C headers define `bool` as a macro, which the C++ headers must not see.
#include <ldns/ldns.h>

namespace tarvo::rfc2136 {

namespace {

// TSIG errors as the TSIG record of an answer carries them.
constexpr std::uint16_t kBadSig = 16;
constexpr std::uint16_t kBadKey = 17;
constexpr std::uint16_t kBadTime = 18;

struct RdfFree {
    void operator()(ldns_rdf *r) const { ldns_rdf_deep_free(r); }
};
struct PktFree {
    void operator()(ldns_pkt *p) const { ldns_pkt_free(p); }
};
struct ResolverFree {
    void operator()(ldns_resolver *r) const { ldns_resolver_deep_free(r); }
};
struct RrListFree {
    void operator()(ldns_rr_list *l) const { ldns_rr_list_deep_free(l); }
};
using Rdf = std::unique_ptr<ldns_rdf, RdfFree>;
using Pkt = std::unique_ptr<ldns_pkt, PktFree>;
using Resolver = std::unique_ptr<ldns_resolver, ResolverFree>;
using RrList = std::unique_ptr<ldns_rr_list, RrListFree>;

// Each byte passes through unsigned char, so a byte above 127 never reaches tolower as a negative
// value.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return std::string(s);
}

// The algorithm's name as TSIG records carry it; empty when it is none of those accepted.
std::string algorithmName(const std::string &setting) {
    // Case, surrounding spaces and one trailing dot are ignored: " HMAC-SHA512. " gives
    // "hmac-sha512.", and an empty setting means hmac-sha256.
    std::string a = lower(trimmed(setting));
    if (!a.empty() && a.back() == '.') a.pop_back();
    if (a.empty() || a == "hmac-sha256") return "hmac-sha256.";
    for (const char *name : {"hmac-sha1", "hmac-sha224", "hmac-sha384", "hmac-sha512"})
        if (a == name) return a + ".";
    // MD5 only when the user names it: never a default, never a guess.
    if (a == "hmac-md5" || a == "hmac-md5.sig-alg.reg.int") return "hmac-md5.sig-alg.reg.int.";
    // Anything else, such as "sha256" without the hmac- prefix, is rejected, and PublishAddress
    // then reports BadSettings "key algorithm".
    return {};
}

// A name made absolute: "internal" is the zone internal., never the root.
Rdf absoluteName(const std::string &text) {
    std::string t = trimmed(text);
    // Empty or overlong text is refused before ldns sees it; with the dot added, a name has at
    // most 255 characters. For example, "example" becomes "example.".
    if (t.empty() || t.size() > 254) return nullptr;
    if (t.back() != '.') t.push_back('.');
    // A lone "." passes this check and names the root.
    if (t.size() > 1 && t[t.size() - 2] == '.') return nullptr; // "a..": an empty label
    Rdf name(ldns_dname_new_frm_str(t.c_str()));
    // The name is lower-cased in place, so the names this file builds are all in one case.
    if (name) ldns_dname2canonical(name.get());
    return name;
}

struct ServerAddress {
    std::string host;
    std::uint16_t port = 53;
};

// Accepts "host", "host:port" with exactly one colon, "[v6]" and "[v6]:port". A bare IPv6 address
// has several colons and is taken whole as the host, with port 53. For example, "ns.example:5353"
// gives ns.example and port 5353, while "[::1]:" fails because its port is empty.
std::optional<ServerAddress> splitServer(const std::string &text) {
    const std::string t = trimmed(text);
    ServerAddress s;
    std::string port;
    if (t.empty()) return std::nullopt;
    if (t.front() == '[') {
        const std::size_t close = t.find(']');
        if (close == std::string::npos) return std::nullopt;
        s.host = t.substr(1, close - 1);
        if (close + 1 < t.size()) {
            if (t[close + 1] != ':') return std::nullopt;
            port = t.substr(close + 2);
        }
    } else if (std::count(t.begin(), t.end(), ':') == 1) {
        const std::size_t colon = t.find(':');
        s.host = t.substr(0, colon);
        port = t.substr(colon + 1);
    } else {
        s.host = t;
    }
    if (s.host.empty()) return std::nullopt;
    // A trailing colon counts as a given port, which must then be 1 to 65535 in at most five
    // digits; "99999" passes the digit check but fails the range.
    if (!port.empty() || (t.back() == ':')) {
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        // stoi cannot throw here: the text is at most five digits.
        const int p = std::stoi(port);
        if (p < 1 || p > 65535) return std::nullopt;
        s.port = static_cast<std::uint16_t>(p);
    }
    return s;
}

// The server's addresses as ldns takes them: literal, or by the system's name lookup.
std::vector<Rdf> serverAddresses(const std::string &host) {
    std::vector<Rdf> out;
    // A literal IPv4 or IPv6 address is used as it stands, with no lookup.
    if (Rdf a{ldns_rdf_new_frm_str(LDNS_RDF_TYPE_A, host.c_str())}) {
        out.push_back(std::move(a));
        return out;
    }
    if (Rdf a{ldns_rdf_new_frm_str(LDNS_RDF_TYPE_AAAA, host.c_str())}) {
        out.push_back(std::move(a));
        return out;
    }
    // SOCK_DGRAM limits the lookup to one socket type, so each address is listed once rather than
    // once per type.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *list = nullptr;
    // A failed lookup gives an empty list, which PublishAddress reports as NoAnswer.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return out;
    // At most four addresses are kept, in the order the system resolver returns them.
    for (addrinfo *i = list; i && out.size() < 4; i = i->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        if (i->ai_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(i->ai_addr)->sin_addr, text,
                      sizeof text);
            if (Rdf a{ldns_rdf_new_frm_str(LDNS_RDF_TYPE_A, text)}) out.push_back(std::move(a));
        } else if (i->ai_family == AF_INET6) {
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 *>(i->ai_addr)->sin6_addr, text,
                      sizeof text);
            if (Rdf a{ldns_rdf_new_frm_str(LDNS_RDF_TYPE_AAAA, text)}) out.push_back(std::move(a));
        }
    }
    freeaddrinfo(list);
    return out;
}

// If ldns refuses any one nameserver, the whole resolver is discarded. The resolver does not
// recurse, keeps the servers in their given order and adds no search domains. Fallback lets ldns
// retry over TCP when a UDP answer is truncated.
Resolver makeResolver(const std::vector<Rdf> &servers, std::uint16_t port, int timeoutSeconds) {
    Resolver r(ldns_resolver_new());
    if (!r) return nullptr;
    for (const Rdf &s : servers)
        if (ldns_resolver_push_nameserver(r.get(), s.get()) != LDNS_STATUS_OK) return nullptr;
    ldns_resolver_set_port(r.get(), port);
    ldns_resolver_set_recursive(r.get(), false);
    ldns_resolver_set_random(r.get(), false);
    ldns_resolver_set_defnames(r.get(), false);
    ldns_resolver_set_dnsrch(r.get(), false);
    ldns_resolver_set_fallback(r.get(), true);
    ldns_resolver_set_retry(r.get(), 2);
    ldns_resolver_set_retrans(r.get(), 1);
    timeval t{};
    // A timeoutSeconds of 0 or below becomes 1 second.
    t.tv_sec = std::max(1, timeoutSeconds);
    ldns_resolver_set_timeout(r.get(), t);
    return r;
}

// An exchange's answer: the packet (when one came) and ldns's status.
struct Exchange {
    Pkt answer;
    ldns_status status = LDNS_STATUS_ERR;
};

Exchange ask(ldns_resolver *r, const ldns_rdf *name, ldns_rr_type type) {
    Exchange e;
    // The name is cloned because the query packet takes ownership of it. If the packet cannot be
    // built, the status stays LDNS_STATUS_ERR and there is no answer.
    Pkt query(ldns_pkt_query_new(ldns_rdf_clone(name), type, LDNS_RR_CLASS_IN, 0));
    if (!query) return e;
    // A random ID ties the answer to this query.
    ldns_pkt_set_random_id(query.get());
    ldns_pkt *answer = nullptr;
    e.status = ldns_resolver_send_pkt(&answer, r, query.get());
    // On failure answer may stay null; queryTrouble then reports NoAnswer with ldns's text for the
    // status.
    e.answer.reset(answer);
    return e;
}

std::string statusText(ldns_status s) {
    const char *t = ldns_get_errorstr_by_id(s);
    // Falls back to the numeric code when ldns has no text for it.
    return t ? t : "ldns error " + std::to_string(static_cast<int>(s));
}

std::string rcodeName(ldns_pkt_rcode rcode) {
    switch (rcode) {
    case LDNS_RCODE_NOERROR:
        return "NOERROR";
    case LDNS_RCODE_FORMERR:
        return "FORMERR";
    case LDNS_RCODE_SERVFAIL:
        return "SERVFAIL";
    case LDNS_RCODE_NXDOMAIN:
        return "NXDOMAIN";
    case LDNS_RCODE_NOTIMPL:
        return "NOTIMP";
    case LDNS_RCODE_REFUSED:
        return "REFUSED";
    case LDNS_RCODE_YXDOMAIN:
        return "YXDOMAIN";
    case LDNS_RCODE_YXRRSET:
        return "YXRRSET";
    case LDNS_RCODE_NXRRSET:
        return "NXRRSET";
    case LDNS_RCODE_NOTAUTH:
        return "NOTAUTH";
    case LDNS_RCODE_NOTZONE:
        return "NOTZONE";
    }
    // Codes without a name here print as their number, for example "RCODE 16".
    return "RCODE " + std::to_string(static_cast<int>(rcode));
}

// A 16- or 48-bit number from an rdf's bytes, bounds-checked.
std::optional<std::uint64_t> bigEndian(const ldns_rdf *rdf, std::size_t offset, std::size_t n) {
    // Reads n bytes at offset as an unsigned big-endian number; for example, bytes 00 06 with
    // offset 0 and n 2 give 6. Missing or short data gives nullopt instead of reading past the
    // end.
    if (!rdf || ldns_rdf_size(rdf) < offset + n) return std::nullopt;
    const std::uint8_t *d = ldns_rdf_data(rdf);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v = (v << 8) | d[offset + i];
    return v;
}

// The TSIG error of an answer and, for BADTIME, the server's time: the "other data" field
// (a length of 6, then 48 bits), or else the time the server signed it at.
struct TsigError {
    std::uint16_t error = 0;
    std::int64_t serverTime = 0;
};

std::optional<TsigError> tsigError(const ldns_pkt *answer) {
    const ldns_rr *tsig = ldns_pkt_tsig(answer);
    // The TSIG field at index 5 is the error, index 6 is the other data led by its 16-bit length,
    // and index 1 is the time signed. A missing TSIG, or one with fewer than six fields, gives
    // nullopt, and the answer then counts as having no TSIG error.
    if (!tsig || ldns_rr_rd_count(tsig) < 6) return std::nullopt;
    const std::optional<std::uint64_t> error = bigEndian(ldns_rr_rdf(tsig, 5), 0, 2);
    if (!error) return std::nullopt;
    TsigError t;
    t.error = static_cast<std::uint16_t>(*error);
    std::optional<std::uint64_t> time;
    // Only other data of length 6 is read as the server's time. Any other length falls back to the
    // signing time, and failing that to 0.
    if (ldns_rr_rd_count(tsig) >= 7 && bigEndian(ldns_rr_rdf(tsig, 6), 0, 2) == 6u)
        time = bigEndian(ldns_rr_rdf(tsig, 6), 2, 6);
    if (!time) time = bigEndian(ldns_rr_rdf(tsig, 1), 0, 6);
    t.serverTime = static_cast<std::int64_t>(time.value_or(0));
    return t;
}

// Whether the answer holds exactly one A record for `host`, and that is `address`.
bool holdsExactly(const ldns_pkt *answer, const ldns_rdf *host, const ldns_rdf *address) {
    const ldns_rr_list *records = ldns_pkt_answer(answer);
    int matches = 0;
    // Records for other owners or of other types are skipped. Any A record for the host with
    // another address, or with more than one field, fails at once. So does having no match, or two
    // identical matches.
    for (std::size_t i = 0; records && i < ldns_rr_list_rr_count(records); ++i) {
        const ldns_rr *rr = ldns_rr_list_rr(records, i);
        if (ldns_rr_get_type(rr) != LDNS_RR_TYPE_A ||
            ldns_dname_compare(ldns_rr_owner(rr), host) != 0)
            continue;
        if (ldns_rr_rd_count(rr) != 1 || ldns_rdf_compare(ldns_rr_rdf(rr, 0), address) != 0)
            return false;
        ++matches;
    }
    return matches == 1;
}

// Builds the successful Updated and AlreadyCurrent reports too.
Report fail(Result result, std::string detail) {
    Report r;
    r.result = result;
    r.detail = std::move(detail);
    return r;
}

// What an answer without a usable record says, for the queries.
std::optional<Report> queryTrouble(const Exchange &e) {
    // Only a missing answer and SERVFAIL end the query here; any other rcode, NXDOMAIN included,
    // leaves the caller to read the sections.
    if (!e.answer) return fail(Result::NoAnswer, statusText(e.status));
    const ldns_pkt_rcode rcode = ldns_pkt_get_rcode(e.answer.get());
    if (rcode == LDNS_RCODE_SERVFAIL) return fail(Result::ServerFailure, "SERVFAIL");
    return std::nullopt;
}

// The zone of `host` as the primary sees it: the owner of the SOA record in its answer (the
// host is the apex) or in its authority section.
std::optional<Report> findZone(ldns_resolver *r, const ldns_rdf *host, Rdf &zone) {
    Exchange e = ask(r, host, LDNS_RR_TYPE_SOA);
    if (std::optional<Report> trouble = queryTrouble(e)) return trouble;
    const ldns_pkt_rcode rcode = ldns_pkt_get_rcode(e.answer.get());
    // Unlike in queryTrouble, REFUSED to this query stops publishing.
    if (rcode == LDNS_RCODE_REFUSED) return fail(Result::Refused, "REFUSED to the SOA query");
    for (const ldns_rr_list *section :
         {ldns_pkt_answer(e.answer.get()), ldns_pkt_authority(e.answer.get())}) {
        for (std::size_t i = 0; section && i < ldns_rr_list_rr_count(section); ++i) {
            const ldns_rr *rr = ldns_rr_list_rr(section, i);
            if (ldns_rr_get_type(rr) != LDNS_RR_TYPE_SOA) continue;
            const ldns_rdf *owner = ldns_rr_owner(rr);
            if (ldns_dname_compare(owner, host) != 0 && !ldns_dname_is_subdomain(host, owner))
                continue;
            // The owner is cloned because it belongs to the answer packet, which is freed when e
            // goes out of scope.
            zone.reset(ldns_rdf_clone(owner));
            return std::nullopt;
        }
    }
    return fail(Result::NoZone, "no SOA for the host (" + rcodeName(rcode) + ")");
}

std::string nameText(const ldns_rdf *name) {
    // ldns_rdf2str returns malloc'd text that the caller frees; a null result gives an empty
    // string.
    char *t = ldns_rdf2str(name);
    std::string s = t ? t : "";
    free(t);
    return s;
}

// The UPDATE: in `zone`, delete the host's A RRset, add the host's A with the address.
Pkt updateMessage(const ldns_rdf *zone, const ldns_rdf *host, const ldns_rdf *address,
                  std::uint32_t ttl) {
    RrList changes(ldns_rr_list_new());
    // A record of class ANY with TTL 0 and no data deletes the whole A RRset under RFC 2136. It is
    // pushed before the add, so the delete is applied first and the new address is left as the
    // only A record.
    ldns_rr *remove = ldns_rr_new();
    ldns_rr_set_owner(remove, ldns_rdf_clone(host));
    ldns_rr_set_type(remove, LDNS_RR_TYPE_A);
    ldns_rr_set_class(remove, LDNS_RR_CLASS_ANY);
    ldns_rr_set_ttl(remove, 0);
    ldns_rr_list_push_rr(changes.get(), remove);
    ldns_rr *add = ldns_rr_new();
    ldns_rr_set_owner(add, ldns_rdf_clone(host));
    ldns_rr_set_type(add, LDNS_RR_TYPE_A);
    ldns_rr_set_class(add, LDNS_RR_CLASS_IN);
    ldns_rr_set_ttl(add, ttl);
    ldns_rr_push_rdf(add, ldns_rdf_clone(address));
    ldns_rr_list_push_rr(changes.get(), add);
    Pkt update(ldns_update_pkt_new(ldns_rdf_clone(zone), LDNS_RR_CLASS_IN, nullptr, changes.get(),
                                   nullptr));
    if (update) ldns_pkt_set_random_id(update.get());
    return update;
}

Report answerOfUpdate(const Exchange &e) {
    // No packet means a timeout or a network failure, reported as NoAnswer and tried again later.
    if (!e.answer) return fail(Result::NoAnswer, statusText(e.status));
    const ldns_pkt_rcode rcode = ldns_pkt_get_rcode(e.answer.get());
    // A key the server does not accept is answered unsigned, with the reason in the TSIG
    // record; that comes before the signature can be checked.
    if (std::optional<TsigError> t = tsigError(e.answer.get()); t && t->error != 0) {
        Report r;
        // For example, "NOTAUTH, TSIG error 16".
        r.detail = rcodeName(rcode) + ", TSIG error " + std::to_string(t->error);
        switch (t->error) {
        case kBadSig:
            r.result = Result::BadSig;
            return r;
        case kBadKey:
            r.result = Result::BadKey;
            return r;
        case kBadTime:
            r.result = Result::BadTime;
            r.serverTime = t->serverTime;
            return r;
        default:
            // Any other nonzero TSIG error is reported as OtherRcode.
            r.result = Result::OtherRcode;
            return r;
        }
    }
    // This is checked before the signature, so an unsigned NOTAUTH is reported as NotAuth rather
    // than AnswerNotSigned.
    if (rcode == LDNS_RCODE_NOTAUTH) return fail(Result::NotAuth, "NOTAUTH");
    // A status other than OK, or an answer without TSIG, means even NOERROR is not believed.
    if (e.status != LDNS_STATUS_OK || !ldns_pkt_tsig(e.answer.get()))
        return fail(Result::AnswerNotSigned, rcodeName(rcode) + ", " + statusText(e.status));
    switch (rcode) {
    case LDNS_RCODE_NOERROR:
        return fail(Result::Updated, "NOERROR");
    case LDNS_RCODE_REFUSED:
        return fail(Result::Refused, "REFUSED");
    case LDNS_RCODE_NOTZONE:
        return fail(Result::NotZone, "NOTZONE");
    case LDNS_RCODE_SERVFAIL:
        return fail(Result::ServerFailure, "SERVFAIL");
    default:
        return fail(Result::OtherRcode, rcodeName(rcode));
    }
}

} // namespace

// Only Updated, AlreadyCurrent, NoAnswer, ServerFailure and NotConfirmed return false; every other
// Result stops publishing.
bool IsRefusal(Result result) {
    switch (result) {
    case Result::Updated:
    case Result::AlreadyCurrent:
    case Result::NoAnswer:
    case Result::ServerFailure:
    case Result::NotConfirmed:
        return false;
    default:
        return true;
    }
}

Report PublishAddress(const Request &request) {
    // Every setting is checked before any network traffic, so a bad one is reported as BadSettings
    // without any exchange.
    const Rdf host = absoluteName(request.host);
    if (!host) return fail(Result::BadSettings, "host name");
    // Only dotted IPv4 parses as an A rdf; an IPv6 address reports BadSettings "address".
    const Rdf address(ldns_rdf_new_frm_str(LDNS_RDF_TYPE_A, trimmed(request.address).c_str()));
    if (!address) return fail(Result::BadSettings, "address");
    const std::string algorithm = algorithmName(request.keyAlgorithm);
    if (algorithm.empty()) return fail(Result::BadSettings, "key algorithm");
    const Rdf keyName = absoluteName(request.keyName);
    const std::string secret = trimmed(request.keySecret);
    // A key name that is not a valid name and an empty secret both report "key". A secret that
    // does not work for signing fails later, at ldns_pkt_tsig_sign.
    if (!keyName || secret.empty()) return fail(Result::BadSettings, "key");
    const std::optional<ServerAddress> server = splitServer(request.server);
    if (!server) return fail(Result::BadSettings, "server");
    Rdf zone;
    // An empty zone stays null and is found later by an SOA query; a non-empty zone must be a
    // valid name.
    if (!trimmed(request.zone).empty()) {
        zone = absoluteName(request.zone);
        if (!zone) return fail(Result::BadSettings, "zone");
    }

    const std::vector<Rdf> servers = serverAddresses(server->host);
    if (servers.empty()) return fail(Result::NoAnswer, "the server's name does not resolve");
    // This unsigned resolver serves the A queries and the SOA query.
    const Resolver plain = makeResolver(servers, server->port, request.timeoutSeconds);
    if (!plain) return fail(Result::NoAnswer, "resolver");

    // The primary itself, not a cache, says what the record holds.
    Exchange current = ask(plain.get(), host.get(), LDNS_RR_TYPE_A);
    if (std::optional<Report> trouble = queryTrouble(current)) return *trouble;
    // When the record already holds exactly the address, no UPDATE is sent and updatesSent stays
    // 0. zone is reported only when it was configured, since no SOA query was made.
    if (holdsExactly(current.answer.get(), host.get(), address.get())) {
        Report r = fail(Result::AlreadyCurrent, "the record holds the address");
        r.zone = zone ? nameText(zone.get()) : "";
        return r;
    }

    // The zone is looked up only when none was set and an update is needed.
    if (!zone)
        if (std::optional<Report> trouble = findZone(plain.get(), host.get(), zone))
            return *trouble;
    // The host must be the zone's apex or a name below it; for example, host a.example. with zone
    // example.net. fails.
    if (ldns_dname_compare(host.get(), zone.get()) != 0 &&
        !ldns_dname_is_subdomain(host.get(), zone.get()))
        return fail(Result::BadSettings, "the host is outside the zone");

    Pkt update = updateMessage(zone.get(), host.get(), address.get(), request.ttl);
    if (!update) return fail(Result::BadSettings, "update message");
    const std::string keyNameText = nameText(keyName.get());
    // A fudge of 300 lets the server accept a signing time up to five minutes off its clock;
    // beyond that it answers BADTIME. A failure to sign is reported as the key's secret.
    if (ldns_pkt_tsig_sign(update.get(), keyNameText.c_str(), secret.c_str(), 300,
                           algorithm.c_str(), nullptr) != LDNS_STATUS_OK)
        return fail(Result::BadSettings, "the key's secret");

    // The signed resolver checks the signature of the answer.
    const Resolver signing = makeResolver(servers, server->port, request.timeoutSeconds);
    if (!signing) return fail(Result::NoAnswer, "resolver");
    // The same key on this resolver lets ldns_send check the TSIG of the answer against it.
    ldns_resolver_set_tsig_keyname(signing.get(), keyNameText.c_str());
    ldns_resolver_set_tsig_keydata(signing.get(), secret.c_str());
    ldns_resolver_set_tsig_algorithm(signing.get(), algorithm.c_str());
    // Sent once: an UPDATE that was carried out and whose answer was lost is confirmed below
    // on the next attempt, not repeated at once.
    ldns_resolver_set_retry(signing.get(), 1);
    Exchange answer;
    {
        ldns_pkt *reply = nullptr;
        // ldns_send, not ldns_resolver_send_pkt: that one drops an answer whose signature does
        // not verify, and the unsigned answer carrying BADSIG, BADKEY or BADTIME is just that.
        answer.status = ldns_send(&reply, signing.get(), update.get());
        answer.answer.reset(reply);
    }
    // zone and updatesSent are filled in for every answer, so the log shows where the one UPDATE
    // went even when it failed.
    Report r = answerOfUpdate(answer);
    r.zone = nameText(zone.get());
    r.updatesSent = 1;
    if (r.result != Result::Updated) return r;

    // The confirming query goes through the unsigned resolver to the same server, so it reads what
    // that server now holds.
    Exchange confirm = ask(plain.get(), host.get(), LDNS_RR_TYPE_A);
    if (confirm.answer && ldns_pkt_get_rcode(confirm.answer.get()) == LDNS_RCODE_REFUSED)
        return r; // a server that will not be asked: its NOERROR is all there is
    // An unanswered confirmation also counts as NotConfirmed, which is tried again later.
    if (!confirm.answer || !holdsExactly(confirm.answer.get(), host.get(), address.get())) {
        r.result = Result::NotConfirmed;
        r.detail = "NOERROR, yet the record does not hold the address";
    }
    return r;
}

} // namespace tarvo::rfc2136
