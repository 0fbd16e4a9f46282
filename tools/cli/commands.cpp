/*
 * Carries out each command on one router record through the library's KZV_ calls, printing one
 * JSON line or plain text to standard output and returning an exit code. runOnRouter serves every
 * command that names a router: it runs a search that can stop once that router answers, looks the
 * router up with the credentials, and dispatches to showStatus, runSequence, runSite, runClear or
 * runMonitor. Connect and disconnect complete later: the library posts a message to the search's
 * inbox window, which runSequence waits for. runDemo chains find, status, connect and disconnect
 * on the first router found.
 */
#include "commands.h"

#include "record_format.h"
#include "reporting.h"
#include "traffic_monitor.h"

#include <chrono>
#include <iostream>
#include <thread>

namespace qscli {

using namespace std::chrono_literals;

namespace {

// runSequence passes one of these numbers to the library and waits for that number, so the two
// completions are told apart.
constexpr uint32_t kConnectMessage = 1054;
constexpr uint32_t kDisconnectMessage = 1064;

// A refusal for want of credentials says how to give them.
std::string hintFor(const CommandContext &c, int32_t code) {
    // Only a refusal when no credentials were given gets the hint; any other code gets an empty
    // string.
    return code == KZV_E_REFUSED && !c.credentials ? kCredentialsHint : "";
}

int showStatus(const CommandContext &c, RouterRecord &r, int32_t port, bool extended) {
    const bool json = c.invocation.json;
    if (extended) {
        ConditionExRecord ex{};
        const int32_t rc = KZV_GetConditionEx(&r, &ex, port);
        // The comma operator prints the failure and then returns kExitFailed; a negative code is a
        // failure, any other value a reading.
        if (rc < 0) return printFailure(json, "status", rc, 0, hintFor(c, rc)), kExitFailed;
        if (json)
            std::cout << "{\"ok\":true,\"port\":" << port
                      << ",\"condition\":" << conditionExJson(ex) << "}\n";
        else
            std::cout << "port " << port << ": " << conditionExText(ex);
        return kExitOk;
    }
    // The return value is checked for failure only; the condition printed below is read from
    // r.ports[port].
    const int32_t rc = KZV_GetCondition(&r, port);
    if (rc < 0) return printFailure(json, "status", rc, 0, hintFor(c, rc)), kExitFailed;
    if (json)
        std::cout << "{\"ok\":true,\"port\":" << port
                  << ",\"condition\":" << portJson(r.ports[port]) << "}\n";
    else
        std::cout << "port " << port << ": " << portText(r.ports[port]);
    return kExitOk;
}

// Dials or hangs up and waits for the library's completion. A line that already is where the
// user wants it is success: the library refuses the command for its state, and a fresh reading
// shows that state.
int runSequence(const CommandContext &c, RouterRecord &r, int32_t port, bool connect) {
    const bool json = c.invocation.json;
    const uint32_t message = connect ? kConnectMessage : kDisconnectMessage;
    const char *what = connect ? "connect" : "disconnect";
    // The completion is addressed to the search's inbox window, the same inbox that the wait below
    // reads.
    NotifyTarget t{c.search.inbox().window(), message};
    const int32_t rc = connect ? KZV_Connect(&t, &r, port) : KZV_Disconnect(&t, &r, port);
    if (rc != KZV_OK) return printFailure(json, what, rc, 0, hintFor(c, rc)), kExitFailed;
    printProgress(json, connect ? "dialling..." : "hanging up...");
    // The library bounds the sequence itself (120 s or 15 s plus the retries of each query).
    const auto done = c.search.inbox().wait(message, connect ? 200s : 60s);
    if (!done) return printFailure(json, what, KZV_E_NO_ANSWER), kExitFailed;
    const int32_t wanted = connect ? LINE_CONNECTED : LINE_IDLE;
    const int32_t stateRefusal = connect ? KZV_E_CONNECT_STATE : KZV_E_DISCONNECT_STATE;
    // A state refusal counts as success only when a fresh reading shows the wanted state;
    // otherwise it falls through to the failure below.
    if (done->wparam == stateRefusal && KZV_GetCondition(&r, port) == wanted) {
        if (json)
            std::cout << "{\"ok\":true,\"step\":\"" << what << "\",\"line_state\":" << wanted
                      << ",\"already\":true}\n";
        else
            std::cout << (connect ? "already connected" : "already disconnected") << '\n';
        return kExitOk;
    }
    // In the completion, wparam is the result code and lparam the line state printed as
    // line_state.
    if (done->wparam != KZV_OK)
        return printFailure(json, what, done->wparam, done->lparam, hintFor(c, done->wparam)),
               kExitFailed;
    if (json)
        std::cout << "{\"ok\":true,\"step\":\"" << what << "\",\"line_state\":" << done->lparam
                  << "}\n";
    else
        std::cout << (connect ? "connected" : "line down") << '\n';
    return kExitOk;
}

int runSite(const CommandContext &c, RouterRecord &r) {
    const bool json = c.invocation.json;
    const int32_t port = c.invocation.port, site = c.invocation.site;
    const int32_t rc = KZV_ChangeSite(&r, port, site);
    // A non-negative code is the router's answer and is printed as such.
    if (rc < 0) return printFailure(json, "site", rc, 0, hintFor(c, rc)), kExitFailed;
    if (json)
        std::cout << "{\"ok\":true,\"port\":" << port << ",\"site\":" << site
                  << ",\"answer\":" << rc << "}\n";
    else
        std::cout << "port " << port << " now dials destination " << site << " (answer " << rc
                  << ")\n";
    return kExitOk;
}

int runClear(const CommandContext &c, RouterRecord &r) {
    const bool json = c.invocation.json;
    const int32_t port = c.invocation.port;
    const int32_t rc = KZV_ClearCounter(&r, port);
    if (rc < 0) return printFailure(json, "clear", rc, 0, hintFor(c, rc)), kExitFailed;
    if (json)
        std::cout << "{\"ok\":true,\"port\":" << port << "}\n";
    else
        std::cout << "counters of port " << port << " cleared\n";
    return kExitOk;
}

} // namespace

int runFind(const CommandContext &c) {
    RouterSearch &s = c.search;
    const auto max = static_cast<size_t>(c.invocation.max);
    // The predicate stops the search once max routers have answered; a false return ends the
    // command as failed.
    if (!s.discover(c.invocation.max, [max](const auto &found) { return found.size() >= max; }))
        return kExitFailed;
    if (c.invocation.json) {
        std::cout << "{\"ok\":true,\"routers\":[";
        // Records are joined by commas, so an empty search prints an empty list.
        for (size_t i = 0; i < s.records().size(); ++i)
            std::cout << (i ? "," : "") << routerJson(s.records()[i]);
        std::cout << "]}\n";
        return kExitOk;
    }
    if (s.records().empty()) std::cout << "no routers found\n";
    bool anyLocked = false;
    for (const auto &r : s.records()) {
        std::cout << routerText(r) << '\n';
        anyLocked = anyLocked || isLocked(r);
    }
    // The hint goes to standard error so that standard output holds only the list.
    if (anyLocked)
        std::cerr << "a locked router shows its name and takes commands once given credentials: "
                     "name it by its address (--user, --password...)\n";
    return kExitOk;
}

int runDemo(const CommandContext &c) {
    if (runFind(c) != kExitOk) return kExitFailed;
    // An empty search is no failure of find, but it leaves the demo no router to use.
    if (c.search.records().empty()) return kExitNotFound;
    // A copy of the first record, so the calls below update it and not the search's list.
    RouterRecord r = c.search.records().front();
    if (!c.invocation.json) std::cout << "\nusing " << routerText(r) << "\n\n";
    for (int32_t port : {0, 1})
        if (showStatus(c, r, port, false) != kExitOk) return kExitFailed;
    if (runSequence(c, r, 0, true) != kExitOk) return kExitFailed;
    // Give the line a moment so the connection shows some traffic.
    std::this_thread::sleep_for(2s);
    const bool extended = r.model_code >= 0x23090 || (r.model_code >> 20) == 3;
    if (showStatus(c, r, 0, extended) != kExitOk) return kExitFailed;
    return runSequence(c, r, 0, false);
}

int runOnRouter(const CommandContext &c) {
    const Invocation &inv = c.invocation;
    // Stops listening once the named router has answered; one named by a name it tells only
    // with credentials keeps the whole search.
    if (!c.search.discover(KZV_MAX_ROUTERS, [&inv](const auto &found) {
            return RouterSearch::names(inv.router, found);
        }))
        return kExitFailed;
    // lookup gives either the router or a status, and that status is returned as the exit code.
    const RouterSearch::Found found = c.search.lookup(inv.router, c.credentials);
    if (!found.router) return found.status;
    RouterRecord &r = *found.router;
    switch (inv.command) {
    case Command::Status:
        return showStatus(c, r, inv.port, inv.extended);
    case Command::Connect:
        return runSequence(c, r, inv.port, true);
    case Command::Disconnect:
        return runSequence(c, r, inv.port, false);
    case Command::Site:
        return runSite(c, r);
    case Command::Clear:
        return runClear(c, r);
    case Command::Monitor: {
        MonitorOptions m;
        m.intervalSeconds = inv.interval;
        m.count = inv.count;
        m.json = inv.json;
        return runMonitor(m, r, inv.port);
    }
    // Commands without a router have no case here and give kExitUsage.
    default:
        return kExitUsage;
    }
}

} // namespace qscli
