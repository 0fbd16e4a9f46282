// The worker that makes the library's blocking calls: one call at a time, in order, off the
// calling thread, answers delivered back on the calling thread, and an end that never waits for
// a silent router longer than it was told to.
#include "line_worker_thread.h"
#include "steady_clock.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tarvo {
namespace {

using namespace std::chrono_literals;

// A status request to a router that has stopped answering.
constexpr int kStatusBoundMs = 4000;

// Runs the caller's event loop until `done` holds; the guard only keeps a broken worker from
// hanging the whole run.
template <typename Done> bool deliverUntil(Done done) {
    const auto guard = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > guard) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(LineWorkerThread, RunsCallsOneAtATimeInOrderOffTheCallersThread) {
    SteadyClock clock;
    LineWorkerThread worker{clock};
    const auto caller = std::this_thread::get_id();
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::vector<int> started;  // on the worker
    std::vector<int> answered; // on the caller
    std::vector<bool> answeredOnCaller;
    std::atomic<bool> anyOnCaller{false};
    for (int n = 0; n < 5; ++n) {
        worker.run(
            [&, n] {
                if (std::this_thread::get_id() == caller) anyOnCaller = true;
                const int now = ++running;
                int seen = mostAtOnce.load();
                while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
                }
                started.push_back(n);
                std::this_thread::sleep_for(20ms); // a router that takes its time
                --running;
                return 100 + n;
            },
            kStatusBoundMs,
            [&](std::int32_t result, std::exception_ptr error) {
                EXPECT_FALSE(error);
                answered.push_back(result);
                answeredOnCaller.push_back(std::this_thread::get_id() == caller);
            });
    }
    ASSERT_TRUE(deliverUntil([&] { return answered.size() == 5; }));
    EXPECT_FALSE(anyOnCaller);
    EXPECT_EQ(mostAtOnce.load(), 1);
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(answered, (std::vector<int>{100, 101, 102, 103, 104}));
    EXPECT_EQ(answeredOnCaller, std::vector<bool>(5, true));
}

TEST(LineWorkerThread, RunReturnsWhileTheCallIsStillWaitingForTheRouter) {
    SteadyClock clock;
    LineWorkerThread worker{clock};
    std::promise<void> routerAnswers;
    auto answer = routerAnswers.get_future().share();
    std::atomic<bool> callReturned{false};
    bool delivered = false;
    worker.run(
        [answer, &callReturned] {
            // If run() waited for this call, the test would never get to let it go.
            const bool released = answer.wait_for(20s) == std::future_status::ready;
            callReturned = true;
            return released ? 3 : -1;
        },
        kStatusBoundMs,
        [&](std::int32_t result, std::exception_ptr) {
            EXPECT_EQ(result, 3);
            delivered = true;
        });
    EXPECT_FALSE(callReturned);
    routerAnswers.set_value();
    ASSERT_TRUE(deliverUntil([&] { return delivered; }));
}

TEST(LineWorkerThread, AnExceptionOfTheCallReachesItsAnswer) {
    SteadyClock clock;
    LineWorkerThread worker{clock};
    bool delivered = false;
    worker.run([]() -> std::int32_t { throw std::runtime_error("library gone"); }, 0,
               [&](std::int32_t, std::exception_ptr error) {
                   ASSERT_TRUE(error);
                   EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
                   delivered = true;
               });
    ASSERT_TRUE(deliverUntil([&] { return delivered; }));
    // The worker goes on with the next call.
    bool next = false;
    worker.run([] { return 7; }, 0,
               [&](std::int32_t result, std::exception_ptr) {
                   EXPECT_EQ(result, 7);
                   next = true;
               });
    ASSERT_TRUE(deliverUntil([&] { return next; }));
}

TEST(LineWorkerThread, CloseWaitsForTheCallInProgressThenRunsAndDeliversNothingMore) {
    SteadyClock clock;
    LineWorkerThread worker{clock};
    std::promise<void> entered;
    std::atomic<bool> finished{false};
    int answers = 0;
    std::atomic<int> callsRun{0};
    worker.run(
        [&] {
            ++callsRun;
            entered.set_value();
            std::this_thread::sleep_for(100ms);
            finished = true;
            return 0;
        },
        kStatusBoundMs, [&](std::int32_t, std::exception_ptr) { ++answers; });
    worker.run([&] { return ++callsRun; }, kStatusBoundMs,
               [&](std::int32_t, std::exception_ptr) { ++answers; });
    entered.get_future().wait();
    worker.close(kLibraryCallMarginMs);
    // Within its bound the call in progress was waited for; the queued one never ran.
    EXPECT_TRUE(finished);
    worker.run([&] { return ++callsRun; }, 0, [&](std::int32_t, std::exception_ptr) { ++answers; });
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(50);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(callsRun.load(), 1);
    EXPECT_EQ(answers, 0);
}

