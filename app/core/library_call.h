#pragma once

#include <cstdint>

namespace tarvo {

// The library's exports the line calls, so that the worker knows which one it runs and how long
// that one can take.
enum class LibraryCall {
    GetDllVersion,
    Find,
    GetInformation,
    Connect,
    Disconnect,
    GetCondition,
    ChangeSite,
    GetConditionEx,
    ClearCounter,
    SetPassword,
};

// The longest `call` holds its caller by the library's own waits, with a router that has stopped
// answering. The program's end waits no longer than this (plus kLibraryCallMarginMs) for a call
// in progress.
int LibraryCallBoundMs(LibraryCall call);

// Room for the hand-over between threads and for the replies of a router that answered part of
// an exchange before it fell silent.
inline constexpr int kLibraryCallMarginMs = 500;

// How much longer the end waits for a call that started at `startedMs` with `boundMs`: what is
// left of its bound plus the margin, never less than nothing.
std::int64_t CallWaitLeftMs(std::int64_t startedMs, int boundMs, int marginMs, std::int64_t nowMs);

} // namespace tarvo
