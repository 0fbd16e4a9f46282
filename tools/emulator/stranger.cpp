/*
 * Validates a stranger's configuration fields from text, and decides how a stranger reacts to each
 * datagram it hears. setStrangerField fills one field of a Stranger at a time. strangerHears
 * builds its answers by running a temporary Router through the same request handlers a router
 * uses, so replies are encoded exactly as a router's would be. Nothing is kept between calls: each
 * call builds its routers afresh from the Stranger and, for forged status, from a copy of the
 * watched router.
 */
#include "stranger.h"

#include "class3_protocol.h"
#include "fields.h"
#include "protocol.h"
#include "text.h"

#include <charconv>

namespace qs::emulator {

namespace {

constexpr uint8_t kStatusCommand = 100;

// Accepts decimal, or hex after a 0x prefix, once blanks are trimmed; all the text must be
// consumed and the value must not exceed max. For example, "0x10" with max 255 gives 16, and "12a"
// fails because from_chars stops at 'a'. A bare "0x" stays base 10 and fails at the 'x'.
std::optional<uint32_t> parseNumber(std::string_view s, uint32_t max) {
    s = trim(s);
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // Empty text fails here, whatever from_chars reports.
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || v > max)
        return std::nullopt;
    return v;
}

// "4a 55 4e 4b": bytes in hex, separated by blanks.
std::optional<std::vector<uint8_t>> parseHexBytes(std::string_view s) {
    std::vector<uint8_t> out;
    s = trim(s);
    while (!s.empty()) {
        size_t end = s.find(' ');
        // The 0x is prepended so that each token is read as hex: "ff" gives 255.
        auto byte = parseNumber("0x" + std::string(s.substr(0, end)), 0xFF);
        // A token must have at most two digits, so "0ff" is rejected even though its value fits in
        // a byte.
        if (!byte || s.substr(0, end).size() > 2) return std::nullopt;
        out.push_back(static_cast<uint8_t>(*byte));
        s = end == std::string_view::npos ? std::string_view{} : trim(s.substr(end));
    }
    // An empty list fails, as does one of more than 1400 bytes.
    if (out.empty() || out.size() > 1400) return std::nullopt;
    return out;
}

bool isStatusRequest(std::span<const uint8_t> d) {
    // Masking the low bit makes command bytes 100 and 101 both count as status requests. Datagrams
    // shorter than the header never count.
    return d.size() >= kHeaderSize && (d[5] & 0xFE) == kStatusCommand;
}

} // namespace

