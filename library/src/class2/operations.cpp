/*
 * Implements the class 2 operations on top of the exchanges: search, reading a port's condition,
 * changing site, clearing counters, and the connect and disconnect sequences. Each operation
 * builds a request with a fresh number from nextSequence and exchanges it with req.record.address.
 * A missing, truncated or malformed reply becomes a library result code. The connect and
 * disconnect sequences share queryStatus and sendCommand and poll the line state once a second
 * until it settles or req.timeLimitSeconds passes.
 */
#include "class2/operations.h"

#include "class2/datagram.h"
#include "class2/exchange.h"

#include <cstring>

namespace qs::class2 {

namespace {

struct Status {
    int code = 0; // 0, or -101 / -1
    uint16_t state = 0;
};

// The line state as the connect and disconnect sequences see it.
Status queryStatus(Context &ctx, const Request &req) {
    auto reply = unicastExchange(ctx.network, ctx.clock, req.record.address,
                                 buildStatus(nextSequence(), req.record, req.port, false));
    if (reply.transport != kReplied) return Status{failureCode(reply), 0};
    if (reply.truncated) return Status{KZV_E_FAIL, 0};
    if (usesLongStatus(req.record.model_code)) {
        auto s = longStatusState(reply.bytes);
        if (!s) return Status{KZV_E_FAIL, 0};
        return Status{0, *s == LINE_CONNECTED_EX ? uint16_t{LINE_CONNECTED} : *s};
    }
    PortCondition scratch{};
    auto s = applyStatusShort(reply.bytes, scratch);
    if (!s) return Status{KZV_E_FAIL, 0};
    return Status{0, *s};
}

struct CommandResult {
    int code = 0;
    uint16_t word = 0;
};

// A truncated reply is never parsed and gives KZV_E_FAIL. word is the line state the router
// reports for the command.
CommandResult sendCommand(Context &ctx, const Request &req, const std::vector<uint8_t> &d) {
    auto reply = unicastExchange(ctx.network, ctx.clock, req.record.address, d);
    if (reply.transport != kReplied) return CommandResult{failureCode(reply), 0};
    auto w = reply.truncated ? std::nullopt : parseCommandReply(reply.bytes);
    if (!w) return CommandResult{KZV_E_FAIL, 0};
    return CommandResult{0, *w};
}

// Truncates to whole seconds for the timeout test. Example: 10999 ms gives 10.
int64_t wholeSeconds(Clock &clock) {
    return clock.nowMs() / 1000;
}

} // namespace

// Returns KZV_OK even when no router is found. KZV_E_FAIL comes only from the broadcast exchange
// failing.
int search(Context &ctx, Request &req, const DiscoveryBudget &budget) {
    std::vector<Sender> senders;
    if (broadcastExchange(ctx.network, ctx.clock,
                          buildSearch(nextSequence(), ctx.clock.localTime()), senders,
                          budget.collectionEnd()) != kReplied)
        return KZV_E_FAIL;
    std::vector<SearchReply> found;
    std::vector<Query> queries;
    for (const auto &sender : senders) {
        if (sender.truncated) continue;
        auto s = parseSearchReply(sender.bytes);
        // The address a router states is believed only from that address: anyone on the LAN
        // could name another host, and every later command, digest and all, would go there.
        if (!s || s->address != sender.address) continue;
        // found and queries grow together, and exchangeAll returns replies in query order, so
        // index i pairs each search answer with its own information reply.
        found.push_back(*s);
        queries.push_back(Query{s->address, buildInformation(nextSequence(), s->id, s->address)});
    }
    // All at once: hosts that answer the search and then nothing must not add up their waits.
    auto replies = exchangeAll(ctx.network, ctx.clock, queries, budget.informationEnd());
    for (size_t i = 0; i < found.size(); ++i) {
        const SearchReply &s = found[i];
        const Reply &reply = replies[i];
        if (reply.transport != kReplied || reply.truncated) continue;
        auto info = parseInformationReply(reply.bytes);
        // A router is kept only when its capability has a nonzero low nibble and its key id is
        // acceptable.
        if (!info || (info->capability & 0x0F) == 0 || !acceptableKeyId(s.id.keyId)) continue;
        RouterRecord record;
        std::memset(&record, 0, sizeof record);
        fillRouterRecord(record, s, *info);
        // Once the list refuses a record, the remaining routers are dropped.
        if (!req.list->append(record)) break;
    }
    return KZV_OK;
}

int readCondition(Context &ctx, Request &req) {
    const bool longForm = usesLongStatus(req.record.model_code);
    auto reply = unicastExchange(ctx.network, ctx.clock, req.record.address,
                                 buildStatus(nextSequence(), req.record, req.port, false));
    if (reply.transport != kReplied) return failureCode(reply);
    if (reply.truncated) return KZV_E_FAIL;
    std::optional<uint16_t> state;
    // The extended form needs the long reply and writes straight into *req.exOut.
    if (req.extended) {
        if (!longForm) return KZV_E_FAIL;
        state = applyStatusLongEx(reply.bytes, *req.exOut);
    } else if (longForm) {
        // Parse into a copy first: a malformed reply must leave the caller's record untouched.
        PortCondition pc = req.record.ports[req.port];
        state = applyStatusLong(reply.bytes, pc);
        if (state) req.record.ports[req.port] = pc;
    } else {
        PortCondition pc = req.record.ports[req.port];
        state = applyStatusShort(reply.bytes, pc);
        if (state) req.record.ports[req.port] = pc;
    }
    if (!state) return KZV_E_FAIL;
    // On success the result is the parsed line state itself, not KZV_OK.
    return *state;
}

int changeSite(Context &ctx, Request &req) {
    auto reply = unicastExchange(ctx.network, ctx.clock, req.record.address,
                                 buildChangeSite(nextSequence(), req.record, req.port, req.site));
    if (reply.transport != kReplied) return failureCode(reply);
    auto w = reply.truncated ? std::nullopt : parseChangeSiteReply(reply.bytes);
    // On success the result is the word from the router's reply.
    return w ? int{*w} : KZV_E_FAIL;
}

int clearCounter(Context &ctx, Request &req) {
    auto reply = unicastExchange(ctx.network, ctx.clock, req.record.address,
                                 buildStatus(nextSequence(), req.record, req.port, true));
    if (reply.transport != kReplied) return failureCode(reply);
    // Success is judged only by the reply having kStatusLongReplySize bytes; its content is not
    // parsed.
    return !reply.truncated && reply.bytes.size() == kStatusLongReplySize ? KZV_OK : KZV_E_FAIL;
}

Completion connectSequence(Context &ctx, Request &req) {
    Status st = queryStatus(ctx, req);
    if (st.code != 0) return {st.code, 0};
    // A connect starts only from LINE_IDLE. Any other state is returned as the completion's second
    // value.
    if (st.state != LINE_IDLE) return {KZV_E_CONNECT_STATE, st.state};

    CommandResult cmd = sendCommand(ctx, req, buildConnect(nextSequence(), req.record, req.port));
    if (cmd.code != 0) return {cmd.code, 0};
    // The router must accept the command by reporting LINE_BUSY.
    if (cmd.word != LINE_BUSY) return {KZV_E_CONNECT_STATE, cmd.word};
    // The time limit counts from the accepted command, and the time each status exchange takes
    // counts too.
    const int64_t started = wholeSeconds(ctx.clock);

    for (;;) {
        st = queryStatus(ctx, req);
        if (st.code != 0) return {st.code, 0};
        if (st.state == LINE_CONNECTED) return {KZV_OK, LINE_CONNECTED};
        if (st.state != LINE_BUSY) return {KZV_E_CONNECT_STATE, st.state};
        ctx.clock.sleepMs(1000);
        // The test comes after the sleep, so one more status is read before a timeout. Example:
        // with started 100 and a limit of 30, the timeout comes once wholeSeconds reaches 131.
        if (wholeSeconds(ctx.clock) - started > req.timeLimitSeconds)
            return {KZV_E_TIMEOUT, LINE_BUSY};
    }
}

Completion disconnectSequence(Context &ctx, Request &req) {
    Status st = queryStatus(ctx, req);
    if (st.code != 0) return {st.code, 0};
    // A disconnect starts only from LINE_CONNECTED, which queryStatus also reports for
    // LINE_CONNECTED_EX.
    if (st.state != LINE_CONNECTED) return {KZV_E_DISCONNECT_STATE, st.state};

    CommandResult cmd =
        sendCommand(ctx, req, buildDisconnect(nextSequence(), req.record, req.port));
    if (cmd.code != 0) return {cmd.code, 0};
    if (cmd.word != LINE_BUSY) return {KZV_E_DISCONNECT_STATE, cmd.word};
    const int64_t started = wholeSeconds(ctx.clock);

    for (;;) {
        st = queryStatus(ctx, req);
        if (st.code != 0) return {KZV_E_FAIL, st.code};
        if (st.state == LINE_IDLE) return {KZV_OK, LINE_IDLE};
        if (st.state != LINE_BUSY) return {KZV_E_DISCONNECT_STATE, st.state};
        ctx.clock.sleepMs(1000);
        if (wholeSeconds(ctx.clock) - started > req.timeLimitSeconds)
            return {KZV_E_TIMEOUT, LINE_BUSY};
    }
}

} // namespace qs::class2