TEST(LineWorkerThread, CloseGivesUpOnASilentRouterAfterItsTime) {
    std::promise<void> routerAnswers;
    auto answer = routerAnswers.get_future().share();
    SteadyClock clock;
    LineWorkerThread worker{clock};
    std::promise<void> entered;
    worker.run(
        [answer, &entered] {
            entered.set_value();
            answer.wait_for(20s);
            return -101;
        },
        50, [](std::int32_t, std::exception_ptr) { ADD_FAILURE() << "delivered after close"; });
    entered.get_future().wait();
    // Should close() wait for the call, only this thread lets it go, long after.
    std::promise<void> stopReleaser;
    auto stop = stopReleaser.get_future();
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        if (stop.wait_for(10s) == std::future_status::timeout) {
            released = true;
            routerAnswers.set_value();
        }
    });
    worker.close(0);
    EXPECT_FALSE(released) << "close() waited for the call past its time";
    stopReleaser.set_value();
    releaser.join();
    // The worker's end still waits for its thread: let the call go now.
    if (!released) routerAnswers.set_value();
}

// Read on the worker thread as well: the time a call started is taken there.
class ManualClock : public Clock {
  public:
    std::atomic<std::int64_t> now{0};
    std::int64_t nowMs() const override { return now.load(); }
};

// The end waits what is left of the running call's own bound (counted from when it started, by
// the worker's clock) plus the margin, and not a moment for a call past it.
TEST(LineWorkerThread, CloseWaitsWhatIsLeftOfTheCallsBoundByItsClock) {
    struct Case {
        const char *what;
        std::int64_t startedAt; // the clock when the call starts
        std::int64_t closedAt;  // the clock when close() is called
        int boundMs;
        int marginMs;
        std::int64_t expectWaitMs; // worked out by hand: startedAt + bound + margin - closedAt
    };
    const Case cases[] = {
        {"bound and margin used up", 1000, 5500, 4000, 500, 0},
        {"long past its bound", 1000, 60000, 4000, 500, 0},
        {"a started call with nothing to wait for", 1000, 1000, 0, 0, 0},
        {"150 ms of the margin left", 1000, 5350, 4000, 500, 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock clock;
        clock.now = c.startedAt;
        std::promise<void> routerAnswers;
        auto answer = routerAnswers.get_future().share();
        std::promise<void> entered;
        std::atomic<bool> callReturned{false};
        {
            LineWorkerThread worker{clock};
            worker.run(
                [&] {
                    entered.set_value();
                    // A router slower than the library's own waits: only the test lets it go.
                    answer.wait_for(20s);
                    callReturned = true;
                    return -101;
                },
                c.boundMs, [](std::int32_t, std::exception_ptr) {});
            entered.get_future().wait();
            clock.now = c.closedAt;
            const auto before = std::chrono::steady_clock::now();
            worker.close(c.marginMs);
            const auto waited = std::chrono::steady_clock::now() - before;
            EXPECT_FALSE(callReturned) << "close() waited for the call itself";
            // A condition wait lasts at least its time-out.
            EXPECT_GE(waited, std::chrono::milliseconds(c.expectWaitMs));
            routerAnswers.set_value();
        }
    }
}

// The end awaits the call in progress without blocking its thread: closeThen returns at once, and
// its continuation runs from the caller's event loop when the call returns or when what is left
// of its bound and the margin has passed, whichever comes first; once.
TEST(LineWorkerThread, CloseThenLetsTheCallersLoopRunUntilTheCallReturnsOrItsBoundIsOver) {
    struct Case {
        const char *what;
        int boundMs;
        int marginMs;
        std::chrono::milliseconds routerAnswersAfter;
        std::chrono::milliseconds expectAtLeast; // worked out by hand
        std::chrono::milliseconds expectAtMost;
    };
    const Case cases[] = {
        {"the call returns first: 300 ms", 4000, 500, 300ms, 300ms, 2000ms},
        {"the bound is over first: 200 + 100", 200, 100, 5000ms, 300ms, 3000ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SteadyClock clock;
        std::promise<void> routerAnswers;
        auto answer = routerAnswers.get_future().share();
        std::promise<void> entered;
        LineWorkerThread worker{clock};
        // Both ways are counted from the call's start, which comes after this instant; taken once
        // the call had started, the bound would look a little short of itself.
        const auto before = std::chrono::steady_clock::now();
        worker.run(
            [&] {
                entered.set_value();
                answer.wait_for(c.routerAnswersAfter);
                return 0;
            },
            c.boundMs, [](std::int32_t, std::exception_ptr) { ADD_FAILURE() << "after close"; });
        entered.get_future().wait();
        int closings = 0;
        int loopTurns = 0;
        const auto closing = std::chrono::steady_clock::now();
        worker.closeThen(c.marginMs, [&] { ++closings; });
        EXPECT_LT(std::chrono::steady_clock::now() - closing, 100ms) << "closeThen blocked";
        EXPECT_EQ(closings, 0);
        QTimer turns;
        QObject::connect(&turns, &QTimer::timeout, [&] { ++loopTurns; });
        turns.start(20);
        ASSERT_TRUE(deliverUntil([&] { return closings > 0; }));
        const auto waited = std::chrono::steady_clock::now() - before;
        EXPECT_GE(waited, c.expectAtLeast);
        EXPECT_LE(waited, c.expectAtMost);
        EXPECT_GT(loopTurns, 5) << "the caller's loop ran meanwhile";
        routerAnswers.set_value();
        // Whatever else was due (the other of the two ways) comes and goes without a second run.
        const auto settleUntil = std::chrono::steady_clock::now() + 400ms;
        deliverUntil([&] { return std::chrono::steady_clock::now() > settleUntil; });
        EXPECT_EQ(closings, 1);
    }
}

} // namespace
} // namespace tarvo
