// The client's command line: every argument is checked before anything is sent, and a fault
// is named in one line.
#include "command_line.h"
#include "credentials.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qscli {
namespace {

using Args = std::vector<std::string>;
using Kind = ParsedCommandLine::Kind;

TEST(CommandLineTest, EachBadArgumentIsAUsageFaultNamingIt) {
    // Each case pairs the arguments with the exact fault text expected.
    struct Case {
        Args args;
        std::string fault;
    };
    // The table shows the order of checks. Options alone name no command. Unknown options are
    // named before anything positional, and never with their "=value". Missing positionals name
    // the whole list, and a surplus names the first extra word. PORT and SITE take bare digits
    // only: signs, spaces, fractions, an empty word and an overflowing number are all refused. A
    // ROUTER of digits and dots must be a full IPv4 address, and any name is limited to 32 bytes.
    // Each option is checked against its range, its value and the commands it applies to.
    const std::vector<Case> cases = {
        {{}, "no command given"},
        {{"--json"}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"help"}, "unknown command 'help' (the help is --help)"},
        {{"--verbose", "find"}, "unknown option '--verbose'"},
        {{"-x", "find"}, "unknown option '-x'"},
        // A misspelt option is named without its value: that may be a password.
        {{"--pasword=secret", "status", "r"}, "unknown option '--pasword'"},
        {{"-p=secret", "status", "r"}, "unknown option '-p'"},
        {{"status"}, "status needs ROUTER"},
        {{"site", "10.0.0.1", "0"}, "site needs ROUTER, PORT and SITE"},
        {{"find", "extra"}, "too many arguments for find: 'extra'"},
        {{"version", "1"}, "too many arguments for version: '1'"},
        {{"status", "r", "0", "1"}, "too many arguments for status: '1'"},
        {{"site", "r", "0", "1", "2"}, "too many arguments for site: '2'"},
        {{"status", "r", "2"}, "PORT must be 0 or 1, not '2'"},
        {{"status", "r", "1x"}, "PORT must be 0 or 1, not '1x'"},
        {{"status", "r", "-1"}, "PORT must be 0 or 1, not '-1'"},
        {{"status", "r", " 1"}, "PORT must be 0 or 1, not ' 1'"},
        {{"status", "r", "+1"}, "PORT must be 0 or 1, not '+1'"},
        {{"clear", "r", ""}, "PORT must be 0 or 1, not ''"},
        {{"site", "r", "0", "7"}, "SITE must be 0, 1, 2 or 3, not '7'"},
        {{"site", "r", "0", "-1"}, "SITE must be 0, 1, 2 or 3, not '-1'"},
        {{"site", "r", "0", "abc"}, "SITE must be 0, 1, 2 or 3, not 'abc'"},
        {{"site", "r", "0", "2.0"}, "SITE must be 0, 1, 2 or 3, not '2.0'"},
        {{"site", "r", "0", "99999999999999999999"},
         "SITE must be 0, 1, 2 or 3, not '99999999999999999999'"},
        {{"status", ""}, "ROUTER must not be empty"},
        {{"status", "10.77.1.300"}, "ROUTER '10.77.1.300' is not an IPv4 address"},
        {{"status", "10.77.1"}, "ROUTER '10.77.1' is not an IPv4 address"},
        {{"status", std::string(33, 'n')},
         "ROUTER '" + std::string(33, 'n') + "' is longer than a router name (32 bytes)"},
        {{"--max", "0", "find"}, "--max must be a whole number from 1 to 64, not '0'"},
        {{"--max", "65", "find"}, "--max must be a whole number from 1 to 64, not '65'"},
        {{"--max", "3x", "find"}, "--max must be a whole number from 1 to 64, not '3x'"},
        {{"--max=", "find"}, "--max must be a whole number from 1 to 64, not ''"},
        {{"find", "--max"}, "option --max needs a value"},
        {{"--max", "2", "status", "r"}, "option --max applies to find only"},
        {{"monitor", "r", "--count", "0"}, "--count must be a whole number of at least 1, not '0'"},
        {{"monitor", "r", "--count", "abc"},
         "--count must be a whole number of at least 1, not 'abc'"},
        {{"monitor", "r", "--count", "-3"},
         "--count must be a whole number of at least 1, not '-3'"},
        {{"monitor", "r", "--interval", "0.05"},
         "--interval must be seconds from 0.1 to 86400, not '0.05'"},
        {{"monitor", "r", "--interval", "1s"},
         "--interval must be seconds from 0.1 to 86400, not '1s'"},
        {{"monitor", "r", "--interval", "inf"},
         "--interval must be seconds from 0.1 to 86400, not 'inf'"},
        {{"monitor", "r", "--interval", "86401"},
         "--interval must be seconds from 0.1 to 86400, not '86401'"},
        {{"status", "r", "--count", "2"}, "option --count applies to monitor only"},
        {{"connect", "r", "--ex"}, "option --ex applies to status only"},
        {{"--json=1", "find"}, "option --json takes no value"},
        {{"--user", std::string(21, 'u'), "find"}, "--user takes at most 20 bytes"},
        {{"--password", std::string(21, 'p'), "find"}, "--password takes at most 20 bytes"},
        {{"--password", "a", "--password-stdin", "find"},
         "give only one of --password, --password-env and --password-stdin"},
        {{"--password-env", "", "find"}, "--password-env needs the name of a variable"},
        {{"--user", "admin", "version"}, "option --user does not apply to version"},
    };
    // Every bad command line must give Usage, never Run, Help or Version.
    for (const Case &c : cases) {
        const ParsedCommandLine p = parseCommandLine(c.args);
        std::string shown;
        // Brackets make empty and space-padded words visible in a failure message; for example
        // {"clear","r",""} prints as [clear][r][].
        for (const auto &a : c.args)
            shown += "[" + a + "]";
        EXPECT_EQ(p.kind, Kind::Usage) << shown;
        EXPECT_EQ(p.fault, c.fault) << shown;
        // Each fault must fit on one line, with no embedded newline.
        EXPECT_EQ(p.fault.find('\n'), std::string::npos) << shown;
    }
}

