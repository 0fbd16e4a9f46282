#include "library_call.h"

#include <algorithm>

namespace tarvo {

namespace {
// One request to a silent router, in either family: sent, then sent again after each silent
// second, three times, and given up one more silent second after the last send. Class 2 does it
// per datagram exchange, class 3 per transfer (whose retransmissions are never reset): 4 s.
constexpr int kSilentExchangeMs = 4 * 1000;
} // namespace

int LibraryCallBoundMs(LibraryCall call) {
    switch (call) {
    case LibraryCall::GetCondition:
    case LibraryCall::GetConditionEx:
    case LibraryCall::ChangeSite:
    case LibraryCall::ClearCounter:
        // Each is one exchange with the router; a class 3 router that asks for a renewal answers
        // it, and only the exchange in which it falls silent waits out its retries.
        return kSilentExchangeMs;
    case LibraryCall::SetPassword:
        // The unicast search with the credentials and up to three renewals, each one exchange;
        // only the exchange in which the router falls silent waits out its retries.
        return kSilentExchangeMs;
    case LibraryCall::GetDllVersion:
    case LibraryCall::GetInformation:
        // Nothing goes to a router.
        return 0;
    case LibraryCall::Find:
    case LibraryCall::Connect:
    case LibraryCall::Disconnect:
        // They hand the work to the library's own thread and return; the outcome is posted.
        return 0;
    }
    return kSilentExchangeMs;
}

std::int64_t CallWaitLeftMs(std::int64_t startedMs, int boundMs, int marginMs, std::int64_t nowMs) {
    return std::max<std::int64_t>(0, startedMs + boundMs + marginMs - nowMs);
}

} // namespace tarvo
