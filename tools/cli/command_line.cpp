/*
 * Turns the words after the program's name into an Invocation or into a single fault, in one pass
 * by a Parser object. The loop in run sends each option word to option, which stores the value and
 * records the option's name in seen_, and it collects every other word as a positional.
 * positionals then matches the first positional against kShapes and checks the router, port and
 * site. applicable then refuses options the chosen command does not use. The index i_ is shared
 * with value, which moves it past an option's separate value word, and each failed check stores
 * its message in fault_ through fail for usage to copy out.
 */
#include "command_line.h"

#include "record_format.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace qscli {

// The digit loop refuses signs, blanks and the empty string before from_chars runs; from_chars
// still fails on a value too big for long, such as twenty nines, so that also comes back empty
// rather than clamped.
std::optional<long> parseWholeNumber(const std::string &text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

namespace {

std::optional<double> parseSeconds(const std::string &text) {
    // from_chars would accept a leading '-' itself, so both signs are refused here; the fixed
    // format refuses exponent forms such as '1e2', and the end check refuses trailing text such as
    // '2s'.
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string quoted(const std::string &text) {
    return "'" + text + "'";
}

// One row per command name: a command takes from required to required + optional positional words
// after its name.
struct CommandShape {
    const char *name;
    Command command;
    size_t required; // positional arguments after the command's name
    size_t optional;
    const char *arguments; // for the fault of a missing argument
};

// Every command that names a router has required of at least 1, so p[1] exists whenever
// positionals reads it.
constexpr CommandShape kShapes[] = {
    {"find", Command::Find, 0, 0, ""},
    {"status", Command::Status, 1, 1, "ROUTER"},
    {"connect", Command::Connect, 1, 1, "ROUTER"},
    {"disconnect", Command::Disconnect, 1, 1, "ROUTER"},
    {"site", Command::Site, 3, 0, "ROUTER, PORT and SITE"},
    {"clear", Command::Clear, 1, 1, "ROUTER"},
    {"monitor", Command::Monitor, 1, 1, "ROUTER"},
    {"demo", Command::Demo, 0, 0, ""},
    {"version", Command::Version, 0, 0, ""},
};

// Every command except these three gets its router, port and site parsed in positionals.
bool namesRouter(Command c) {
    return c != Command::Find && c != Command::Demo && c != Command::Version;
}

// A negative number is an argument (to be refused by its range), not an option.
bool looksLikeOption(const std::string &a) {
    // A lone '-' is a positional word, since the size must exceed 1.
    return a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9');
}

// Holds the state of one parse and keeps only a reference to the arguments, so it must not outlive
// them; parseCommandLine uses it as a temporary.
class Parser {
  public:
    explicit Parser(const std::vector<std::string> &args) : args_(args) {}

    ParsedCommandLine run() {
        std::vector<std::string> positional;
        bool optionsEnded = false;
        // Options may stand before, between or after the positionals; after '--' every word, even
        // '--help', is positional.
        for (i_ = 0; i_ < args_.size(); ++i_) {
            const std::string &a = args_[i_];
            if (optionsEnded || !looksLikeOption(a)) {
                positional.push_back(a);
                continue;
            }
            if (a == "--") {
                optionsEnded = true;
                continue;
            }
            // Help and version answer at once without looking at later words, but an earlier bad
            // option has already returned a usage fault.
            if (a == "-h" || a == "--help") return result(ParsedCommandLine::Kind::Help);
            if (a == "-V" || a == "--version") return result(ParsedCommandLine::Kind::Version);
            if (!option(a)) return usage();
        }
        // Applicability can be checked only here, once every positional has named the command.
        if (!positionals(positional) || !applicable()) return usage();
        return result(ParsedCommandLine::Kind::Run);
    }

  private:
    ParsedCommandLine result(ParsedCommandLine::Kind kind) {
        ParsedCommandLine r;
        r.kind = kind;
        r.invocation = inv_;
        return r;
    }

    // The invocation stays at its defaults: only the fault matters to a usage message.
    ParsedCommandLine usage() {
        ParsedCommandLine r;
        r.kind = ParsedCommandLine::Kind::Usage;
        r.fault = fault_;
        return r;
    }

    // Lets a check store its message and fail in one statement; every caller stops at the first
    // false, so the first fault is the one reported.
    bool fail(std::string fault) {
        fault_ = std::move(fault);
        return false;
    }

    // The option's value: after '=' in the same word, or the next word.
    bool value(const std::string &name, const std::optional<std::string> &inline_,
               std::string &out) {
        if (inline_) {
            out = *inline_;
            return true;
        }
        // The next word is taken even if it starts with '-', so '--user -x' sets the user to '-x'.
        if (i_ + 1 >= args_.size()) return fail("option " + name + " needs a value");
        // Pre-incrementing makes run's loop skip the value word and leaves i_ on it for
        // setPassword to record.
        out = args_[++i_];
        return true;
    }

    bool setPassword(PasswordSource::Kind kind, std::string value, size_t offset = 0) {
        // A second password source, even the same option given twice, is a fault.
        if (inv_.password.kind != PasswordSource::Kind::None)
            return fail("give only one of --password, --password-env and --password-stdin");
        // i_ is the word that holds the text: the option's own word for '--password=TEXT', or the
        // following word once value has moved i_ onto it.
        inv_.password = PasswordSource{kind, std::move(value), i_, offset};
        return true;
    }

    bool option(const std::string &word) {
        std::string name = word;
        std::optional<std::string> inline_;
        // Only long options split at '='; a short word such as '-h=1' stays whole and ends as an
        // unknown option.
        if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = word.substr(0, eq);
            inline_ = word.substr(eq + 1);
        }
        std::string v;
        // Boolean options refuse an inline value, so '--json=false' is a fault rather than a
        // silent true.
        auto flag = [&](bool &target) {
            if (inline_) return fail("option " + name + " takes no value");
            target = true;
            seen_.push_back(name);
            return true;
        };
        if (name == "--json") return flag(inv_.json);
        if (name == "--ex") return flag(inv_.extended);
        if (name == "--password-stdin") {
            if (inline_) return fail("option " + name + " takes no value");
            seen_.push_back(name);
            return setPassword(PasswordSource::Kind::StandardInput, {});
        }
        // A misspelt option is named without what follows its '=': that may be a password.
        if (name != "--max" && name != "--interval" && name != "--count" && name != "--user" &&
            name != "--password" && name != "--password-env")
            return fail("unknown option " + quoted(word.substr(0, word.find('='))));
        // The name enters seen_ only once a value was found; the range of the value is checked
        // below.
        if (!value(name, inline_, v)) return false;
        seen_.push_back(name);
        if (name == "--max") {
            const auto n = parseWholeNumber(v);
            // For example, '--max 0' and '--max 65' fail here, and '--max +5' already fails in
            // parseWholeNumber.
            if (!n || *n < 1 || *n > 64)
                return fail("--max must be a whole number from 1 to 64, not " + quoted(v));
            inv_.max = static_cast<int>(*n);
        } else if (name == "--interval") {
            const auto s = parseSeconds(v);
            // Written as a negated range so that a NaN, which fails every comparison, is refused
            // too.
            if (!s || !(*s >= 0.1 && *s <= 86400))
                return fail("--interval must be seconds from 0.1 to 86400, not " + quoted(v));
            inv_.interval = *s;
        } else if (name == "--count") {
            const auto n = parseWholeNumber(v);
            if (!n || *n < 1)
                return fail("--count must be a whole number of at least 1, not " + quoted(v));
            inv_.count = *n;
        } else if (name == "--user") {
            // resolveCredentials checks the same limit again, which also covers passwords from the
            // environment or standard input.
            if (v.size() > kMaxCredentialBytes) return fail("--user takes at most 20 bytes");
            inv_.user = v;
        } else if (name == "--password") {
            if (v.size() > kMaxCredentialBytes) return fail("--password takes at most 20 bytes");
            // For '--password=abc' the offset is 11, the length of '--password' plus the '=', so
            // that only 'abc' is wiped later.
            return setPassword(PasswordSource::Kind::Text, v, inline_ ? name.size() + 1 : 0);
        } else {
            // The only name left in this branch is --password-env.
            if (v.empty()) return fail("--password-env needs the name of a variable");
            return setPassword(PasswordSource::Kind::Environment, v);
        }
        return true;
    }

    bool positionals(const std::vector<std::string> &p) {
        if (p.empty()) return fail("no command given");
        const CommandShape *shape = nullptr;
        for (const auto &s : kShapes)
            if (p[0] == s.name) shape = &s;
        // 'help' has no row, so this check only gives it a fault with a pointer to --help instead
        // of the plain unknown-command fault.
        if (p[0] == "help") return fail("unknown command 'help' (the help is --help)");
        if (!shape) return fail("unknown command " + quoted(p[0]));
        inv_.command = shape->command;
        const size_t given = p.size() - 1;
        if (given < shape->required)
            return fail(std::string(shape->name) + " needs " + shape->arguments);
        // The first surplus word is named: for 'site R 0 1 2', with required 3 and optional 0, it
        // is p[4], '2'.
        if (given > shape->required + shape->optional)
            return fail("too many arguments for " + std::string(shape->name) + ": " +
                        quoted(p[shape->required + shape->optional + 1]));
        if (!namesRouter(inv_.command)) return true;
        if (!router(p[1])) return false;
        // A SITE word at p[3] can only reach here for site, the only shape that allows three
        // arguments.
        if (p.size() > 2 && !port(p[2])) return false;
        if (p.size() > 3) {
            const auto n = parseWholeNumber(p[3]);
            if (!n || *n > 3) return fail("SITE must be 0, 1, 2 or 3, not " + quoted(p[3]));
            inv_.site = static_cast<int>(*n);
        }
        return true;
    }

    bool router(const std::string &text) {
        if (text.empty()) return fail("ROUTER must not be empty");
        // Only words of digits and dots with at least one dot count as an address; 'router.lan' is
        // taken as a name and checked by length only.
        const bool dotted = text.find('.') != std::string::npos &&
                            text.find_first_not_of("0123456789.") == std::string::npos;
        uint32_t address = 0;
        if (dotted && !parseAddress(text, address))
            return fail("ROUTER " + quoted(text) + " is not an IPv4 address");
        if (!dotted && text.size() > kMaxRouterNameBytes)
            return fail("ROUTER " + quoted(text) + " is longer than a router name (32 bytes)");
        inv_.router = text;
        return true;
    }

    bool port(const std::string &text) {
        const auto n = parseWholeNumber(text);
        if (!n || *n > 1) return fail("PORT must be 0 or 1, not " + quoted(text));
        inv_.port = static_cast<int>(*n);
        return true;
    }

    // Options that only some commands use are refused elsewhere, so that a misplaced one is
    // never silently ignored.
    bool applicable() {
        const Command c = inv_.command;
        for (const std::string &name : seen_) {
            if (name == "--max" && c != Command::Find)
                return fail("option --max applies to find only");
            if (name == "--ex" && c != Command::Status)
                return fail("option --ex applies to status only");
            if ((name == "--interval" || name == "--count") && c != Command::Monitor)
                return fail("option " + name + " applies to monitor only");
            // The prefix test covers all three password options, whose names begin with
            // '--password'.
            if ((name == "--user" || name.rfind("--password", 0) == 0) && c == Command::Version)
                return fail("option " + name + " does not apply to version");
        }
        return true;
    }

    const std::vector<std::string> &args_;
    // Shared by run's loop, value and setPassword; it indexes args_, which excludes the program's
    // name.
    size_t i_ = 0;
    Invocation inv_;
    // Every option given, in order and with repeats, for applicable to check once the command is
    // known.
    std::vector<std::string> seen_;
    std::string fault_;
};

} // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string> &args) {
    return Parser(args).run();
}

void wipePasswordArgument(const PasswordSource &password, char **args, size_t count) {
    // Only a password given as text has a word to wipe, and the index must lie within the given
    // count.
    if (password.kind != PasswordSource::Kind::Text || password.argument >= count) return;
    char *word = args[password.argument];
    const size_t length = std::strlen(word);
    // For '--password=abc' the length is 14 and the offset 11, so the three bytes of 'abc' become
    // NUL and '--password=' stays.
    if (password.offset <= length) std::memset(word + password.offset, 0, length - password.offset);
}

} // namespace qscli