TEST(CommandLineTest, GoodCommandLinesGiveTheirValues) {
    struct Case {
        Args args;
        Command command;
        std::string router;
        int port;
        int site;
    };
    // PORT and SITE default to 0 when not given; commands that take no ROUTER leave it empty.
    const std::vector<Case> cases = {
        {{"find"}, Command::Find, "", 0, 0},
        {{"status", "Office-ISDN"}, Command::Status, "Office-ISDN", 0, 0},
        {{"status", "10.77.1.1", "1"}, Command::Status, "10.77.1.1", 1, 0},
        {{"connect", "r", "1"}, Command::Connect, "r", 1, 0},
        {{"disconnect", "r"}, Command::Disconnect, "r", 0, 0},
        {{"site", "r", "1", "3"}, Command::Site, "r", 1, 3},
        {{"site", "r", "0", "0"}, Command::Site, "r", 0, 0},
        {{"clear", "r", "0"}, Command::Clear, "r", 0, 0},
        {{"monitor", "r"}, Command::Monitor, "r", 0, 0},
        {{"demo"}, Command::Demo, "", 0, 0},
        {{"version"}, Command::Version, "", 0, 0},
        // A name of digits only is a name; after "--" a leading dash is no option.
        {{"status", "1234"}, Command::Status, "1234", 0, 0},
        {{"status", "--", "-odd-"}, Command::Status, "-odd-", 0, 0},
    };
    for (const Case &c : cases) {
        const ParsedCommandLine p = parseCommandLine(c.args);
        // ASSERT stops at a failed parse, printing its fault, before any invocation field is read.
        ASSERT_EQ(p.kind, Kind::Run) << c.args[0] << ": " << p.fault;
        EXPECT_EQ(p.invocation.command, c.command) << c.args[0];
        EXPECT_EQ(p.invocation.router, c.router) << c.args[0];
        EXPECT_EQ(p.invocation.port, c.port) << c.args[0];
        EXPECT_EQ(p.invocation.site, c.site) << c.args[0];
    }
}

