// The answer of a dyndns2 update server, read from the HTTP status and the first line of the
// body. Plain C++, for the fuzz target.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::dyndns2 {

enum class Code {
    Good,       // "good": changed
    NoChange,   // "nochg": it held the address already
    BadAuth,    // "badauth", or HTTP 401 with no word of its own
    NotDonator, // "!donator"
    NotFqdn,    // "notfqdn"
    NoHost,     // "nohost"
    NotYours,   // "!yours"
    NumHost,    // "numhost"
    Abuse,      // "abuse"
    BadAgent,   // "badagent"
    DnsError,   // "dnserr"
    Emergency,  // "911", or an HTTP 5xx with no word of its own
    Unknown,    // anything else
};

// What the client does next.
enum class Verdict {
    Done, // the provider holds the address
    Stop, // send nothing more until the settings change
    Wait, // try again, not before 30 minutes
};

struct Answer {
    Code code = Code::Unknown;
    Verdict verdict = Verdict::Wait;
    // The answer's first word as the state file records it: printable ASCII only, at most
    // kMaxWord bytes; "HTTP <status>" when the body has no word.
    std::string word;

    static constexpr std::size_t kMaxWord = 32;
};

Answer ReadAnswer(int httpStatus, std::string_view body);

} // namespace tarvo::dyndns2
