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

// How long after a started request the library posts its completion at the latest: a dial gives
// up after its own 120 s, a hang-up after 15 s. A sequence waits that long plus the margin, then
// reads the line and goes on as if the completion had come.
inline constexpr int kDialCompletionMs = 120 * 1000;
inline constexpr int kHangUpCompletionMs = 15 * 1000;
inline constexpr int kCompletionMarginMs = 5 * 1000;

// How much longer the end waits for a call that started at `startedMs` with `boundMs`: what is
// left of its bound plus the margin, never less than nothing.
std::int64_t CallWaitLeftMs(std::int64_t startedMs, int boundMs, int marginMs, std::int64_t nowMs);

} // namespace tarvo