TEST(CommandLineTest, OptionsGoAnywhereInBothSpellings) {
    // Options sit between positionals, written both as --interval=0.5 and as --count 12; PORT is
    // still taken as 1.
    const ParsedCommandLine p =
        parseCommandLine({"monitor", "--interval=0.5", "r", "1", "--json", "--count", "12"});
    ASSERT_EQ(p.kind, Kind::Run) << p.fault;
    EXPECT_TRUE(p.invocation.json);
    EXPECT_DOUBLE_EQ(p.invocation.interval, 0.5);
    EXPECT_EQ(p.invocation.count, 12);
    EXPECT_EQ(p.invocation.port, 1);

    const ParsedCommandLine m = parseCommandLine({"--max", "64", "find"});
    ASSERT_EQ(m.kind, Kind::Run);
    EXPECT_EQ(m.invocation.max, 64);
    // Without --count the monitor runs until interrupted; without --max find takes 64.
    EXPECT_EQ(parseCommandLine({"monitor", "r"}).invocation.count, 0);
    EXPECT_EQ(parseCommandLine({"find"}).invocation.max, 64);
    // --ex is a plain flag that sets extended.
    EXPECT_TRUE(parseCommandLine({"status", "r", "--ex"}).invocation.extended);
}

TEST(CommandLineTest, HelpAndVersionWinOverWhatFollows) {
    EXPECT_EQ(parseCommandLine({"--help"}).kind, Kind::Help);
    // With --help first, later bad words and options are never examined.
    EXPECT_EQ(parseCommandLine({"-h", "bogus", "--bogus"}).kind, Kind::Help);
    // As in coreutils: a bad option before it is named, bad positional arguments are not.
    EXPECT_EQ(parseCommandLine({"status", "r", "9", "--help"}).kind, Kind::Help);
    // Here the unknown option comes before --help, so it wins as a usage fault.
    EXPECT_EQ(parseCommandLine({"--bogus", "--help"}).kind, Kind::Usage);
    EXPECT_EQ(parseCommandLine({"--version"}).kind, Kind::Version);
    EXPECT_EQ(parseCommandLine({"-V"}).kind, Kind::Version);
}

