// Class 3 credentials as the user gave them, checked before any search: the password is read
// from its source once, and a router named by its address is given them only when it asks.
#pragma once

#include "command_line.h"

#include "quaystone/quaystone.h"

#include <functional>
#include <istream>
#include <optional>
#include <string>

namespace qscli {

struct Credentials {
    std::string user;
    std::string password;
};

// Reads the password (text, environment variable or the first line of input) and checks both
// lengths and bytes. Nothing when none were given; a fault for a usage message when they cannot be
// used.
struct CredentialsOutcome {
    std::optional<Credentials> credentials;
    std::string fault;
};
CredentialsOutcome resolveCredentials(const Invocation &invocation,
                                      const std::function<const char *(const char *)> &getenv,
                                      std::istream &input);

RouterCredentials credentialsRecord(const Credentials &c);

// A router that answered the search with its challenge only: it takes no command, and tells
// neither its name nor its mask, until it has been given credentials.
inline bool isLocked(const RouterRecord &r) {
    return r.auth_flag != 0;
}

// What to tell a user whose router refused a command for want of credentials.
inline const char *kCredentialsHint = "the router asks for credentials: give --user NAME with "
                                      "--password-env VAR, --password-stdin or --password TEXT";

} // namespace qscli
