// quaystone-cli: drives routers from a terminal through the library's public interface only,
// as any third-party caller would. The whole command line is checked before the first datagram.
#include "command_line.h"
#include "commands.h"
#include "credentials.h"
#include "help_text.h"
#include "reporting.h"
#include "router_search.h"

#include "quaystone/quaystone.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

using namespace qscli;

namespace {

int printVersion(bool json) {
    uintptr_t table = 0;
    uint32_t count = 0;
    const int32_t v = KZV_GetDllVersion(&table, &count);
    if (json)
        std::cout << "{\"version\":\"" << QUAYSTONE_VERSION << "\",\"interface_version\":" << v
                  << ",\"entries\":" << count << "}\n";
    else
        std::cout << versionText(QUAYSTONE_VERSION, v, count);
    return kExitOk;
}

int run(int argc, char **argv) {
    const ParsedCommandLine parsed =
        parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // From here on the password lives in the invocation only: a long `monitor` must not show
    // it in the process list all the while.
    wipePasswordArgument(parsed.invocation.password, argv + 1, static_cast<size_t>(argc - 1));
    switch (parsed.kind) {
    case ParsedCommandLine::Kind::Usage:
        printUsageFault(parsed.fault);
        return kExitUsage;
    case ParsedCommandLine::Kind::Help:
        std::cout << helpText();
        return kExitOk;
    case ParsedCommandLine::Kind::Version:
        return printVersion(false);
    case ParsedCommandLine::Kind::Run:
        break;
    }
    const Invocation &inv = parsed.invocation;
    if (inv.command == Command::Version) return printVersion(inv.json);

    const CredentialsOutcome credentials = resolveCredentials(
        inv, [](const char *name) { return std::getenv(name); }, std::cin);
    if (!credentials.fault.empty()) {
        printUsageFault(credentials.fault);
        return kExitUsage;
    }

    RouterSearch search(inv.json);
    const CommandContext context{inv, credentials.credentials, search};
    switch (inv.command) {
    case Command::Find:
        return runFind(context);
    case Command::Demo:
        return runDemo(context);
    default:
        return runOnRouter(context);
    }
}

} // namespace

int main(int argc, char **argv) {
    // Results leave in full buffers and at the end, where a failed write is caught with its
    // reason; a message on standard error must not flush them on the way.
    std::cerr.tie(nullptr);
    return finishOutput(run(argc, argv));
}
