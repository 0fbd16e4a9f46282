#pragma once

#include "library_call.h"
#include "ports.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvo {

// Thrown out of an await once the program is ending: the job unwinds there and never touches the
// line again.
struct LineStopped {};

// Runs the blocking library calls one at a time, off the user-interface thread.
class LineWorker {
  public:
    virtual ~LineWorker() = default;
    using Call = std::function<std::int32_t()>;
    // `call` runs on the worker and returns within `boundMs` of its start by the library's own
    // waits; `done` runs later on the user-interface thread with its result, or with the
    // exception it raised.
    virtual void run(Call call, int boundMs,
                     std::function<void(std::int32_t, std::exception_ptr)> done) = 0;
    // Waits for the call in progress until its bound plus `marginMs` has passed since it
    // started, no longer; no call runs afterwards and no `done` is delivered any more.
    virtual void close(int marginMs) = 0;
    // The same without blocking the caller's thread: `closed` runs on it once the call in
    // progress has returned or its bound plus `marginMs` has passed (at once when none runs).
    virtual void closeThen(int marginMs, std::function<void()> closed) {
        close(marginMs);
        closed();
    }
};

// One callback at a time of the Clock, on the user-interface thread.
class Alarm {
  public:
    virtual ~Alarm() = default;
    virtual void at(std::int64_t timeMs, std::function<void()> action) = 0;
};

// The one queue of line jobs. One job runs at a time, and the next starts as soon as it ends.
// Commands (the user's and the schedule's) run in arrival order, ahead of polls; a poll asked for
// while one is waiting merges with it. A job waits by awaiting, never by running events itself.
class LineQueue {
  public:
    using Job = std::function<QCoro::Task<>()>;

    LineQueue(Clock &clock, Alarm &alarm, LineWorker &worker)
        : clock_(clock), alarm_(alarm), worker_(worker) {}
    ~LineQueue() { *alive_ = false; }
    LineQueue(const LineQueue &) = delete;
    LineQueue &operator=(const LineQueue &) = delete;

    // The poll's own steps; every poll runs them.
    void setPollJob(Job job) { pollJob_ = std::move(job); }

    void command(Job job);
    // Queues `job` unless one queued under the same `key` still waits or runs; false then. The
    // key is free again once that job ends, however it ends.
    bool commandOnce(const std::string &key, Job job);
    bool holds(const std::string &key) const { return onceKeys_.contains(key); }
    // `after` runs once the poll is done (not when the program ends first).
    void poll(std::function<void()> after = {});

    // Nothing queued and nothing running.
    bool idle() const { return !running_ && commands_.empty() && !pollQueued_; }
    bool running() const { return running_; }
    bool pollQueued() const { return pollQueued_; }
    std::size_t commandsQueued() const { return commands_.size(); }

    // Where a job that failed is reported (its exception's text); the queue goes on either way.
    void setFailureReport(std::function<void(const std::string &)> report) {
        failureReport_ = std::move(report);
    }

    // Something a waiting job may be waiting for has changed: it looks again, from an event of
    // its own, never inside the caller (a window's event handler, say).
    void poke();
    // The program is ending: queued jobs go, the running one stops at its next await, a library
    // call in progress is waited for at most its own bound plus `marginMs`; `closed` runs once
    // that wait is over, from the caller's event loop (the caller's thread does not block).
    void stop(int marginMs, std::function<void()> closed = {});
    bool stopped() const { return stopped_; }

    // The running job has overrun the deadline of what it awaits by more than that await's
    // margin, or has gone kUnawaitedBoundMs without awaiting anything: the queue no longer makes
    // progress. Nothing running is never stalled.
    bool stalled(std::int64_t nowMs) const;
    // How late an alarm may wake a wait on a loaded machine before the queue counts as stalled.
    static constexpr int kWaitMarginMs = 2000;
    // How long a job may hold the queue without awaiting (or a wait without a deadline may last)
    // before the queue counts as stalled.
    static constexpr int kUnawaitedBoundMs = 30 * 1000;

    // Awaitables for the jobs. Keep each in a named local and await that: GCC 12 destroys the
    // captures of a lambda in a co_await expression twice.
    struct CallAwaiter {
        LineQueue &queue;
        LineWorker::Call call;
        int boundMs = 0;
        std::int32_t result = 0;
        std::exception_ptr error;
        bool await_ready() const noexcept { return queue.stopped_; }
        void await_suspend(std::coroutine_handle<> h);
        std::int32_t await_resume();
    };
    struct WaitAwaiter {
        LineQueue &queue;
        std::function<bool()> done;
        std::optional<std::int64_t> deadlineMs;
        std::function<void()> each;
        int marginMs = kWaitMarginMs;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> h);
        void await_resume() const;
    };
    // A library call on the worker; its result. `which` tells the worker how long it may take.
    CallAwaiter call(LibraryCall which, LineWorker::Call c) {
        return CallAwaiter{*this, std::move(c), LibraryCallBoundMs(which), 0, nullptr};
    }
    // Until `done` holds or the deadline (a Clock time) has come; `each` after every look.
    // `marginMs` is how far past the deadline the wait may still end before the queue counts
    // as stalled.
    WaitAwaiter until(std::function<bool()> done, std::optional<std::int64_t> deadlineMs,
                      std::function<void()> each = {}, int marginMs = kWaitMarginMs) {
        return WaitAwaiter{*this, std::move(done), deadlineMs, std::move(each), marginMs};
    }
    WaitAwaiter sleepUntil(std::int64_t deadlineMs) {
        return WaitAwaiter{*this, nullptr, deadlineMs, nullptr, kWaitMarginMs};
    }

  private:
    struct Entry {
        Job job;
        std::vector<std::function<void()>> after;
        std::string onceKey;
    };
    struct Waiter {
        std::coroutine_handle<> handle;
        std::function<bool()> done;
        std::optional<std::int64_t> deadlineMs;
        std::function<void()> each;
    };

    void startNext();
    void reportFailure(const std::string &what) const;
    QCoro::Task<> run(Entry entry);
    bool waitOver(const Waiter &w) const;
    void resumeWaiter();
    // The waiting job looks again now.
    void look();
    // The running job has moved on: from now on it either awaits again or ends.
    void progressed();

    Clock &clock_;
    Alarm &alarm_;
    LineWorker &worker_;
    Job pollJob_;
    std::deque<Entry> commands_;
    std::set<std::string> onceKeys_;
    std::function<void(const std::string &)> failureReport_;
    std::vector<std::function<void()>> pollAfter_;
    bool pollQueued_ = false;
    bool running_ = false;
    bool starting_ = false;
    bool stopped_ = false;
    bool poking_ = false;
    bool lookPosted_ = false;
    std::optional<Waiter> waiter_;
    // What the running job awaits: when it should be over at the latest, and by how much more it
    // may be late; none while the job runs between awaits, since `progressMs_`.
    std::optional<std::int64_t> awaitDeadlineMs_;
    int awaitMarginMs_ = 0;
    std::int64_t progressMs_ = 0;
    // The job's library call in flight: its coroutine, resumed by the worker's answer.
    std::coroutine_handle<> calling_;
    // Answers and alarms of an earlier await are recognised and dropped.
    std::uint64_t generation_ = 0;
    // Alarms and answers that come after the queue is gone find it so.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tarvo
