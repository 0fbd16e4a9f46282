// How long each library call can hold the line worker, and what is left of that for the end.
#include "library_call.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(LibraryCallBound, ARouterRequestWaitsOutItsRetriesTheRestReturnAtOnce) {
    struct Case {
        LibraryCall call;
        // By hand: a transfer is 4 sends one second apart, given up one silent second later
        // (4 s); a class 3 command is repeated after up to three renewals, each a search of its
        // own: 7 transfers.
        int expectMs;
    };
    const Case cases[] = {
        {LibraryCall::GetCondition, 28000},
        {LibraryCall::GetConditionEx, 28000},
        {LibraryCall::ChangeSite, 28000},
        {LibraryCall::ClearCounter, 28000},
        {LibraryCall::GetDllVersion, 0},
        {LibraryCall::GetInformation, 0},
        {LibraryCall::Find, 0},
        {LibraryCall::Connect, 0},
        {LibraryCall::Disconnect, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LibraryCallBoundMs(c.call), c.expectMs) << static_cast<int>(c.call);
}

TEST(LibraryCallBound, TheEndWaitsWhatIsLeftOfTheBoundAndTheMargin) {
    struct Case {
        std::int64_t startedMs;
        int boundMs;
        int marginMs;
        std::int64_t nowMs;
        std::int64_t expectMs;
    };
    const Case cases[] = {
        {1000, 4000, 500, 1000, 4500}, // just started
        {1000, 4000, 500, 3000, 2500}, {1000, 4000, 500, 5499, 1},
        {1000, 4000, 500, 5500, 0},  // all used up
        {1000, 4000, 500, 99000, 0}, // never a negative wait
        {1000, 0, 500, 1200, 300},   // a call that returns at once still has the margin
    };
    for (const Case &c : cases)
        EXPECT_EQ(CallWaitLeftMs(c.startedMs, c.boundMs, c.marginMs, c.nowMs), c.expectMs)
            << c.nowMs;
}

} // namespace
} // namespace tarvo
