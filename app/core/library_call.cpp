#include "library_call.h"

#include <algorithm>

namespace tarvo {

namespace {
// One request to a silent router, in either family: sent, then sent again after each silent
// second, three times, and given up one more silent second after the last send. Class 2 does it
// per datagram exchange, class 3 per transfer (whose retransmissions are never reset): 4 s.
constexpr int kSilentExchangeMs = 4 * 1000;
// A class 3 router may refuse a command's authentication: the library searches it again for a
// fresh challenge and repeats the command, at most three times. On a lossy link every one of
// those transfers can use its whole 4 s: four commands and three searches.
constexpr int kRenewals = 3;
constexpr int kRenewedExchangeMs = (1 + kRenewals + kRenewals) * kSilentExchangeMs;
} // namespace

int LibraryCallBoundMs(LibraryCall call) {
    switch (call) {
    case LibraryCall::GetCondition:
    case LibraryCall::GetConditionEx:
    case LibraryCall::ChangeSite:
    case LibraryCall::ClearCounter:
        // Each is one exchange with the router, repeated after each renewal of a class 3
        // router's authentication.
        return kRenewedExchangeMs;
    case LibraryCall::SetPassword:
        // The unicast search with the credentials, repeated like any exchange after a renewal.
        return kRenewedExchangeMs;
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
    return kRenewedExchangeMs;
}

std::int64_t CallWaitLeftMs(std::int64_t startedMs, int boundMs, int marginMs, std::int64_t nowMs) {
    return std::max<std::int64_t>(0, startedMs + boundMs + marginMs - nowMs);
}

} // namespace tarvo
