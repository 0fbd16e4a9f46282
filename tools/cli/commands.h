// The client's commands on the routers of one search.
#pragma once

#include "command_line.h"
#include "credentials.h"
#include "router_search.h"

#include <optional>

namespace qscli {

struct CommandContext {
    const Invocation &invocation;
    const std::optional<Credentials> &credentials;
    RouterSearch &search;
};

int runFind(const CommandContext &c);
int runDemo(const CommandContext &c);
// Every command that names a router: status, connect, disconnect, site, clear, monitor.
int runOnRouter(const CommandContext &c);

} // namespace qscli
