// The worker that makes the library's blocking calls: one call at a time, in order, off the
// calling thread, answers delivered back on the calling thread, and an end that never waits for
// a silent router longer than it was told to.
#include "line_worker_thread.h"

#include <QCoreApplication>
#include <QThread>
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
    LineWorkerThread worker;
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
    LineWorkerThread worker;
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
        [&](std::int32_t result, std::exception_ptr) {
            EXPECT_EQ(result, 3);
            delivered = true;
        });
    EXPECT_FALSE(callReturned);
    routerAnswers.set_value();
    ASSERT_TRUE(deliverUntil([&] { return delivered; }));
}

TEST(LineWorkerThread, AnExceptionOfTheCallReachesItsAnswer) {
    LineWorkerThread worker;
    bool delivered = false;
    worker.run([]() -> std::int32_t { throw std::runtime_error("library gone"); },
               [&](std::int32_t, std::exception_ptr error) {
                   ASSERT_TRUE(error);
                   EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
                   delivered = true;
               });
    ASSERT_TRUE(deliverUntil([&] { return delivered; }));
    // The worker goes on with the next call.
    bool next = false;
    worker.run([] { return 7; },
               [&](std::int32_t result, std::exception_ptr) {
                   EXPECT_EQ(result, 7);
                   next = true;
               });
    ASSERT_TRUE(deliverUntil([&] { return next; }));
}

TEST(LineWorkerThread, CloseWaitsForTheCallInProgressThenRunsAndDeliversNothingMore) {
    LineWorkerThread worker;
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
        [&](std::int32_t, std::exception_ptr) { ++answers; });
    worker.run([&] { return ++callsRun; }, [&](std::int32_t, std::exception_ptr) { ++answers; });
    entered.get_future().wait();
    worker.close(20000);
    // Within its time the call in progress was waited for; the queued one never ran.
    EXPECT_TRUE(finished);
    worker.run([&] { return ++callsRun; }, [&](std::int32_t, std::exception_ptr) { ++answers; });
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(50);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(callsRun.load(), 1);
    EXPECT_EQ(answers, 0);
}

TEST(LineWorkerThread, CloseGivesUpOnASilentRouterAfterItsTime) {
    std::promise<void> routerAnswers;
    auto answer = routerAnswers.get_future().share();
    LineWorkerThread worker;
    std::promise<void> entered;
    worker.run(
        [answer, &entered] {
            entered.set_value();
            answer.wait_for(20s);
            return -101;
        },
        [](std::int32_t, std::exception_ptr) { ADD_FAILURE() << "delivered after close"; });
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
    worker.close(50);
    EXPECT_FALSE(released) << "close() waited for the call past its time";
    stopReleaser.set_value();
    releaser.join();
    // The worker's end still waits for its thread: let the call go now.
    if (!released) routerAnswers.set_value();
}

} // namespace
} // namespace tarvo
