/*
 * Handles one line of the control protocol. It trims the line, takes its first word as the
 * command, and builds the reply text with error() or list(). Routers are found by id through a
 * linear scan. Both set and get advance a router to nowMs before they touch a field. set first
 * works on copies, so a value that is refused leaves every router as it was.
 */
#include "control.h"

#include "fields.h"
#include "line.h"

#include <algorithm>

namespace qs::emulator {

namespace {

// Splits off the first space-separated word of s.
std::string_view word(std::string_view &s) {
    // Leading spaces are skipped, and so are the spaces after the word, so `s` then starts at the
    // next word. For example, "  a  b" returns "a" and leaves "b".
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    size_t end = s.find(' ');
    std::string_view w = s.substr(0, end);
    // With no space left, the whole remainder is the word and `s` becomes empty.
    s.remove_prefix(end == std::string_view::npos ? s.size() : end);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return w;
}

std::string error(const std::string &message) {
    return "error " + message + "\n";
}

// The count line comes first, so a client knows how many lines follow.
std::string list(const std::vector<std::string> &lines) {
    std::string r = "ok " + std::to_string(lines.size()) + "\n";
    for (auto &l : lines)
        r += l + "\n";
    return r;
}

Router *findRouter(std::vector<Router> &routers, std::string_view id) {
    for (auto &r : routers)
        if (r.id == id) return &r;
    return nullptr;
}

bool knownRouter(std::vector<Router> &routers, std::string_view id) {
    // An empty id counts as known, so log and clear_log with no name are accepted and pass the
    // empty id on to the log.
    return id.empty() || findRouter(routers, id) != nullptr;
}

// "set * key value" changes every router; a refused value changes none.
std::string set(std::vector<Router> &routers, std::string_view id, std::string_view key,
                std::string_view value, int64_t nowMs) {
    std::vector<Router *> targets;
    if (id == "*") {
        for (auto &r : routers)
            targets.push_back(&r);
    } else if (auto *r = findRouter(routers, id)) {
        targets.push_back(r);
    } else {
        return error("no router '" + std::string(id) + "'");
    }
    // Each target is copied, advanced and given the value. The first refusal returns before any
    // real router is written, so "set *" changes all routers or none.
    std::vector<Router> trials;
    for (Router *r : targets) {
        trials.push_back(*r);
        advance(trials.back(), nowMs);
        if (auto e = setField(trials.back(), key, value); !e.empty()) return error(e);
    }
    // trials was filled in the same order as targets, so index i pairs each copy with its router.
    for (size_t i = 0; i < targets.size(); ++i)
        *targets[i] = std::move(trials[i]);
    return "ok\n";
}

} // namespace

ControlResult handleControl(std::vector<Router> &routers, DatagramLog &log, std::string_view line,
                            int64_t nowMs, const std::vector<std::string> &strangers) {
    auto logged = [&](std::string_view id) {
        return knownRouter(routers, id) ||
               std::find(strangers.begin(), strangers.end(), id) != strangers.end();
    };
    // Trailing '\r' and spaces are dropped, so CRLF clients are understood and a set value carries
    // no trailing blanks.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.remove_suffix(1);
    std::string_view rest = line;
    std::string_view command = word(rest);

    if (command == "ping") return {"ok pong\n"};
    if (command == "routers") {
        std::vector<std::string> lines;
        for (auto &r : routers)
            lines.push_back(r.id + " " + formatAddress(r.address));
        return {list(lines)};
    }
    if (command == "keys") {
        std::string_view id = word(rest);
        if (!id.empty()) {
            Router *r = findRouter(routers, id);
            if (!r) return {error("no router '" + std::string(id) + "'")};
            return {list(fieldNames(r->protocolClass))};
        }
        // With no router named, the answer is the union of both classes' keys: class 2 names
        // first, then the class 3 names not already present.
        std::vector<std::string> keys = fieldNames(2);
        for (auto &k : fieldNames(3))
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
        return {list(keys)};
    }
    if (command == "set") {
        std::string_view id = word(rest);
        std::string_view key = word(rest);
        if (id.empty() || key.empty()) return {error("usage: set ROUTER|* KEY VALUE")};
        // The value is the whole rest of the line, so it may hold spaces or be empty. setField
        // decides whether to accept it.
        return {set(routers, id, key, rest, nowMs)};
    }
    if (command == "get") {
        std::string_view id = word(rest);
        std::string_view key = word(rest);
        Router *r = findRouter(routers, id);
        if (!r) return {error("no router '" + std::string(id) + "'")};
        // This advances the live router, not a copy, so a read also moves its state to nowMs.
        advance(*r, nowMs);
        auto value = getField(*r, key);
        if (!value) return {error("unknown key '" + std::string(key) + "'")};
        return {"ok " + *value + "\n"};
    }
    if (command == "log") {
        std::string_view id = word(rest);
        if (!logged(id)) return {error("no router '" + std::string(id) + "'")};
        std::vector<std::string> lines;
        for (auto *e : log.select(id))
            lines.push_back(formatLogLine(*e));
        return {list(lines)};
    }
    if (command == "clear_log") {
        std::string_view id = word(rest);
        if (!logged(id)) return {error("no router '" + std::string(id) + "'")};
        log.clear(id);
        return {"ok\n"};
    }
    // The flag asks the caller to stop, and "ok" is still answered.
    if (command == "shutdown") return {"ok\n", true};
    return {error("unknown command '" + std::string(command) + "'")};
}

} // namespace qs::emulator
