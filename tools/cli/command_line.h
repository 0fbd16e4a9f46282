// The client's command line, checked in full before anything goes on the network: what to do,
// or the one fault a usage message names. Pure: no environment, no input, no library calls.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qscli {

enum class Command { Find, Status, Connect, Disconnect, Site, Clear, Monitor, Demo, Version };

// Where the password comes from; read only once the whole command line is known to be good.
struct PasswordSource {
    enum class Kind { None, Text, Environment, StandardInput };
    Kind kind = Kind::None;
    std::string value; // the text, or the variable's name
    // Text: where it stood on the command line, so that it can be wiped from there: the index
    // into the arguments given to parseCommandLine, and the offset of the text in that word.
    size_t argument = 0;
    size_t offset = 0;
};

struct Invocation {
    Command command = Command::Find;
    bool json = false;
    int max = 64;          // find: routers wanted
    bool extended = false; // status: the connection's data
    double interval = 1.0; // monitor: seconds between readings
    long count = 0;        // monitor: intervals to print; 0 until interrupted
    std::string router;    // address or name
    int port = 0;
    int site = 0;
    std::optional<std::string> user;
    PasswordSource password;

    bool hasCredentials() const {
        return user.has_value() || password.kind != PasswordSource::Kind::None;
    }
};

struct ParsedCommandLine {
    enum class Kind { Run, Help, Version, Usage };
    Kind kind = Kind::Usage;
    Invocation invocation;
    std::string fault; // Usage: what is wrong, one line without the program's name
};

// args are the arguments after the program's name.
ParsedCommandLine parseCommandLine(const std::vector<std::string> &args);

// Overwrites the password text in the program's own arguments (argv + 1, as given to
// parseCommandLine) with NUL bytes, so that the process list shows it no longer.
void wipePasswordArgument(const PasswordSource &password, char **args, size_t count);

// The longest user name or password a router takes.
constexpr size_t kMaxCredentialBytes = 20;
// The longest router name a router announces.
constexpr size_t kMaxRouterNameBytes = 32;

// Whole numbers as a user writes them: decimal digits only, no sign, no blanks, nothing after.
std::optional<long> parseWholeNumber(const std::string &text);

} // namespace qscli
