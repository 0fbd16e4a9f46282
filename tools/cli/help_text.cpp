/*
 * Supplies the two fixed texts printed for --help and --version. helpText returns the whole usage
 * text as one literal. versionText builds the version lines from the program's version string, the
 * packed interface version and the entry-point count that the caller gets from the library.
 */
#include "help_text.h"

#include <string>

namespace qscli {

// The text is built on each call from adjacent string literals that the compiler joins into one.
// Nothing is read at run time, so the text says only what is written here and must be edited by
// hand whenever a command, option, range or exit status changes.
std::string helpText() {
    // The exit statuses listed at the end are the values of ExitStatus in reporting.h (0 ok, 1
    // failed, 2 usage, 3 not found). Changing either side without the other makes the help
    // describe the wrong codes.
    return "Usage: quaystone-cli [OPTION]... COMMAND [ARGUMENT]...\n"
           "Find Corvastine routers on the LAN, show and change a line port, dial and hang up.\n"
           "\n"
           "Commands:\n"
           "  find                       discover the routers on the LAN\n"
           "  status ROUTER [PORT]       the port's line condition (--ex: the connection's data)\n"
           "  connect ROUTER [PORT]      dial and wait until the line is up or the dial fails\n"
           "  disconnect ROUTER [PORT]   hang up and wait until the line is down\n"
           "  site ROUTER PORT SITE      select dial destination SITE for PORT\n"
           "  clear ROUTER [PORT]        clear the port's traffic counters\n"
           "  monitor ROUTER [PORT]      bytes received and sent in every interval\n"
           "  demo                       find, show both ports of the first router, dial port 0,\n"
           "                             show its connection, hang up\n"
           "  version                    this program's version and the library's interface\n"
           "\n"
           "ROUTER is an IPv4 address or a router name, PORT is 0 (the default) or 1, SITE is\n"
           "0 to 3. Every command that names a ROUTER first searches the LAN by broadcast; the\n"
           "search ends as soon as that router has answered (a name no router tells without\n"
           "credentials takes the whole search).\n"
           "\n"
           "Options:\n"
           "  --json                     one JSON object per result on standard output\n"
           "  --max N                    find: stop at N routers (1 to 64, default 64), as soon\n"
           "                             as they have answered\n"
           "  --ex                       status: the connection's data too\n"
           "  --interval S               monitor: seconds between readings (0.1 to 86400,\n"
           "                             default 1)\n"
           "  --count N                  monitor: end after N intervals (at least 1; without\n"
           "                             it, run until interrupted)\n"
           "  --user NAME                user name for a router named by its address that asks\n"
           "                             for credentials\n"
           "  --password TEXT            password (other users may see it: prefer the next two)\n"
           "  --password-env VAR         the password is the value of environment variable VAR\n"
           "  --password-stdin           the password is the first line of standard input\n"
           "  -h, --help                 show this help and exit\n"
           "  -V, --version              show the version and exit\n"
           "\n"
           "User names and passwords have at most 20 bytes; a user name is printable ASCII\n"
           "without '/', a password holds no '/'. Credentials go only to a router named by its\n"
           "IPv4 address that asks for them: find and a ROUTER given by name list such a router\n"
           "as locked and never give them. Whoever answers in a router's place can attack the\n"
           "digest it is sent offline: choose a long password that is no word (see the manual).\n"
           "Connecting a connected line, or hanging up a line that is down, succeeds and says\n"
           "so. Progress goes to standard error.\n"
           "\n"
           "Exit status:\n"
           "  0  success\n"
           "  1  the router or the library reported a failure, or output could not be written\n"
           "  2  usage error: nothing was sent\n"
           "  3  no router of that address or name answered the search\n";
}

// The interface version arrives packed in one int: major in the bits above 16, minor in bits 8 to
// 15 and patch in the low byte. Both the dotted form and the raw integer are printed, so either
// can be compared.
std::string versionText(const char *programVersion, int v, unsigned entries) {
    // For example, v = 66051 (0x010203) gives 66051 >> 16 = 1, (66051 >> 8) & 0xFF = 2 and 66051 &
    // 0xFF = 3, so the line reads interface version 1.2.3 (66051), followed by the entry count.
    return std::string("quaystone-cli ") + programVersion + "\ninterface version " +
           std::to_string(v >> 16) + '.' + std::to_string((v >> 8) & 0xFF) + '.' +
           std::to_string(v & 0xFF) + " (" + std::to_string(v) + "), " + std::to_string(entries) +
           " entry points\n";
}

} // namespace qscli
