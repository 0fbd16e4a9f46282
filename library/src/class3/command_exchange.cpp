/*
 * Turns one class 3 command into a TFTP transfer with the session's router and sorts what came
 * back into an ExchangeResult. writeCommand writes a scrambled seed-and-argument payload to the
 * command's file name, while readStatus and searchRouter read that file instead. Each runs the
 * transfer through runTransfer and maps any unfinished transfer through transferFailure. It then
 * sorts error packets by code (authenticate, stale, text answer) before parsing any data. The
 * Session's auth and scramble contexts are only read here; callers renew them after
 * kExchangeAuthRefused or kExchangeStale and repeat the exchange.
 */
#include "class3/command_exchange.h"

#include "class3/tftp_client.h"

#include <utility>

namespace qs::class3 {

namespace {

constexpr uint16_t kCodeAnswer = 0;
constexpr uint16_t kCodeStale = 3;
constexpr uint16_t kCodeAuthenticate = 7;

// Only a transfer that got no answer is told apart; a socket failure or any other unfinished
// status becomes kExchangeFailure.
int transferFailure(int status) {
    return status == kTransferNoAnswer ? kExchangeNoAnswer : kExchangeFailure;
}

// Bytes that parse as a text answer are the router talking rather than the file, so callers reject
// them before parsing the file.
bool readsAsTextAnswer(const std::vector<uint8_t> &data) {
    return parseTextAnswer(data).has_value();
}

} // namespace

// Matching is exact, case and spacing included. The same text can mean different codes: "active
// port" is 5 for connect or disconnect but 1 for changeaccount. Every other command gets nothing.
std::optional<int> refusalCode(Command c, const std::string &text) {
    static const std::pair<const char *, int> dialling[] = {{"non use port", 0},
                                                            {"leased line", 1},
                                                            {"ras server", 2},
                                                            {"non active port", 3},
                                                            {"active port", 5}};
    static const std::pair<const char *, int> destination[] = {{"active port", 1},
                                                               {"illegal parameter", 2},
                                                               {"not account number", 3},
                                                               {"not change account", 4},
                                                               {"non use port", 5}};
    if (c == Command::Connect || c == Command::Disconnect) {
        for (auto [t, code] : dialling)
            if (text == t) return code;
    } else if (c == Command::ChangeAccount) {
        for (auto [t, code] : destination)
            if (text == t) return code;
    }
    return std::nullopt;
}

std::vector<uint8_t> writePayload(const ScrambleContext &ctx, uint16_t argument) {
    // Both values go low byte first: seed 0x1234 and argument 3 give 34 12 03 00 before
    // scrambling.
    std::vector<uint8_t> p = {static_cast<uint8_t>(ctx.seed), static_cast<uint8_t>(ctx.seed >> 8),
                              static_cast<uint8_t>(argument), static_cast<uint8_t>(argument >> 8)};
    scramble(p, ctx);
    return p;
}

ExchangeOutcome writeCommand(Session &s, Command c, uint16_t argument) {
    auto transfer =
        UnicastTransfer::write(s.router, fileName(s.auth, c), writePayload(s.scramble, argument));
    ExchangeOutcome o;
    int status = runTransfer(s.network, s.clock, transfer);
    // The comma expression sets the result and returns o with every other field left at its
    // default.
    if (status != kTransferDone) return o.result = transferFailure(status), o;
    const TransferResult &r = transfer.result();
    if (!r.isError) return o.result = kExchangeOk, o;
    switch (r.errorCode) {
    case kCodeAuthenticate:
        o.result = kExchangeAuthRefused;
        break;
    case kCodeStale:
        o.result = kExchangeStale;
        break;
    // A code-0 error carries a text. Text that does not parse, or a rest with no refusal code for
    // this command, counts as unrecognised.
    case kCodeAnswer: {
        auto answer = parseTextAnswer(r.bytes);
        auto code = answer ? refusalCode(c, answer->rest) : std::nullopt;
        if (code) {
            o.result = kExchangeRefused;
            o.refusal = *code;
        } else {
            o.result = kExchangeUnrecognised;
        }
        break;
    }
    default:
        o.result = kExchangeUnrecognised;
    }
    return o;
}

ExchangeOutcome readStatus(Session &s) {
    auto transfer = UnicastTransfer::read(s.router, fileName(s.auth, Command::GetStatus));
    ExchangeOutcome o;
    int status = runTransfer(s.network, s.clock, transfer);
    if (status != kTransferDone) return o.result = transferFailure(status), o;
    const TransferResult &r = transfer.result();
    if (r.isError) {
        // A stale error code has no meaning here and reads as unrecognised. Staleness of a status
        // read is found by the seed echo instead.
        o.result = r.errorCode == kCodeAuthenticate ? kExchangeAuthRefused : kExchangeUnrecognised;
        return o;
    }
    if (readsAsTextAnswer(r.bytes)) return o.result = kExchangeUnrecognised, o;
    auto file = unscrambleStatusFile(r.bytes, s.scramble);
    // Nothing back from unscrambling means the file's length did not fit.
    if (!file) return o.result = kExchangeWrongLength, o;
    // The echo shows which seed the router scrambled with; another one means ours went stale.
    if (statusSeedEcho(*file) != s.scramble.seed) return o.result = kExchangeStale, o;
    o.status = std::move(*file);
    o.result = kExchangeOk;
    return o;
}

ExchangeOutcome searchRouter(Session &s) {
    auto transfer = UnicastTransfer::read(s.router, fileName(s.auth, Command::Search));
    ExchangeOutcome o;
    int status = runTransfer(s.network, s.clock, transfer);
    if (status != kTransferDone) return o.result = transferFailure(status), o;
    const TransferResult &r = transfer.result();
    if (r.isError) {
        // A challenge is taken only from an authenticate error that parses. Otherwise the result
        // is unrecognised, so a kExchangeAuthRefused from here always carries a challenge.
        o.challenge = r.errorCode == kCodeAuthenticate ? parseChallenge(r.bytes) : std::nullopt;
        o.result = o.challenge ? kExchangeAuthRefused : kExchangeUnrecognised;
        return o;
    }
    if (readsAsTextAnswer(r.bytes)) return o.result = kExchangeUnrecognised, o;
    o.search = readSearchFile(r.bytes);
    // Data that is not a search file is reported as a wrong length.
    o.result = o.search ? kExchangeOk : kExchangeWrongLength;
    return o;
}

} // namespace qs::class3