// On an unknown key or a bad value, s is left unchanged and the message names the key and the
// values it accepts.
std::string setStrangerField(Stranger &s, std::string_view key, std::string_view value) {
    value = trim(value);
    auto number = [&](uint32_t max) { return parseNumber(value, max); };
    if (key == "address") {
        auto a = parseAddress(value);
        if (!a) return "address: not an IPv4 address";
        s.address = *a;
    } else if (key == "name") {
        if (value.size() > kNameBytes) return "name: longer than 32 bytes";
        s.name = std::string(value);
    } else if (key == "watch") {
        s.watch = std::string(value);
    } else if (key == "answer_search") {
        if (value != "0" && value != "1") return "answer_search: 0 or 1";
        s.answerSearch = value == "1";
    } else if (key == "answer_search3") {
        if (value != "0" && value != "1") return "answer_search3: 0 or 1";
        s.answerSearch3 = value == "1";
    } else if (key == "challenge_key_id" || key == "challenge_seed") {
        auto v = number(0xFFFF);
        if (!v) return std::string(key) + ": 0..65535";
        (key == "challenge_key_id" ? s.challengeKeyId : s.challengeSeed) =
            static_cast<uint16_t>(*v);
    } else if (key == "challenge_model") {
        auto v = number(0xFFFFFFFF);
        if (!v) return "challenge_model: 0..0xFFFFFFFF";
        s.challengeModel = *v;
    } else if (key == "drip_at") {
        if (value == "nothing")
            s.dripAt = Stranger::DripAt::Nothing;
        else if (value == "search")
            s.dripAt = Stranger::DripAt::Search;
        else if (value == "search3")
            s.dripAt = Stranger::DripAt::Search3;
        else if (value == "requests")
            s.dripAt = Stranger::DripAt::Requests;
        else
            return "drip_at: nothing, search, search3 or requests";
    } else if (key == "drip_interval_ms") {
        auto v = number(3600000);
        // Unlike drip_for_ms, the interval may not be 0.
        if (!v || *v == 0) return "drip_interval_ms: 1..3600000";
        s.dripIntervalMs = *v;
    } else if (key == "drip_for_ms") {
        auto v = number(3600000);
        if (!v) return "drip_for_ms: 0..3600000";
        s.dripForMs = *v;
    } else if (key == "drip_port" || key == "forge_port") {
        auto v = number(65535);
        // Port 0 is rejected for both keys.
        if (!v || *v == 0) return std::string(key) + ": 1..65535";
        (key == "drip_port" ? s.dripPort : s.forgePort) = static_cast<uint16_t>(*v);
    } else if (key == "drip_bytes") {
        auto v = parseHexBytes(value);
        if (!v) return "drip_bytes: 1..1400 bytes in hex, separated by blanks";
        s.dripBytes = *v;
    } else if (key == "forge_status") {
        if (value == "nothing")
            s.forgeStatus = Stranger::Forge::Nothing;
        else if (value == "own")
            s.forgeStatus = Stranger::Forge::Own;
        else if (value == "router_address")
            s.forgeStatus = Stranger::Forge::RouterAddress;
        else
            return "forge_status: nothing, own or router_address";
    } else if (key == "forge_state") {
        auto v = number(0xFFFF);
        if (!v) return "forge_state: 0..65535";
        s.forgeState = static_cast<uint16_t>(*v);
    } else {
        return "unknown key '" + std::string(key) + "' for a stranger";
    }
    return {};
}

StrangerResponse strangerHears(const Stranger &s, Heard heard, std::span<const uint8_t> datagram,
                               const Router *watched, int64_t nowMs) {
    StrangerResponse r;
    switch (heard) {
    case Heard::Search2:
        if (s.answerSearch) {
            // A router's search answer, with the stranger's own address and name.
            Router self;
            self.address = s.address;
            self.name = s.name;
            for (auto &d : handleRequest(self, datagram, Arrival::Broadcast, nowMs))
                r.answers.push_back({false, false, std::move(d)});
        }
        r.drip = s.dripAt == Stranger::DripAt::Search;
        break;
    case Heard::Search3:
        if (s.answerSearch3) {
            // A router that knows credentials nobody has given yet challenges the search.
            Router locked;
            locked.protocolClass = 3;
            locked.address = s.address;
            locked.model = s.challengeModel;
            locked.keyId = s.challengeKeyId;
            locked.authSeed = s.challengeSeed;
            locked.user = "?";
            locked.password = "?";
            // The transfer is local, so no transfer state outlives the call. The answers are
            // marked to go out from a port of the transfer's own.
            TftpTransfer transfer;
            for (auto &d :
                 handleTftpRequest(locked, transfer, datagram, Arrival::Broadcast, nowMs).datagrams)
                r.answers.push_back({false, true, std::move(d)});
        }
        r.drip = s.dripAt == Stranger::DripAt::Search3;
        break;
    case Heard::Request2:
        // When there is no watched router, forging is off or the datagram is not a status request,
        // nothing is answered, though a drip may still start.
        if (watched && s.forgeStatus != Stranger::Forge::Nothing && isStatusRequest(datagram)) {
            // What the router would say, but for the line state, and with none of its faults.
            Router lie = *watched;
            lie.silent = false;
            lie.wrongLength = 0;
            lie.oversize = false;
            for (auto &p : lie.ports) {
                p.state = s.forgeState;
                p.pending = false;
            }
            for (auto &d : handleRequest(lie, datagram, Arrival::Unicast, nowMs))
                r.answers.push_back(
                    {s.forgeStatus == Stranger::Forge::RouterAddress, false, std::move(d)});
        }
        r.drip = s.dripAt == Stranger::DripAt::Requests;
        break;
    case Heard::Request3:
        // Class 3 requests are never answered; they can only start a drip.
        r.drip = s.dripAt == Stranger::DripAt::Requests;
        break;
    }
    return r;
}

} // namespace qs::emulator
