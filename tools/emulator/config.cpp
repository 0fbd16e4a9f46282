/*
 * Reads the emulator's INI-style configuration into a Config of routers and strangers. On the
 * first fault it returns a Config holding only an error message. Lines are taken one at a time:
 * headers open a router, router3 or stranger section, and each key = value line goes to setField
 * or setStrangerField for the newest entry, while the lab section is skipped. After the last line
 * come the checks that need the whole file: every entry has an address, no two share one, and each
 * stranger's watch names a router.
 */
#include "config.h"

#include "fields.h"
#include "text.h"

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace qs::emulator {

namespace {

bool validId(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

enum class Section { None, Router, Stranger, Other };

// The lab script reads its own [lab] section from the same file; the emulator leaves it alone.
bool foreignSection(std::string_view header) {
    return header == "lab";
}

} // namespace

Config parseConfig(std::string_view text) {
    Config config;
    Section section = Section::None;
    std::vector<bool> hasAddress;
    std::vector<bool> strangerHasAddress;
    int lineNumber = 0;
    // Each fault returns a fresh Config, so entries parsed before it are dropped. lineNumber
    // counts blank and comment lines too, so the number matches the file.
    auto fail = [&](const std::string &message) {
        Config failed;
        failed.error = "line " + std::to_string(lineNumber) + ": " + message;
        return failed;
    };

    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // A last line without a newline is taken whole, and a trailing newline leaves nothing
        // behind, so no empty extra line is counted.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;

        if (line.front() == '[') {
            if (line.back() != ']') return fail("section header without ']'");
            std::string_view header = trim(line.substr(1, line.size() - 2));
            if (foreignSection(header)) {
                section = Section::Other;
                continue;
            }
            if (header.starts_with("stranger ")) {
                // The matched prefix ends in a space, so find(' ') lands there and trim leaves
                // just the id. Both section kinds reject a repeated id.
                std::string_view id = trim(header.substr(header.find(' ')));
                if (!validId(id)) return fail("stranger name must be letters, digits, '_' or '-'");
                for (auto &s : config.strangers)
                    if (s.id == id) return fail("stranger '" + std::string(id) + "' appears twice");
                Stranger stranger;
                stranger.id = std::string(id);
                stranger.name = stranger.id;
                config.strangers.push_back(std::move(stranger));
                strangerHasAddress.push_back(false);
                section = Section::Stranger;
                continue;
            }
            int protocolClass = 0;
            if (header.starts_with("router "))
                protocolClass = 2;
            else if (header.starts_with("router3 "))
                protocolClass = 3;
            else
                return fail("unknown section '" + std::string(header) + "'");
            std::string_view id = trim(header.substr(header.find(' ')));
            if (!validId(id)) return fail("router name must be letters, digits, '_' or '-'");
            for (auto &r : config.routers)
                if (r.id == id) return fail("router '" + std::string(id) + "' appears twice");
            Router router;
            router.id = std::string(id);
            router.name = router.id;
            // A plain router section keeps the Router defaults; router3 switches to class 3 with
            // the class 3 default model.
            if (protocolClass == 3) {
                router.protocolClass = 3;
                router.model = kClass3DefaultModel;
                // Key id 1 has a scrambling key and command codes; 0 would mean neither.
                router.keyId = 1;
            }
            config.routers.push_back(std::move(router));
            // hasAddress runs parallel to config.routers, as strangerHasAddress does to strangers.
            // This lets the checks after the loop tell an address never set from one set to any
            // value.
            hasAddress.push_back(false);
            section = Section::Router;
            continue;
        }

        size_t eq = line.find('=');
        // A line needs '=' even inside a skipped section, because this test comes before the
        // section check.
        if (eq == std::string_view::npos) return fail("expected 'key = value'");
        std::string_view key = trim(line.substr(0, eq));
        std::string_view value = trim(line.substr(eq + 1));
        if (section == Section::Other) continue;
        if (section == Section::None)
            return fail("setting outside a [router NAME] or [router3 NAME] section");
        if (section == Section::Stranger) {
            std::string error = setStrangerField(config.strangers.back(), key, value);
            if (!error.empty()) return fail(error);
            if (key == "address") strangerHasAddress.back() = true;
            continue;
        }
        std::string error = setField(config.routers.back(), key, value);
        if (!error.empty()) return fail(error);
        if (key == "address") hasAddress.back() = true;
    }

    // One set covers routers and strangers alike, so a stranger may not reuse a router's address
    // either.
    std::set<uint32_t> addresses;
    for (size_t i = 0; i < config.routers.size(); ++i) {
        auto &r = config.routers[i];
        if (!hasAddress[i]) return {{}, {}, "router '" + r.id + "' has no address"};
        if (!addresses.insert(r.address).second)
            return {{}, {}, "routers share the address " + formatAddress(r.address)};
    }
    for (size_t i = 0; i < config.strangers.size(); ++i) {
        auto &s = config.strangers[i];
        if (!strangerHasAddress[i]) return {{}, {}, "stranger '" + s.id + "' has no address"};
        if (!addresses.insert(s.address).second)
            return {
                {}, {}, "stranger '" + s.id + "' shares the address " + formatAddress(s.address)};
        // An empty watch is accepted; otherwise it must equal some router's id.
        bool known = s.watch.empty();
        for (auto &r : config.routers)
            known = known || r.id == s.watch;
        if (!known) return {{}, {}, "stranger '" + s.id + "' watches no router '" + s.watch + "'"};
    }
    return config;
}

Config loadConfig(const std::string &path) {
    // Opened in binary mode so that the bytes reach parseConfig as stored.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {{}, {}, "cannot read " + path};
    std::ostringstream text;
    text << in.rdbuf();
    return parseConfig(text.str());
}

} // namespace qs::emulator
