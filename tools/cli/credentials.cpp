/*
 * Turns the parsed invocation into the user name and password to send, reading the password from
 * its source only here. It then checks lengths and bytes, so that a bad value is a usage fault
 * found before any search. credentialsRecord copies the result into the library's fixed-size
 * record.
 */
#include "credentials.h"

#include <algorithm>
#include <cstring>

namespace qscli {

CredentialsOutcome resolveCredentials(const Invocation &inv,
                                      const std::function<const char *(const char *)> &getenv,
                                      std::istream &input) {
    CredentialsOutcome out;
    // With no user and no password, the outcome holds neither credentials nor a fault.
    if (!inv.hasCredentials()) return out;
    Credentials c;
    // A password without --user leaves the user empty.
    c.user = inv.user.value_or("");
    const PasswordSource &p = inv.password;
    switch (p.kind) {
    case PasswordSource::Kind::None:
        break;
    case PasswordSource::Kind::Text:
        c.password = p.value;
        break;
    case PasswordSource::Kind::Environment: {
        const char *value = getenv(p.value.c_str());
        if (!value) {
            out.fault = "environment variable " + p.value + " (--password-env) is not set";
            return out;
        }
        c.password = value;
        break;
    }
    case PasswordSource::Kind::StandardInput: {
        std::string line;
        if (!std::getline(input, line)) {
            out.fault = "no password on standard input (--password-stdin)";
            return out;
        }
        // A line that ends in CR LF loses its CR, so input written with Windows line ends gives
        // the same password.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        c.password = line;
        break;
    }
    }
    // Checked again here because a password from the environment or standard input never passed
    // the parser's limit.
    if (c.user.size() > kMaxCredentialBytes) {
        out.fault = "--user takes at most 20 bytes";
        return out;
    }
    if (c.password.size() > kMaxCredentialBytes) {
        out.fault = "the password takes at most 20 bytes";
        return out;
    }
    // What the library would refuse (-102) is a fault of the command line, found before the
    // search. The faults name no byte: they may be the password's.
    for (unsigned char ch : c.user)
        if (ch < 0x20 || ch > 0x7E || ch == '/') {
            out.fault = "--user takes printable ASCII without '/'";
            return out;
        }
    // The two-byte length keeps the NUL in the set; a plain literal would end at it, and only '/'
    // would be searched for.
    if (c.password.find_first_of(std::string("/\0", 2)) != std::string::npos) {
        out.fault = "the password must not hold '/' or a NUL byte";
        return out;
    }
    out.credentials = std::move(c);
    return out;
}

RouterCredentials credentialsRecord(const Credentials &c) {
    RouterCredentials r{};
    // Both lengths are clamped to their arrays, and r{} leaves every byte past them zero.
    r.user_length = static_cast<uint32_t>(std::min(c.user.size(), sizeof r.user));
    std::memcpy(r.user, c.user.data(), r.user_length);
    r.password_length = static_cast<uint32_t>(std::min(c.password.size(), sizeof r.password));
    std::memcpy(r.password, c.password.data(), r.password_length);
    return r;
}

} // namespace qscli
