// One RFC 2136 publication of an IPv4 address, blocking, on ldns: ask the primary for the
// host's A record, send nothing more when it holds exactly the address, otherwise one UPDATE
// signed with the TSIG key (delete the host's A RRset, add the address) whose signed answer is
// verified, then ask again to confirm. Every exchange has a deadline. Plain C++, Linux only: no
// ldns is built for the Windows target.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo::rfc2136 {

struct Request {
    std::string server; // an address or a name, ":port" allowed ("[v6]:port" too); port 53
    std::string host;   // the name to publish
    std::string zone;   // empty: found with an SOA query for the host
    std::string keyName;
    std::string keyAlgorithm; // "hmac-sha256" ...; empty: hmac-sha256
    std::string keySecret;    // base64
    std::string address;      // dotted IPv4
    std::uint32_t ttl = 60;
    int timeoutSeconds = 5; // per exchange; each is tried twice
};

enum class Result {
    Updated,
    AlreadyCurrent,
    // Stops publishing until the settings change.
    BadSettings,     // a key that cannot be used, a host outside the zone ...
    Refused,         // REFUSED
    NotAuth,         // NOTAUTH without a TSIG error: the server is not the zone's primary
    NotZone,         // NOTZONE
    BadSig,          // NOTAUTH with TSIG BADSIG: the secret is wrong
    BadKey,          // NOTAUTH with TSIG BADKEY: the server does not know the key
    BadTime,         // NOTAUTH with TSIG BADTIME: the clocks differ
    AnswerNotSigned, // the server's answer did not carry a valid signature of the key
    NoZone,          // the SOA query found no zone holding the host
    OtherRcode,      // FORMERR, NOTIMP, YXDOMAIN ...: something the server will say again
    // Tried again later.
    NoAnswer,      // no answer in time, no route, a name that does not resolve
    ServerFailure, // SERVFAIL
    NotConfirmed,  // NOERROR, yet the record does not hold the address
};

struct Report {
    Result result = Result::NoAnswer;
    std::string zone;            // the zone the UPDATE went to
    std::string detail;          // for the log: the rcode's name, ldns's words
    std::int64_t serverTime = 0; // BADTIME: the server's time, seconds since 1970
    int updatesSent = 0;
};

// Whether the result stops publishing (as opposed to trying again later).
bool IsRefusal(Result result);

Report PublishAddress(const Request &request);

} // namespace tarvo::rfc2136
