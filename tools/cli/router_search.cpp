#include "router_search.h"

#include "record_format.h"
#include "reporting.h"

#include "quaystone/quaystone_ext.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>

namespace qscli {

using namespace std::chrono_literals;

namespace {

// Routers answer within milliseconds of each other; a look this often ends the wait soon after
// the one that was needed, at little cost.
constexpr auto kLookEvery = 20ms;

std::string nameOf(const RouterRecord &r) {
    return std::string(r.name, strnlen(r.name, sizeof r.name));
}

} // namespace

bool RouterSearch::discover(int max, const Enough &enough) {
    NotifyTarget t{inbox_.window(), kFindMessage};
    int32_t rc = KZV_Find(&t, max);
    if (rc != KZV_OK) return printFailure(json_, "find", rc), false;
    // The library bounds its search; the deadline only guards against a lost completion.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::vector<RouterRecord> sofar(static_cast<size_t>(max));
    for (;;) {
        // Short waits: between them the routers that have answered are looked at.
        auto done = inbox_.wait(kFindMessage, enough ? kLookEvery : 60s);
        if (done && done->wparam == KZV_E_FAIL && done->lparam == 0) {
            // The class 2 socket failed; the class 3 search still runs and ends with its own
            // completion.
            printFailure(json_, "find", done->wparam, done->lparam);
            continue;
        }
        if (done) {
            // The class 3 search failed, but class 2 routers may have been found: fetch the
            // list either way.
            if (done->wparam != KZV_OK) printFailure(json_, "find", done->wparam, done->lparam);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return printFailure(json_, "find", KZV_E_NO_ANSWER), false;
        int32_t count = 0;
        if (QSX_PeekFound(sofar.data(), max, &count) != KZV_OK) continue;
        sofar.resize(static_cast<size_t>(std::min(count, max)));
        if (enough(sofar)) {
            records_ = std::move(sofar);
            return true;
        }
        sofar.resize(static_cast<size_t>(max));
    }
    records_.assign(static_cast<size_t>(max), RouterRecord{});
    int32_t count = 0;
    rc = KZV_GetInformation(records_.data(), &count);
    if (rc != KZV_OK) return printFailure(json_, "find", rc), false;
    records_.resize(static_cast<size_t>(count));
    return true;
}

bool RouterSearch::names(const std::string &key, const std::vector<RouterRecord> &records) {
    uint32_t address = 0;
    const bool numeric = parseAddress(key, address);
    for (const auto &r : records)
        if (numeric ? r.address == address : !isLocked(r) && key == nameOf(r)) return true;
    return false;
}

int32_t RouterSearch::unlock(RouterRecord &r, const Credentials &c) {
    const RouterCredentials record = credentialsRecord(c);
    return KZV_SetPassword(&r, &record);
}

RouterSearch::Found RouterSearch::lookup(const std::string &key,
                                         const std::optional<Credentials> &c) {
    uint32_t address = 0;
    const bool numeric = parseAddress(key, address);
    for (auto &r : records_) {
        if (numeric ? r.address != address : isLocked(r) || key != nameOf(r)) continue;
        if (numeric && isLocked(r) && c) {
            const int32_t rc = unlock(r, *c);
            if (rc != KZV_OK) {
                printFailure(json_, "password", rc);
                return {nullptr, kExitFailed};
            }
        }
        return {&r, kExitOk};
    }
    int locked = 0;
    for (const auto &r : records_)
        locked += isLocked(r) ? 1 : 0;
    if (json_) {
        std::cout << "{\"ok\":false,\"error\":\"no such router\",\"router\":\""
                  << jsonText(key.c_str(), key.size()) << "\",\"locked_routers\":" << locked
                  << "}\n";
    } else {
        std::cerr << "no router " << key << " answered the search\n";
        if (!numeric && locked > 0)
            std::cerr << locked << " locked router(s) tell their names only once unlocked, and "
                      << "credentials go only to a router named by its address\n";
    }
    return {nullptr, kExitNotFound};
}

} // namespace qscli