TEST(CommandLineTest, WholeNumbersAreDigitsOnly) {
    // Only ASCII digits count, and leading zeros are allowed, so "007" gives 7. An empty word, a
    // sign, a space, a hex prefix, an exponent, or a value past a 64-bit long (about 9.22e18)
    // gives nullopt rather than a wrapped number.
    const std::map<std::string, std::optional<long>> cases = {
        {"0", 0},
        {"007", 7},
        {"42", 42},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(parseWholeNumber(text), expected) << "[" << text << "]";
}

TEST(CredentialsTest, ThePasswordIsReadFromItsSourceAndChecked) {
    const std::map<std::string, std::string> environment = {{"QS_PW", "from-env"},
                                                            {"QS_LONG", std::string(21, 'x')}};
    // Stands in for the process environment: a name outside the map reads as null, which the
    // QS_NONE case relies on.
    auto getenv = [&](const char *name) -> const char * {
        auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    };
    struct Case {
        Args args;
        std::string input;
        std::string user, password, fault;
    };
    // Standard input gives its first line without "\r\n", so "typed\r\nmore\n" yields "typed".
    // Spaces, '~' and '!' are accepted. '/', tabs and non-ASCII bytes are refused in the user; '/'
    // and NUL are refused in the password. Where a fault is expected, the user and password
    // columns go unused.
    const std::vector<Case> cases = {
        {{"--user", "admin", "--password", "s3cret", "find"}, "", "admin", "s3cret", ""},
        {{"--user", "admin", "--password-env", "QS_PW", "find"}, "", "admin", "from-env", ""},
        {{"--user", "admin", "--password-stdin", "find"}, "typed\r\nmore\n", "admin", "typed", ""},
        {{"--password", "only", "find"}, "", "", "only", ""},
        {{"--password-env", "QS_NONE", "find"},
         "",
         "",
         "",
         "environment variable QS_NONE (--password-env) is not set"},
        {{"--password-env", "QS_LONG", "find"}, "", "", "", "the password takes at most 20 bytes"},
        {{"--password-stdin", "find"},
         "",
         "",
         "",
         "no password on standard input (--password-stdin)"},
        {{"--password-stdin", "find"},
         std::string(21, 'y') + "\n",
         "",
         "",
         "the password takes at most 20 bytes"},
        // Bytes a router's request cannot carry; the faults do not repeat them.
        {{"--user", "the admin~", "--password", "p@ss word!", "find"},
         "",
         "the admin~",
         "p@ss word!",
         ""},
        {{"--user", "ad/min", "--password", "x", "find"},
         "",
         "",
         "",
         "--user takes printable ASCII without '/'"},
        {{"--user", "ad\tmin", "find"}, "", "", "", "--user takes printable ASCII without '/'"},
        {{"--user", "\xE7\xAE\xA1", "find"},
         "",
         "",
         "",
         "--user takes printable ASCII without '/'"},
        {{"--user", "admin", "--password", "s3/cret", "find"},
         "",
         "",
         "",
         "the password must not hold '/' or a NUL byte"},
        {{"--user", "admin", "--password-stdin", "find"},
         std::string("s3\0cret\n", 8),
         "",
         "",
         "the password must not hold '/' or a NUL byte"},
    };
    for (const Case &c : cases) {
        const ParsedCommandLine p = parseCommandLine(c.args);
        // Every command line here parses; each fault comes only from resolveCredentials.
        ASSERT_EQ(p.kind, Kind::Run) << p.fault;
        std::istringstream input(c.input);
        const CredentialsOutcome out = resolveCredentials(p.invocation, getenv, input);
        EXPECT_EQ(out.fault, c.fault) << c.args[1];
        // A fault means no credentials at all, not partial ones.
        if (!c.fault.empty()) {
            EXPECT_FALSE(out.credentials) << c.args[1];
            continue;
        }
        ASSERT_TRUE(out.credentials) << c.args[1];
        EXPECT_EQ(out.credentials->user, c.user);
        EXPECT_EQ(out.credentials->password, c.password);
    }
    std::istringstream none;
    // With no user or password option given, no credentials are produced.
    EXPECT_FALSE(
        resolveCredentials(parseCommandLine({"find"}).invocation, getenv, none).credentials);
}

// wipePasswordArgument overwrites in place the argument bytes that held --password's value. The
// same text given as --user or as a --password-env name is left alone. In "--password --password"
// the second word is the value, and after "--" no word is an option.
TEST(CredentialsTest, ThePasswordTextIsWipedFromTheArguments) {
    // Each: the arguments, and what each word reads as once the text was wiped.
    struct Case {
        Args args;
        Args wiped;
    } cases[] = {
        {{"--password", "s3cret", "monitor", "r"}, {"--password", "", "monitor", "r"}},
        {{"monitor", "r", "--password=s3cret"}, {"monitor", "r", "--password="}},
        {{"--user", "s3cret", "--password-env", "s3cret", "find"},
         {"--user", "s3cret", "--password-env", "s3cret", "find"}},
        {{"--password", "--password", "find"}, {"--password", "", "find"}},
        {{"--", "--password", "x"}, {"--", "--password", "x"}},
    };
    for (const auto &c : cases) {
        std::vector<std::vector<char>> storage;
        std::vector<char *> argv;
        // Each word is copied into writable storage with a trailing NUL, matching the shape of a
        // real argv.
        for (const auto &a : c.args) {
            storage.emplace_back(a.begin(), a.end());
            storage.back().push_back('\0');
        }
        for (auto &w : storage)
            argv.push_back(w.data());
        // Parsing uses the untouched strings, while the wipe works on the writable argv copies.
        const ParsedCommandLine p = parseCommandLine(c.args);
        wipePasswordArgument(p.invocation.password, argv.data(), argv.size());
        for (size_t i = 0; i < c.args.size(); ++i) {
            EXPECT_EQ(std::string(argv[i]), c.wiped[i]) << c.args[0] << " word " << i;
            // The wiped bytes are NULs up to the word's end, not just a shortened string.
            for (size_t k = c.wiped[i].size(); k < c.args[i].size(); ++k)
                EXPECT_EQ(storage[i][k], '\0');
        }
    }
}

TEST(CredentialsTest, TheRecordCarriesLengthsAndBytes) {
    // Lengths count no terminator; the byte after the user's five bytes is zero.
    const RouterCredentials r = credentialsRecord({"admin", "s3cret"});
    EXPECT_EQ(r.user_length, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(r.user), 5), "admin");
    EXPECT_EQ(r.user[5], 0);
    EXPECT_EQ(r.password_length, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(r.password), 6), "s3cret");
}

} // namespace
} // namespace qscli
