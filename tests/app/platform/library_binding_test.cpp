// The library file is bound once, by whichever thread calls first, and the end's clean-up neither
// races a binding in progress nor lets a call reach the library after it. The library used here
// takes 300 ms to load, so that the threads really meet inside the binding.
#include "dynamic_router_library.h"
#include "library_call.h"
#include "line_worker_thread.h"
#include "steady_clock.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace tarvo {
namespace {

using namespace std::chrono_literals;

const std::string kBinDir = TARVO_TEST_BIN_DIR;
const std::string kFile = "libslow_binding_router.so";
constexpr int kStatusBoundMs = 4000;

struct Counts {
    int calls = -1;
    int afterCleanup = -1;
    int cleanups = -1;
};

Counts countsOf(void *loaded) {
    using Reader = void (*)(int *, int *, int *);
    auto read = reinterpret_cast<Reader>(dlsym(loaded, "SlowBindingCounts"));
    Counts c;
    if (read != nullptr) read(&c.calls, &c.afterCleanup, &c.cleanups);
    return c;
}

// The counts the library recorded, and how many times the file was opened (each dlopen holds a
// reference); the file is unloaded afterwards, so that the next test starts from a fresh load.
struct Outcome {
    Counts counts;
    int opened = 0;
};

Outcome takeOutcome() {
    const std::string path = kBinDir + "/" + kFile;
    Outcome o;
    void *probe = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (probe == nullptr) return o;
    o.counts = countsOf(probe);
    dlclose(probe);
    // Each round takes one reference more than it adds, until the file is gone.
    while ((probe = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) != nullptr) {
        dlclose(probe);
        dlclose(probe);
        ++o.opened;
    }
    return o;
}

TEST(LibraryBindingTest, ThreadsMeetingInTheFirstCallAndTheCleanUpBindTheFileOnce) {
    constexpr int kThreads = 8;
    {
        DynamicRouterLibrary library(kBinDir, kFile);
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<std::int32_t> versions(kThreads, 0);
        std::vector<std::thread> threads;
        for (int n = 0; n < kThreads; ++n) {
            threads.emplace_back([&, n] {
                ++ready;
                while (!go)
                    std::this_thread::yield();
                versions[n] = library.GetDllVersion();
            });
        }
        while (ready < kThreads)
            std::this_thread::yield();
        go = true;
        // The end's clean-up arrives while the threads are inside the slow load.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(library.Cleanup(), 0);
        for (auto &t : threads)
            t.join();
        EXPECT_EQ(versions, std::vector<std::int32_t>(kThreads, 66048));
    }
    const Outcome o = takeOutcome();
    EXPECT_EQ(o.opened, 1) << "the file was opened by more than one binding";
    EXPECT_EQ(o.counts.calls, kThreads);
    EXPECT_EQ(o.counts.cleanups, 1);
}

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

TEST(LibraryBindingTest, TheEndWhileTheWorkerIsStillLoadingTheFileCallsNothingAfterTheCleanUp) {
    constexpr int kQueued = 20;
    {
        SteadyClock clock;
        DynamicRouterLibrary library(kBinDir, kFile);
        LineWorkerThread worker{clock};
        std::promise<void> firstEntered;
        std::atomic<int> answers{0};
        for (int n = 0; n < kQueued; ++n) {
            worker.run(
                [&, n] {
                    if (n == 0) firstEntered.set_value();
                    return library.GetDllVersion();
                },
                kStatusBoundMs, [&](std::int32_t, std::exception_ptr) { ++answers; });
        }
        firstEntered.get_future().wait();
        // As the program's end does it: close the worker, then clean the library up.
        bool cleanedUp = false;
        std::thread::id cleanUpThread;
        worker.closeThen(kLibraryCallMarginMs, [&] {
            cleanUpThread = std::this_thread::get_id();
            EXPECT_EQ(library.Cleanup(), 0);
            cleanedUp = true;
        });
        ASSERT_TRUE(deliverUntil([&] { return cleanedUp; }));
        EXPECT_EQ(cleanUpThread, std::this_thread::get_id());
        // Anything the worker still had would have reached the library by now.
        std::this_thread::sleep_for(200ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, 0);
    }
    const Outcome o = takeOutcome();
    EXPECT_EQ(o.opened, 1);
    EXPECT_EQ(o.counts.calls, 1) << "a queued call ran after the end began";
    EXPECT_EQ(o.counts.afterCleanup, 0);
    EXPECT_EQ(o.counts.cleanups, 1);
}

} // namespace
} // namespace tarvo
